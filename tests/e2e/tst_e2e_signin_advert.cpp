// The launch advert after a sign-in, against the local back-end: the countdown, skip, a web page target,
// a screen target, durations that never count down, and the launch page of a stored sign-in.
#include "LaunchHarness.h"
#include "Screenshots.h"
#include "SignInFlow.h"

#include "lobby/HomeCtrl.h"
#include "lobby/WebCtrl.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "signin/AdCtrlViewController.h"
#include "signin/LoginManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace clawplay;
using namespace signinflow;

// Each test hands an advert to signInWithAdvert, which caches it as JSON, launches the client and
// signs in through the real form until the advert screen is up. The test then clicks the picture
// or the skip button, or lets time pass, and checks which screen ends on top. One back-end process
// serves the whole class, and init resets the state and forgets the last advert screen. A failed
// check inside the helper only leaves the helper, so each test checks m_advert before using it.
class E2ESignInAdvertTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void countdownEndsInTheLobby_data();
    void countdownEndsInTheLobby();
    void skipEndsAtOnce();
    void webTargetThenGate();
    void screenTargetOpensLobbyWithScreen();
    void tapWithoutAddressStopsCountdown();
    void negativeDurationNeverEnds();
    void launchPageOfStoredSignIn();

private:
    // Caches `advert`, launches, signs in as the demo player on the phone form; m_advert is the advert shown.
    void signInWithAdvert(const QJsonObject &advert);
    LaunchHarness m_app;
    // Not owned here. Stays null until signInWithAdvert has seen the advert, and is stale once the
    // client restarts.
    AdCtrlViewController *m_advert = nullptr;
};

namespace {
// Type and duration are JSON values, not ints, so a test can send 1 or "1", 2 or "3". An undefined
// `details` or `duration` leaves its key out altogether, which is how the missing-field cases are
// made.
QJsonObject advert(const QJsonValue &type, const QJsonValue &details, const QJsonValue &duration = 2)
{
    QJsonObject ad{{QStringLiteral("adPic"), QJsonArray{QStringLiteral("LoginBg.svg")}},
                   {QStringLiteral("type"), type}};
    if (!details.isUndefined())
        ad.insert(QStringLiteral("iosDetails"), details);
    if (!duration.isUndefined())
        ad.insert(QStringLiteral("duration"), duration);
    return ad;
}
} // namespace

void E2ESignInAdvertTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without a
    // back-end.
    QVERIFY(m_app.startBackend());
}

void E2ESignInAdvertTest::init()
{
    m_app.resetAll();
    m_advert = nullptr;
}

void E2ESignInAdvertTest::signInWithAdvert(const QJsonObject &ad)
{
    // Cached before the launch, so it is already in place when the sign-in completes.
    DataUtil::setAdDic(QString::fromUtf8(QJsonDocument(ad).toJson()));
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(launchChainDone(), 10000);
    auto *select = m_app.top<SelectLoginCtrl>();
    QVERIFY(select);
    QTest::mouseClick(select->normalButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<LoginCtrl>());
    signInOnForm(m_app.top<LoginCtrl>(), QStringLiteral("demo01"), QStringLiteral("demo1234"));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<AdCtrlViewController>(), 10000);
    m_advert = m_app.top<AdCtrlViewController>();
}

// A missing or zero duration falls back to two seconds, and a number sent as text is still read.
void E2ESignInAdvertTest::countdownEndsInTheLobby_data()
{
    QTest::addColumn<QJsonValue>("duration");
    QTest::addColumn<int>("seconds");
    QTest::newRow("two seconds") << QJsonValue(2) << 2;
    QTest::newRow("missing: two") << QJsonValue(QJsonValue::Undefined) << 2;
    QTest::newRow("zero: two") << QJsonValue(0) << 2;
    QTest::newRow("three as text") << QJsonValue(QStringLiteral("3")) << 3;
}

void E2ESignInAdvertTest::countdownEndsInTheLobby()
{
    QFETCH(QJsonValue, duration);
    QFETCH(int, seconds);
    signInWithAdvert(advert(1, QStringLiteral("https://example.invalid/a"), duration));
    QVERIFY(m_advert);
    // Read as soon as the advert is up, before the first one-second tick can lower it: "3" gives
    // 3, a missing duration gives 2.
    QCOMPARE(m_advert->index(), seconds);
    QVERIFY(m_advert->isCounting());
    QCOMPARE(m_advert->turnDownBtn()->text(), QStringLiteral("跳过"));
    // The picture comes from the back-end's picture base.
    QTRY_VERIFY_WITH_TIMEOUT(!m_advert->adImageView()->pixmap().isNull(), 5000);
    // True for the rows with the numbers 2 and 0, which both show two seconds. The missing and the
    // text duration are not doubles.
    if (seconds == 2 && duration.isDouble())
        saveScreenshot(Window::current(), QStringLiteral("AdCtrlViewController_Advert"));

    // Each tick takes one second off; the demo player is invited, so the gate opens the lobby.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<HomeCtrl>(), (seconds + 2) * 1000);
    QVERIFY(LoginManager::shareInstance()->advertShown());
}

void E2ESignInAdvertTest::skipEndsAtOnce()
{
    // Thirty seconds is far beyond the wait below, so only the skip can bring the lobby in time.
    signInWithAdvert(advert(1, QStringLiteral("https://example.invalid/a"), 30));
    QVERIFY(m_advert);
    QTest::mouseClick(m_advert->turnDownBtn(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<HomeCtrl>());
}

void E2ESignInAdvertTest::webTargetThenGate()
{
    const QString page = m_app.backend().httpBase() + QStringLiteral("/activity/launch.html");
    // The type is sent as the text "1" here and as a number in the other web adverts; both have to
    // open the page.
    signInWithAdvert(advert(QStringLiteral("1"), page, 30));
    QVERIFY(m_advert);
    QTest::mouseClick(m_advert->adImageView(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<WebCtrl>());
    auto *web = m_app.top<WebCtrl>();
    QCOMPARE(web->isVrJump(), true);
    QCOMPARE(DataUtil::isAdTurnBack(), QStringLiteral("TURN"));
    QVERIFY(!m_advert->isCounting());

    // Closing the page goes on to the gate (and from there to the lobby); the countdown does not resume.
    web->backAction();
    QTRY_VERIFY(m_app.top<HomeCtrl>());
}

void E2ESignInAdvertTest::screenTargetOpensLobbyWithScreen()
{
    // For type 2 the details hold the class name of a screen instead of an address.
    signInWithAdvert(advert(2, QStringLiteral("MyInvigationCodeCtrl"), 30));
    QVERIFY(m_advert);
    QTest::mouseClick(m_advert->adImageView(), Qt::LeftButton);
    QTRY_VERIFY(Window::topViewController() &&
                QByteArray(Window::topViewController()->metaObject()->className()) == "MyInvigationCodeCtrl");
    auto *nav = Window::topViewController()->navigationController();
    QVERIFY(nav);
    // The lobby lies at the bottom of the stack, so the advert's screen was opened on top of it
    // and did not replace it.
    QVERIFY(qobject_cast<HomeCtrl *>(nav->viewControllers().first()));
}

void E2ESignInAdvertTest::tapWithoutAddressStopsCountdown()
{
    signInWithAdvert(advert(1, QJsonValue(QJsonValue::Undefined), 2));
    QVERIFY(m_advert);
    QTest::mouseClick(m_advert->adImageView(), Qt::LeftButton);
    QVERIFY(!m_advert->isCounting());
    // Longer than the advert's two seconds: a countdown still running would have left the screen
    // by now.
    QTest::qWait(2500);
    QCOMPARE(m_app.top<AdCtrlViewController>(), m_advert);
    QTest::mouseClick(m_advert->turnDownBtn(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<HomeCtrl>());
}

void E2ESignInAdvertTest::negativeDurationNeverEnds()
{
    signInWithAdvert(advert(1, QStringLiteral("https://example.invalid/a"), -1));
    QVERIFY(m_advert);
    // Called directly instead of waiting for the timer: -1 goes to -2 and then -3, moving away
    // from zero. No events are processed between these calls and the checks, so the timer cannot
    // add a tick.
    m_advert->btnTimerAction();
    m_advert->btnTimerAction();
    QCOMPARE(m_advert->index(), -3);
    QVERIFY(m_advert->isCounting());
    QCOMPARE(m_app.top<AdCtrlViewController>(), m_advert);
}

void E2ESignInAdvertTest::launchPageOfStoredSignIn()
{
    signInWithAdvert(advert(1, QStringLiteral("https://example.invalid/a"), 30));
    QVERIFY(m_advert);
    QTest::mouseClick(m_advert->turnDownBtn(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<HomeCtrl>());

    // Next launch: an advert is cached and a sign-in stored, so the launch page comes first; the automatic
    // sign-in then shows the advert over it.
    m_app.restart();
    Animations::setEnabled(false);
    auto *launchPage = m_app.top<AdCtrlViewController>();
    QVERIFY(launchPage);
    // The launch page has the same class as the advert, but no skip button.
    QVERIFY(!launchPage->turnDownBtn());
    QTRY_VERIFY_WITH_TIMEOUT(
        m_app.top<AdCtrlViewController>() && m_app.top<AdCtrlViewController>() != launchPage, 10000);
    // Looked up afresh, because m_advert still points to the screen of the launch before the
    // restart.
    QTest::mouseClick(m_app.top<AdCtrlViewController>()->turnDownBtn(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<HomeCtrl>());
}

CLAWPLAY_LAUNCH_TEST_MAIN(E2ESignInAdvertTest)
#include "tst_e2e_signin_advert.moc"
