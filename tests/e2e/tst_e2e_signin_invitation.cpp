// The invitation-code gate after a sign-in, against the local back-end: what each configuration rule
// does, an accepted and a refused code, and the three skips per player.
#include "LaunchHarness.h"
#include "Screenshots.h"
#include "SignInFlow.h"

#include "lobby/HomeCtrl.h"
#include "platform/ui/Animations.h"
#include "signin/InvigationCodeCtrl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace clawplay;
using namespace signinflow;

// Each test writes an invitation rule into the back-end's configuration, signs a seeded player in
// through the form and looks at whether the gate or the lobby comes up. The rule has to be set
// before signInOnForm, which launches the client itself. From the gate, tests type codes or skip,
// then check the screen, the alerts, the recorded requests or the stored skip counts. One back-end
// process serves the class, and init seeds the same three players before each test.
class E2ESignInInvitationTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void ruleDecides_data();
    void ruleDecides();
    void acceptedAndRefusedCodes();
    void threeSkipsPerPlayer();
    void acceptanceReadWhateverItsType_data();
    void acceptanceReadWhateverItsType();

private:
    void setRule(const QString &rule);
    // Hides the function of the same name in signinflow, so the body has to call that one with its
    // namespace.
    void signInOnForm(const QString &user);
    LaunchHarness m_app;
};

namespace {
// Shared by the seeded players and the sign-in form, so the two cannot drift apart.
const QString Password = QStringLiteral("abc12345");

// `invited` is 0 for a player who has yet to enter a code. The invitationCode key is added only
// when a code is given, so the fresh players have none of their own.
QJsonObject user(const char *id, const char *name, int invited, const char *code = nullptr)
{
    QJsonObject u{{QStringLiteral("userId"), QLatin1String(id)},
                  {QStringLiteral("userName"), QLatin1String(name)},
                  {QStringLiteral("password"), Password},
                  {QStringLiteral("invited"), invited}};
    if (code)
        u.insert(QStringLiteral("invitationCode"), QLatin1String(code));
    return u;
}
} // namespace

void E2ESignInInvitationTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
}

void E2ESignInInvitationTest::init()
{
    m_app.resetAll();
    // friend01 owns the code 810001 that the tests enter; fresh01 and fresh02 are not invited yet
    // and so can meet the gate.
    m_app.backend().setState(
        {{QStringLiteral("users"), QJsonArray{user("10001", "friend01", 1, "810001"),
                                              user("10050", "fresh01", 0), user("10051", "fresh02", 0)}}});
}

void E2ESignInInvitationTest::setRule(const QString &rule)
{
    // The back-end's configuration with the invitation rule replaced.
    const auto answer =
        BackendProcess::fetch("POST", m_app.backend().apiBase() + QStringLiteral("misc/global/config"), "{}");
    QJsonObject config =
        QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("data")).toObject();
    // A failed fetch or unreadable answer gives an empty object. Stopping here keeps a
    // configuration holding nothing but the rule from being written back.
    QVERIFY(!config.isEmpty());
    config.remove(QStringLiteral("tpInfo"));
    config.insert(QStringLiteral("invitationInfo"), QJsonObject{{QStringLiteral("available"), rule}});
    m_app.backend().setState({{QStringLiteral("globalConfig"), config}});
}

void E2ESignInInvitationTest::signInOnForm(const QString &name)
{
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(launchChainDone(), 10000);
    auto *select = m_app.top<SelectLoginCtrl>();
    QVERIFY(select);
    QTest::mouseClick(select->normalButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<LoginCtrl>());
    signinflow::signInOnForm(m_app.top<LoginCtrl>(), name, Password);
    // Either screen ends the wait, since the rule decides which one comes. Callers check which it
    // was, and a timeout here does not stop them by itself.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>() || m_app.top<HomeCtrl>(), 10000);
}

// `skippable` counts only in rows where `gate` is true; the test returns before reading it
// otherwise.
void E2ESignInInvitationTest::ruleDecides_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<bool>("skippable");
    QTest::newRow("SKIP_ABLE") << "SKIP_ABLE" << true << true;
    QTest::newRow("FORCE_INPUT") << "FORCE_INPUT" << true << false;
    QTest::newRow("FORCE_SKIP") << "FORCE_SKIP" << false << false;
    // A rule this client does not know must not strand a signed-in player.
    QTest::newRow("unknown rule") << "ASK_LATER" << false << false;
}

void E2ESignInInvitationTest::ruleDecides()
{
    QFETCH(QString, rule);
    QFETCH(bool, gate);
    QFETCH(bool, skippable);
    setRule(rule);
    signInOnForm(QStringLiteral("fresh01"));
    if (!gate) {
        QVERIFY(m_app.top<HomeCtrl>());
        return;
    }
    auto *screen = m_app.top<InvigationCodeCtrl>();
    QVERIFY(screen);
    // A gate that cannot be skipped has no skip button at all, so the pointer is null under
    // FORCE_INPUT.
    QCOMPARE(screen->skipButton() != nullptr, skippable);
    if (rule == QLatin1String("FORCE_INPUT"))
        saveScreenshot(Window::current(), QStringLiteral("InvigationCodeCtrl_ForceInput"));
}

void E2ESignInInvitationTest::acceptedAndRefusedCodes()
{
    setRule(QStringLiteral("FORCE_INPUT"));
    signInOnForm(QStringLiteral("fresh01"));
    auto *gate = m_app.top<InvigationCodeCtrl>();
    QVERIFY(gate);

    // No seeded player owns this code, so the back-end refuses it.
    QTest::keyClicks(gate->textField(), QStringLiteral("999999"));
    QTest::mouseClick(gate->okButton(), Qt::LeftButton);
    // Alerts are listed as title and message joined by a bar.
    QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|输入邀请码有误！")));
    QCOMPARE(m_app.top<InvigationCodeCtrl>(), gate);
    LaunchHarness::closeAlerts();

    // keyClicks types into what is already there; without clearing, the field would be given
    // 999999 and 810001 together.
    gate->textField()->clear();
    QTest::keyClicks(gate->textField(), QStringLiteral("810001"));
    QTest::mouseClick(gate->okButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<HomeCtrl>());
    // The refused code was sent to the same address earlier, so the last request is the accepted
    // one.
    const QJsonObject sent = m_app.backend()
                                 .requestsTo(QStringLiteral("/api/user/invite"))
                                 .last()
                                 .toObject()
                                 .value(QStringLiteral("body"))
                                 .toObject();
    QCOMPARE(sent.value(QStringLiteral("invitationCode")).toString(), QStringLiteral("810001"));
    QCOMPARE(sent.value(QStringLiteral("userId")).toString(), QStringLiteral("10050"));
    QVERIFY(m_app.eventNames().contains(QStringLiteral("输入邀请码")));
}

// Skips are stored on the device as JSON, keyed by user id with the count as text, for example
// "10050" with "2" after the second skip. They have to survive the restart that ends each round.
void E2ESignInInvitationTest::threeSkipsPerPlayer()
{
    setRule(QStringLiteral("SKIP_ABLE"));
    signInOnForm(QStringLiteral("fresh01"));
    for (int skip = 1; skip <= 3; ++skip) {
        auto *gate = m_app.top<InvigationCodeCtrl>();
        QVERIFY2(gate, qPrintable(QStringLiteral("skip %1").arg(skip)));
        // A tap on the word "跳过" and one on the larger area round it both skip.
        QTRY_VERIFY(LaunchHarness::shownOnWindow(gate));
        // tapAt takes a point in the window, so both rectangles are mapped to window coordinates
        // first.
        const QRect button = LaunchHarness::rectInWindow(gate->skipButton());
        const QRect area = LaunchHarness::rectInWindow(gate->skipArea());
        // Rounds 1 and 3 tap the middle of the button; round 2 taps 20 right of and 80 below the
        // corner of the larger area.
        QVERIFY(LaunchHarness::tapAt(skip == 2 ? area.topLeft() + QPoint(20, 80) : button.center()));
        QTRY_VERIFY(m_app.top<HomeCtrl>());
        const QJsonObject counts = QJsonDocument::fromJson(DataUtil::userSkipInvitedMsg().toUtf8()).object();
        QCOMPARE(counts.value(QStringLiteral("10050")).toString(), QString::number(skip));
        // The next launch signs the same player in again by itself.
        m_app.restart();
        Animations::setEnabled(false);
        // After rounds 1 and 2 the gate has to be back, which the next round checks first. After
        // round 3 the lobby is expected, so the wait accepts both.
        QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>() || m_app.top<HomeCtrl>(), 10000);
    }
    // After the third skip the gate lets this player through.
    QVERIFY(m_app.top<HomeCtrl>());
    QVERIFY(m_app.eventNames().contains(QStringLiteral("邀请码界面跳过事件")));
    QVERIFY(m_app.eventNames().contains(QStringLiteral("邀请码界面")));

    // Another player on the same device has skips of their own.
    m_app.quit();
    // Clears the stored sign-in while the client is stopped; otherwise the next launch would sign
    // fresh01 in again and the form would not be reached. The skip counts are left alone, so
    // fresh02 meets the gate with fresh01's three skips still stored.
    DataUtil::setAutoLoginType(QString());
    DataUtil::setAutoLoginMsg(QString());
    signInOnForm(QStringLiteral("fresh02"));
    QVERIFY(m_app.top<InvigationCodeCtrl>());
}

// Each row is a value for `data` in the reply to the code. The number 1, the text "1" and true
// accept it; zero, null, other text and objects refuse it.
void E2ESignInInvitationTest::acceptanceReadWhateverItsType_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("number 1") << QJsonValue(1) << true;
    QTest::newRow("text 1") << QJsonValue("1") << true;
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("number 0") << QJsonValue(0) << false;
    QTest::newRow("text 0") << QJsonValue("0") << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("text that is no number") << QJsonValue("yes") << false;
    QTest::newRow("an object") << QJsonValue(QJsonObject{{"ok", 1}}) << false;
}

void E2ESignInInvitationTest::acceptanceReadWhateverItsType()
{
    QFETCH(QJsonValue, data);
    QFETCH(bool, accepted);
    setRule(QStringLiteral("FORCE_INPUT"));
    signInOnForm(QStringLiteral("fresh01"));
    auto *gate = m_app.top<InvigationCodeCtrl>();
    QVERIFY(gate);
    // Set after the sign-in and before the code is sent. The status is OK in every row and 810001
    // is a real code, so only `data` can decide the outcome.
    m_app.backend().setFault(
        QStringLiteral("/api/user/invite"),
        {{QStringLiteral("body"), QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")},
                                              {QStringLiteral("error"), QJsonValue::Null},
                                              {QStringLiteral("data"), data}}}},
        1);
    QTest::keyClicks(gate->textField(), QStringLiteral("810001"));
    QTest::mouseClick(gate->okButton(), Qt::LeftButton);
    if (accepted) {
        QTRY_VERIFY(m_app.top<HomeCtrl>());
        return;
    }
    // A refusal by value looks the same to the player as a wrong code: the same alert, with the
    // gate still open.
    QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|输入邀请码有误！")));
    QCOMPARE(m_app.top<InvigationCodeCtrl>(), gate);
}

CLAWPLAY_LAUNCH_TEST_MAIN(E2ESignInInvitationTest)
#include "tst_e2e_signin_invitation.moc"
