// Phone sign-in and registration from a first launch, against the local back-end: the choice screen,
// the phone form, the lobby; a wrong password; a registration that signs in; a form fault that sends
// nothing; the automatic sign-in of the next launch.
#include "LaunchHarness.h"
#include "Screenshots.h"
#include "SignInFlow.h"

#include "lobby/HomeCtrl.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/RegisterCtrl.h"
#include "widgets/LoadViewAccess.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace clawplay;
using namespace signinflow;

// Drives the real screens against a local back-end and judges each sign-in by three things: the
// screen on top, the requests the back-end recorded and the values left in DataUtil. Most tests go
// through openPhoneForm, which launches the app, waits for the launch chain and leaves the open
// form in m_form. Replies a healthy back-end would not give are injected with setFault before the
// form is submitted. Outcomes arrive asynchronously, so they are polled with the QTRY macros,
// while a fixed wait comes before most checks that something did not happen.
class E2ESignInPhoneTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in declaration order: initTestCase once, init before every test
    // function and every data row. A slot ending in _data only supplies the rows for the test of
    // the same name.
    void initTestCase();
    void init();
    void firstLaunchPhoneFormToLobby();
    void wrongPasswordReturnsToChoiceScreen();
    void registrationSignsIn();
    void formFaultSendsNothing();
    void closingTheFormWhileItsSignInRunsKeepsTheChoiceScreen();
    void replyWithoutASessionOrAReason_data();
    void replyWithoutASessionOrAReason();
    void profileValuesMissingOrMistyped_data();
    void profileValuesMissingOrMistyped();

private:
    // Launches (unless told not to) and opens the phone form from the choice screen into m_form.
    void openPhoneForm(bool launch = true);
    // Shared by all tests, so the back-end started once keeps running between them and init has to
    // clear what the previous test left.
    LaunchHarness m_app;
    // Set only by openPhoneForm, and null when that helper stopped early.
    LoginCtrl *m_form = nullptr;
};

// A failure here makes Qt Test skip the test functions, since none of them can work without the
// back-end.
void E2ESignInPhoneTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
}

// The exact request counts and the checks for empty stored values depend on this reset; without it
// a login from an earlier test or row would be counted again.
void E2ESignInPhoneTest::init()
{
    m_app.resetAll();
}

// A failing QVERIFY returns only from this helper, not from the test that called it. Callers
// therefore have to check m_form right afterwards, or they would go on with a null form.
void E2ESignInPhoneTest::openPhoneForm(bool launch)
{
    // Cleared first so that a failure further down cannot leave the form of an earlier launch in
    // place.
    m_form = nullptr;
    if (launch)
        m_app.launch();
    Animations::setEnabled(false);
    auto *select = m_app.top<SelectLoginCtrl>();
    QVERIFY(select);
    // The tap waits until the launch chain has finished, so the launch's own requests are not
    // still running when the form opens.
    QTRY_VERIFY_WITH_TIMEOUT(launchChainDone(), 10000);
    // Without WeChat on this desktop the only way on is the phone form.
    QVERIFY(select->normalButton());
    QVERIFY(!select->wxButton()->isVisible());
    QTest::mouseClick(select->normalButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<LoginCtrl>());
    m_form = m_app.top<LoginCtrl>();
}

void E2ESignInPhoneTest::firstLaunchPhoneFormToLobby()
{
    openPhoneForm();
    QVERIFY(m_form);
    LoginCtrl *form = m_form;
    // Types both values and submits the form; the reply comes later, hence the polling on the next
    // line.
    signInOnForm(form, QStringLiteral("demo01"), QStringLiteral("demo1234"));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<HomeCtrl>(), 10000);

    // The name went as typed, the password only encrypted.
    const QJsonArray logins = m_app.backend().requestsTo(QStringLiteral("/api/user/login"));
    // Exactly one request: a form that submitted twice would fail here even though the lobby came
    // up.
    QCOMPARE(logins.size(), 1);
    const QJsonObject body = logins.first().toObject().value(QStringLiteral("body")).toObject();
    QCOMPARE(body.value(QStringLiteral("loginName")).toString(), QStringLiteral("demo01"));
    QVERIFY(!body.value(QStringLiteral("password")).toString().isEmpty());
    // Searches the whole serialized body, so the plain password is caught under whichever key it
    // might travel.
    QVERIFY(!QJsonDocument(body).toJson().contains("demo1234"));
    // "0" is the stored type of a phone sign-in; the WeChat and QQ tests use "1" and "2". It is
    // what lets the restart below sign in without the form.
    QCOMPARE(DataUtil::autoLoginType(), QStringLiteral("0"));
    QCOMPARE(DataUtil::inputUserName(), QStringLiteral("demo01"));

    // The next launch signs in by itself and reaches the lobby again.
    m_app.restart();
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<HomeCtrl>(), 10000);
    // The back-end's record outlives the restart: one login from the form plus one from the
    // automatic sign-in makes 2.
    QCOMPARE(m_app.backend().requestsTo(QStringLiteral("/api/user/login")).size(), 2);
}

// The password has an acceptable form, so the refusal has to come from the back-end rather than
// from the form's own check.
void E2ESignInPhoneTest::wrongPasswordReturnsToChoiceScreen()
{
    openPhoneForm();
    QVERIFY(m_form);
    LoginCtrl *form = m_form;
    signInOnForm(form, QStringLiteral("demo01"), QStringLiteral("wrong123"));
    QTRY_VERIFY(
        LaunchHarness::alertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("用户名或密码错误")));
    QTRY_VERIFY(m_app.top<SelectLoginCtrl>());
    // A refused sign-in must leave no type and no session behind, otherwise the next launch would
    // try it again.
    QCOMPARE(DataUtil::autoLoginType(), QString());
    QCOMPARE(DataUtil::uuid(), QString());
}

void E2ESignInPhoneTest::registrationSignsIn()
{
    openPhoneForm();
    QVERIFY(m_form);
    LoginCtrl *form = m_form;
    QTest::mouseClick(form->registerButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<RegisterCtrl>());
    auto *reg = m_app.top<RegisterCtrl>();
    typeInto(reg->userField(), QStringLiteral("newbie7"));
    typeInto(reg->passwordField(), QStringLiteral("abc123"));
    QTest::mouseClick(reg->registerButton(), Qt::LeftButton);

    // A new account is not invited yet: with the configuration's "SKIP_ABLE" the gate comes up.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>(), 10000);
    QCOMPARE(m_app.backend().requestsTo(QStringLiteral("/api/user/register")).size(), 1);
    // The test never submits the login form, so this one login was sent by the registration
    // itself.
    QCOMPARE(m_app.backend().requestsTo(QStringLiteral("/api/user/login")).size(), 1);
    QCOMPARE(DataUtil::inputUserName(), QStringLiteral("newbie7"));
    QCOMPARE(DataUtil::inputPassword(), QString());

    // The same name again is refused by the back-end; the form stays.
    m_app.quit();
    // Without clearing the stored sign-in, the next launch would sign in by itself and
    // openPhoneForm would not find the choice screen. The back-end is not reset, so "newbie7"
    // stays taken.
    DataUtil::setAutoLoginType(QString());
    DataUtil::setAutoLoginMsg(QString());
    openPhoneForm();
    QVERIFY(m_form);
    form = m_form;
    // The form is prefilled with the registered name and an empty password.
    QCOMPARE(form->userField()->getTextFiledValue(), QStringLiteral("newbie7"));
    QCOMPARE(form->passwordField()->getTextFiledValue(), QString());
    QTest::mouseClick(form->registerButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<RegisterCtrl>());
    reg = m_app.top<RegisterCtrl>();
    typeInto(reg->userField(), QStringLiteral("newbie7"));
    typeInto(reg->passwordField(), QStringLiteral("abc123"));
    QTest::mouseClick(reg->registerButton(), Qt::LeftButton);
    QTRY_VERIFY(LaunchHarness::alertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("用户名已存在")));
    // Compares pointers: it has to be the very same form, not a new one opened in its place.
    QCOMPARE(m_app.top<RegisterCtrl>(), reg);
}

void E2ESignInPhoneTest::formFaultSendsNothing()
{
    openPhoneForm();
    QVERIFY(m_form);
    LoginCtrl *form = m_form;
    signInOnForm(form, QStringLiteral("1234567"), QStringLiteral("abc123"));
    // Checked without polling: the form finds the fault itself, so the alert must be up as soon as
    // the submit returns.
    QVERIFY(LaunchHarness::alertTexts()
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("输入用户名或手机号码格式有误")));
    LaunchHarness::closeAlerts();
    // Gives a request sent by mistake time to reach the back-end before zero is counted.
    QTest::qWait(100);
    QCOMPARE(m_app.backend().requestsTo(QStringLiteral("/api/user/login")).size(), 0);
    QCOMPARE(m_app.top<LoginCtrl>(), form);
}

void E2ESignInPhoneTest::closingTheFormWhileItsSignInRunsKeepsTheChoiceScreen()
{
    // The choice screen over the launch page: an advert is cached and the stored sign-in is refused.
    DataUtil::setAdDic(QStringLiteral(R"({"adPic":["ad.png"],"duration":2,"type":1})"));
    // Type "0" with a stale password makes the launch try a phone sign-in that the back-end
    // refuses.
    DataUtil::setAutoLoginType(QStringLiteral("0"));
    DataUtil::setAutoLoginMsg(QStringLiteral(R"({"loginName":"demo01","password":"stale"})"));
    m_app.launch();
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<SelectLoginCtrl>() && launchChainDone(), 10000);
    QTRY_VERIFY(!LaunchHarness::alertTexts().isEmpty()); // the refusal of the stored sign-in
    LaunchHarness::closeAlerts();
    Animations::setEnabled(false);
    // A QPointer turns null when its object is destroyed, so the check near the end can tell a
    // deleted choice screen from a living one.
    QPointer<SelectLoginCtrl> choice = m_app.top<SelectLoginCtrl>();
    // Confirms the setup: the choice screen's navigation controller is itself presented over
    // another screen, so a stray dismissal would take it down.
    QVERIFY(choice->navigationController()->presentingViewController());
    QTRY_VERIFY(LaunchHarness::shownOnWindow(choice));
    QVERIFY(LaunchHarness::tapAt(LaunchHarness::rectInWindow(choice->normalButton()).center()));
    QTRY_VERIFY(m_app.top<LoginCtrl>());

    // A refusal that comes after the player has closed the form.
    m_app.backend().setFault(QStringLiteral("/api/user/login"), {{"delayMs", 1500}}, 1);
    // The reply is held back for 1500 ms, which leaves time to tap the back arrow while the
    // request is still under way.
    signInOnForm(m_app.top<LoginCtrl>(), QStringLiteral("demo01"), QStringLiteral("wrong123"));
    QVERIFY(LaunchHarness::tapAt(QPoint(23, 41))); // the bar's back arrow
    QTRY_COMPARE(m_app.top<SelectLoginCtrl>(), choice.data());
    QTRY_VERIFY_WITH_TIMEOUT(
        LaunchHarness::alertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("用户名或密码错误")),
        10000);
    QTest::qWait(500); // a dismissal, if one had started, would be over
    QVERIFY(choice);
    QCOMPARE(m_app.top<SelectLoginCtrl>(), choice.data());
    QVERIFY(LaunchHarness::shownOnWindow(choice));
}

void E2ESignInPhoneTest::replyWithoutASessionOrAReason_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("formStays");
    const QJsonObject profile{{"nickName", "玩家"}, {"coins", 10}};
    // Adds the given keys to a profile that has neither uuid nor userId. For example,
    // with({{"userId", "10001"}}) yields nickName, coins and userId, so uuid is the one thing
    // lacking.
    auto with = [&profile](const QJsonObject &more) {
        QJsonObject data = profile;
        for (auto it = more.begin(); it != more.end(); ++it)
            data.insert(it.key(), it.value());
        return QJsonObject{{"status", "OK"}, {"error", QJsonValue::Null}, {"data", data}};
    };
    QTest::newRow("OK without uuid") << with({{"userId", "10001"}}) << true;
    QTest::newRow("OK without userId") << with({{"uuid", "a1b2c3"}}) << true;
    QTest::newRow("OK with a null uuid") << with({{"uuid", QJsonValue::Null}, {"userId", "10001"}}) << true;
    QTest::newRow("OK with an object for userId")
        << with({{"uuid", "a1b2c3"}, {"userId", QJsonObject{{"id", 1}}}}) << true;
    QTest::newRow("OK without data") << QJsonObject{{"status", "OK"}} << true;
    // A FAIL reply closes the form and returns to the choice screen, while an OK reply lacking a
    // usable session keeps the form open.
    QTest::newRow("FAIL without errors") << QJsonObject{{"status", "FAIL"}} << false;
    QTest::newRow("FAIL with an empty error list")
        << QJsonObject{{"status", "FAIL"}, {"error", QJsonArray{}}} << false;
}

void E2ESignInPhoneTest::replyWithoutASessionOrAReason()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, formStays);
    openPhoneForm();
    QVERIFY(m_form);
    m_app.backend().setFault(QStringLiteral("/api/user/login"), {{"body", reply}}, 1);
    signInOnForm(m_form, QStringLiteral("demo01"), QStringLiteral("demo1234"));
    // Compares the complete list, so a second alert fails the test as surely as a wrong text.
    QTRY_COMPARE(LaunchHarness::alertTexts(), QStringList{QStringLiteral("提示|登录失败")});
    QTest::qWait(300);
    QVERIFY(!m_app.top<HomeCtrl>());
    // The casts give both branches one common type, since pointers to two sibling controllers do
    // not convert to each other.
    QCOMPARE(formStays ? static_cast<ViewController *>(m_app.top<LoginCtrl>())
                       : static_cast<ViewController *>(m_app.top<SelectLoginCtrl>()),
             m_app.topScreen());
    // Nothing of the rejected reply may be stored, neither a session nor anything the next launch
    // could sign in with.
    QCOMPARE(DataUtil::uuid(), QString());
    QCOMPARE(DataUtil::userID(), QString());
    QCOMPARE(DataUtil::autoLoginType(), QString());
    QCOMPARE(DataUtil::autoLoginMsg(), QString());
}

void E2ESignInPhoneTest::profileValuesMissingOrMistyped_data()
{
    QTest::addColumn<QJsonValue>("value");
    // Undefined is a marker for the test: it leaves the keys out of the reply altogether, unlike
    // the null row, which sends them.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("object") << QJsonValue(QJsonObject{{"url", "a.png"}});
    QTest::newRow("array") << QJsonValue(QJsonArray{1, 2});
}

// Puts the same bad value under ten profile keys at once, while uuid and userId stay valid, so the
// sign-in itself must still succeed.
void E2ESignInPhoneTest::profileValuesMissingOrMistyped()
{
    QFETCH(QJsonValue, value);
    openPhoneForm();
    QVERIFY(m_form);
    // The login reply is replaced, so the session is created on the back-end beforehand; otherwise
    // the request at the end would carry a uuid it does not know.
    QJsonObject data{{"uuid", m_app.backend().createSession(QStringLiteral("10001")).value("uuid")},
                     {"userId", "10001"},
                     {"invited", "1"}};
    if (!value.isUndefined()) {
        for (const char *key : {"avatar", "nickName", "userName", "scores", "newLevel", "coins", "needWealth",
                                "invitationCode", "isUserWeekStar", "userRewardInfo"})
            data.insert(QLatin1String(key), value);
    }
    m_app.backend().setFault(QStringLiteral("/api/user/login"),
                             {{"body", QJsonObject{{"status", "OK"}, {"data", data}}}}, 1);
    signInOnForm(m_form, QStringLiteral("demo01"), QStringLiteral("demo1234"));
    // On failure the message names the screen that was on top and the alerts shown, which tells a
    // refused sign-in from a slow one.
    QTRY_VERIFY2_WITH_TIMEOUT(m_app.top<HomeCtrl>(),
                              qPrintable(QString::fromLatin1(m_app.topScreen()->metaObject()->className()) +
                                         LaunchHarness::alertTexts().join(QLatin1Char(' '))),
                              10000);
    // A session without a picture: no picture name is stored, nor any "(null)" in the profile.
    QCOMPARE(DataUtil::avatar(), QString());
    // These values may hold a default, so only the text "null" is ruled out, whereas the avatar
    // must be exactly empty.
    for (const QString &stored : {DataUtil::nickName(), DataUtil::userName(), DataUtil::scores(),
                                  DataUtil::wealthLevel(), DataUtil::needWealth(), DataUtil::invitationCode(),
                                  DataUtil::isUserWeekStar(), DataUtil::userRewardInfo()})
        QVERIFY2(!stored.contains(QLatin1String("null")), qPrintable(stored));

    // The lobby has its notices (the sign-in reward would show then): nothing on the window reads "null".
    QTRY_VERIFY_WITH_TIMEOUT(m_app.requestCount(QStringLiteral("/api/notice/sys/normal")) >= 1, 10000);
    // The labels are read only after the loading view has gone, so that the scan sees the settled
    // lobby.
    QTRY_VERIFY_WITH_TIMEOUT(!LoadViewAccess::shareInstance()->loadingView(), 10000);
    for (const QLabel *label : Window::current()->findChildren<QLabel *>()) {
        if (LaunchHarness::shownOnWindow(label))
            QVERIFY2(!label->text().contains(QLatin1String("null")), qPrintable(label->text()));
    }

    // The session of the reply is the one the player holds: the back-end takes it, and the player stays
    // in the lobby.
    QCOMPARE(DataUtil::uuid(), data.value(QStringLiteral("uuid")).toString());
    // Empty means no answer yet. Both callbacks write to it, so the wait ends on an error as well
    // and the comparison then reports "failed".
    QString status;
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("userMessage/getUnReadCount"), QStringLiteral("POST"),
        {}, std::nullopt,
        [&status](const QJsonValue &reply) { status = reply[QStringLiteral("status")].toString(); },
        [&status](const HttpError &) { status = QStringLiteral("failed"); });
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 10000);
    QCOMPARE(status, QStringLiteral("OK"));
    QVERIFY(LaunchHarness::shownOnWindow(m_app.top<HomeCtrl>()));
}

CLAWPLAY_LAUNCH_TEST_MAIN(E2ESignInPhoneTest)
#include "tst_e2e_signin_phone.moc"
