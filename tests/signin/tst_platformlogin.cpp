// WeChat and QQ sign-in against the local back-end: the WeChat stand-in, the token notice, the
// "user/wxlogin" request and its once-only restart, and the QQ check and sign-in with the QQ access token.
#include "BackendProcess.h"
#include "SignInTestSupport.h"

#include "platform/core/AppConfig.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeShareSdk.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/ShareInstance.h"
#include "services/TalkingDataManager.h"
#include "signin/PlatformLoginManager.h"
#include "signin/QQUserModel.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/LoadingView.h"

#include <QSignalSpy>
#include <QtTest>

using namespace clawplay;
using namespace signintest;

// Drives the WeChat and QQ sign-in of PlatformLoginManager against a back-end process, with fakes
// in place of WeChat, the sharing library and the analytics. Before each test init() resets the
// back-end and the stored sign-in values, starts a new run of the manager and installs handlers
// that collect results in m_signedIn and m_failures. A test then prepares tokens or a QQ user,
// starts the flow and compares those lists, the requests the back-end received and the stored
// sign-in type. Replies arrive through the event loop, so the tests wait with QTRY macros before
// they look at results.
class PlatformLoginTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wxWithoutWeChatSendsNothing();
    void repeatedTapsSendOneWxLogin();
    void refusedTokensRestartAuthorisationOnce();
    void firstRefusalWithOtherCodeSpendsTheRestart();
    void refusedTokensWithoutWeChatShowOneAlert_data();
    void refusedTokensWithoutWeChatShowOneAlert();
    void wxRequestFailureReachesTheFailureHandler();
    void qqUnknownAccountSignsInWithItsToken();
    void qqWrongTokenIsRefused();
    void qqWithoutProfileFails_data();
    void qqWithoutProfileFails();
    void qqCheckWithoutVerdictFails_data();
    void qqCheckWithoutVerdictFails();

private:
    WeChatFake *installWeChat();
    // The sharing library answers the request for the QQ user with this user.
    void answerQQUser(const QJsonObject &profile, const QJsonObject &credential);
    void storeWxTokens(const QString &access, const QString &openId);
    BackendProcess m_backend;
    // One object serves the whole class, shared with TalkingDataManager, so init() has to clear
    // its events.
    std::shared_ptr<FakeAnalyticsSdk> m_analytics = std::make_shared<FakeAnalyticsSdk>();
    // Kept as QVariant because failures come in two forms: the JSON reply for a refusal and a
    // plain text for a request that failed.
    QList<QVariant> m_failures;
    // Replaced for each test, so neither a prepared answer nor a recorded request carries over.
    std::shared_ptr<FakeShareSdk> m_share;
    // The "OK" replies handed to the success handler, which takes each of them.
    QList<QJsonObject> m_signedIn;
    // The phone window the alerts are drawn in.
    std::unique_ptr<Window> m_window;
};

void PlatformLoginTest::initTestCase()
{
    m_window = std::make_unique<Window>();
    m_window->show();
    // When this fails Qt Test runs none of the tests, which all need the back-end.
    QVERIFY(m_backend.start());
    TalkingDataManager::shareInstance().setSdk(m_analytics);
    // Set once for all tests; repeatedTapsSendOneWxLogin() expects this value as "wxAppId" in the
    // request.
    AppConfig::instance().setValue(QStringLiteral("wechat/appId"), QStringLiteral("wx0123456789abcdef"));
}

void PlatformLoginTest::init()
{
    m_backend.reset();
    m_backend.requests(true);
    m_analytics->clear();
    m_signedIn.clear();
    DataUtil::setServerPath(m_backend.apiBase());
    DataUtil::setAutoLoginMsg(QString());
    // A successful sign-in leaves "1" or "2" here. It must be empty at the start, because tests
    // read it to learn whether somebody was signed in.
    DataUtil::setAutoLoginType(QString());
    DataUtil::setUserID(QString());
    DataUtil::setPushToken(QStringLiteral("push-1"));
    // The one restart of the WeChat authorisation is counted per run, so without this a restart
    // spent in one test would be missing in the next.
    PlatformLoginManager::shareInstance()->beginRun(); // each test is a run of its own
    m_failures.clear();
    // The manager is shared, and some tests replace its failure handler with an empty one, so both
    // handlers are set anew each time.
    PlatformLoginManager::shareInstance()->setLoginSuccess(
        [this](const QJsonObject &reply, const QJsonObject &) {
            m_signedIn.append(reply);
            return true;
        });
    PlatformLoginManager::shareInstance()->setLoginFail(
        [this](const QVariant &why) { m_failures.append(why); });
    m_share = std::make_shared<FakeShareSdk>();
    ShareInstance::shareInstance().setSdk(m_share);
}

// Runs after failed tests too, so an alert or overlay left behind cannot spoil the alertCount()
// and loadingView() checks of the next test.
void PlatformLoginTest::cleanup()
{
    closeAlerts();
    LoadViewAccess::shareInstance()->removeLoadingUI();
    // Takes the fake away again, since several tests depend on WeChat not being installed.
    WeChatApi::setInstance(nullptr);
    ShareInstance::shareInstance().setSdk(nullptr);
}

// Only prepares the answer; it is delivered when the flow asks for the QQ user. The nickname and
// similar fields belong in the profile, the open id and access token in the credential.
void PlatformLoginTest::answerQQUser(const QJsonObject &profile, const QJsonObject &credential)
{
    ShareSdk::User user;
    user.rawData = profile;
    user.credentialRawData = credential;
    m_share->setUserInfoAnswer(ShareSdk::QQ, ShareSdk::State::Success, user);
}

WeChatFake *PlatformLoginTest::installWeChat()
{
    // WeChatApi takes ownership, so the returned pointer is valid only until cleanup() resets the
    // instance. The cast holds because the fake was installed just before.
    WeChatApi::setInstance(std::make_unique<WeChatFake>());
    return static_cast<WeChatFake *>(&WeChatApi::instance());
}

void PlatformLoginTest::storeWxTokens(const QString &access, const QString &openId)
{
    DataUtil::setWxAccessToken(access);
    // Derived from the access token, so a request can be checked for a matching pair: "at-1" goes
    // with "refresh-at-1".
    DataUtil::setWxRefreshToken(QStringLiteral("refresh-") + access);
    DataUtil::setWxOpenID(openId);
}

void PlatformLoginTest::wxWithoutWeChatSendsNothing()
{
    PlatformLoginManager::shareInstance()->wxLogin();
    // No wait is needed: the alert has to be there when wxLogin() returns.
    QVERIFY(findAlert(QStringLiteral("设备未安装微信")));
    // Runs the event loop for a moment, so that a request sent by mistake has time to reach the
    // back-end before the count.
    QTest::qWait(50);
    QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/user/wxlogin")).size(), 0);
}

void PlatformLoginTest::repeatedTapsSendOneWxLogin()
{
    WeChatFake *wechat = installWeChat();
    auto *manager = PlatformLoginManager::shareInstance();
    for (int tap = 0; tap < 3; ++tap)
        manager->wxLogin();
    // Each tap does ask WeChat again. What must not pile up is the observer checked below, since
    // three observers would answer one notice with three requests.
    QCOMPARE(wechat->authRequests().size(), 3);
    QCOMPARE(wechat->authRequests().first().scope, QStringLiteral("snsapi_userinfo"));
    QCOMPARE(NotificationCenter::defaultCenter().observerCount(QStringLiteral("getWXToken")), 1);

    // Tells the back-end which access token belongs to which open id. It must know the pair before
    // the notice sets off the request.
    m_backend.setState(
        {{QStringLiteral("wxTokens"), QJsonObject{{QStringLiteral("at-1"), QStringLiteral("wx-open-1")}}}});
    // The notice carries no data, so the tokens have to be stored before it is posted.
    storeWxTokens(QStringLiteral("at-1"), QStringLiteral("wx-open-1"));
    NotificationCenter::defaultCenter().post(QStringLiteral("getWXToken"));
    // The stored type "1" marks a finished WeChat sign-in, so waiting for it also covers the
    // reply.
    QTRY_COMPARE(DataUtil::autoLoginType(), QStringLiteral("1"));
    QCOMPARE(m_signedIn.size(), 1);
    QCOMPARE(m_signedIn.first().value(QStringLiteral("status")).toString(), QStringLiteral("OK"));

    const QJsonArray sent = m_backend.requestsTo(QStringLiteral("/api/user/wxlogin"));
    // Three taps and one notice have led to a single request.
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = bodyOf(sent.first());
    QCOMPARE(body.value(QStringLiteral("openid")).toString(), QStringLiteral("wx-open-1"));
    QCOMPARE(body.value(QStringLiteral("accessToken")).toString(), QStringLiteral("at-1"));
    QCOMPARE(body.value(QStringLiteral("refreshToken")).toString(), QStringLiteral("refresh-at-1"));
    QCOMPARE(body.value(QStringLiteral("wxAppId")).toString(), QStringLiteral("wx0123456789abcdef"));
    QCOMPARE(body.value(QStringLiteral("deviceToken")).toString(), QStringLiteral("push-1"));
    QVERIFY(m_failures.isEmpty());
    // The observer is gone after the sign-in, so a later notice would not sign in again.
    QVERIFY(!manager->isObservingToken());

    // The success event carries the reply without the session token.
    bool reported = false;
    for (const auto &event : m_analytics->events()) {
        if (event.name != QStringLiteral("微信登录成功后登录服务器成功"))
            continue;
        reported = true;
        // The parameters are optional; an event without them becomes an empty object and fails the
        // "userId" check below.
        const QByteArray text = QJsonDocument(event.parameters.value_or(QJsonObject())).toJson();
        QVERIFY(text.contains("userId"));
        QVERIFY(!text.contains("uuid"));
    }
    // The checks inside the loop run only for a matching event, so without this a missing event
    // would pass unnoticed.
    QVERIFY(reported);
}

void PlatformLoginTest::refusedTokensRestartAuthorisationOnce()
{
    WeChatFake *wechat = installWeChat();
    auto *manager = PlatformLoginManager::shareInstance();
    // The back-end was reset and knows no token, so "stale" is refused.
    storeWxTokens(QStringLiteral("stale"), QStringLiteral("wx-open-2"));
    // Attempt 1 gives one failure and one WeChat request. Attempt 2 gives a second failure, while
    // the number of WeChat requests stays at one.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        manager->wxLoginReq();
        QTRY_COMPARE(m_failures.size(), attempt);
        const QJsonObject reply = m_failures.last().toJsonObject();
        // The refusal reaches the handler as the back-end's whole reply, with the code in the
        // first entry of its "error" list.
        QCOMPARE(reply.value(QStringLiteral("error"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("errorCode"))
                     .toString(),
                 QStringLiteral("01-108-128"));
        // Only the first refusal of the run asks WeChat again.
        QCOMPARE(wechat->authRequests().size(), 1);
    }
    QCOMPARE(DataUtil::autoLoginType(), QString());
}

void PlatformLoginTest::firstRefusalWithOtherCodeSpendsTheRestart()
{
    WeChatFake *wechat = installWeChat();
    auto *manager = PlatformLoginManager::shareInstance();
    storeWxTokens(QStringLiteral("stale"), QStringLiteral("wx-open-3"));
    // Makes the first refusal carry "01-000-009" instead of "01-108-128", the code that led to a
    // restart in the test above.
    m_backend.setFault(QStringLiteral("/api/user/wxlogin"),
                       {{QStringLiteral("body"),
                         QJsonObject{{QStringLiteral("status"), QStringLiteral("FAIL")},
                                     {QStringLiteral("error"),
                                      QJsonArray{QJsonObject{
                                          {QStringLiteral("errorMessage"), QStringLiteral("忙")},
                                          {QStringLiteral("errorCode"), QStringLiteral("01-000-009")}}}}}}},
                       1);
    manager->wxLoginReq();
    QTRY_COMPARE(m_failures.size(), 1);
    manager->wxLoginReq();
    QTRY_COMPARE(m_failures.size(), 2);
    // The first refusal has the wrong code for a restart and yet uses up the run's only one, so
    // the second refusal does not ask WeChat either.
    QCOMPARE(wechat->authRequests().size(), 0);
}

void PlatformLoginTest::refusedTokensWithoutWeChatShowOneAlert_data()
{
    QTest::addColumn<bool>("withHandler");
    QTest::newRow("the flow's handler shows the reason") << true;
    QTest::newRow("no handler: the missing WeChat is said") << false;
}

void PlatformLoginTest::refusedTokensWithoutWeChatShowOneAlert()
{
    // The desktop: no WeChat. A refusal that would ask WeChat again must not stack a second alert on the
    // reason the failure handler shows.
    QFETCH(bool, withHandler);
    auto *manager = PlatformLoginManager::shareInstance();
    // An empty handler stands for a caller that shows nothing itself; init() puts the recording
    // one back.
    if (!withHandler)
        manager->setLoginFail({});
    storeWxTokens(QStringLiteral("stale"), QStringLiteral("wx-open-3"));
    manager->wxLoginReq();
    // This only shows that the request arrived. The reply may still be on its way, so both
    // branches wait again.
    QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/api/user/wxlogin")).size(), 1);
    if (withHandler) {
        QTRY_COMPARE(m_failures.size(), 1);
        // The failure is already recorded; the extra time lets a late second alert show up before
        // the count.
        QTest::qWait(50);
        // The handler of this test only records, so no alert at all may be open here.
        QCOMPARE(alertCount(), 0);
        QVERIFY(!manager->isObservingToken());
    } else {
        // Nobody else reports the failure in this case, so exactly one alert, the one about the
        // missing WeChat, has to appear.
        QTRY_COMPARE(alertCount(), 1);
        QVERIFY(findAlert(QStringLiteral("设备未安装微信")));
    }
}

void PlatformLoginTest::wxRequestFailureReachesTheFailureHandler()
{
    // An automatic sign-in shows the overlay and removes it on the failure.
    DataUtil::setAutoLoginType(QStringLiteral("1"));
    storeWxTokens(QStringLiteral("at-9"), QStringLiteral("wx-open-9"));
    m_backend.setFault(QStringLiteral("/api/user/wxlogin"), {{QStringLiteral("status"), 500}});
    PlatformLoginManager::shareInstance()->wxLoginReq();
    // Checked straight after the call: the overlay is up before the reply can be handled.
    QVERIFY(LoadViewAccess::shareInstance()->loadingView());
    QTRY_COMPARE(m_failures.size(), 1);
    // A request that fails with status 500 has no reply to pass on, so the handler gets a text. A
    // refusal would come as a JSON object.
    QCOMPARE(m_failures.first().typeId(), QMetaType::QString);
    QVERIFY(!LoadViewAccess::shareInstance()->loadingView());
}

void PlatformLoginTest::qqUnknownAccountSignsInWithItsToken()
{
    // The back-end accepts a QQ user by this pair of access token and open id.
    m_backend.setState(
        {{QStringLiteral("qqTokens"), QJsonObject{{QStringLiteral("qq-at-1"), QStringLiteral("QQOPEN1")}}}});
    auto *manager = PlatformLoginManager::shareInstance();
    // The level is given as a number on purpose: the flow has to send it as text, which is checked
    // as "3" below.
    answerQQUser({{QStringLiteral("nickname"), QStringLiteral("小企鹅")},
                  {QStringLiteral("gender"), QStringLiteral("女")},
                  {QStringLiteral("level"), 3}},
                 {{QStringLiteral("openid"), QStringLiteral("QQOPEN1")},
                  {QStringLiteral("access_token"), QStringLiteral("qq-at-1")}});
    manager->qqLogin();
    // "2" is the stored type for a finished QQ sign-in, as "1" is for WeChat.
    QTRY_COMPARE(DataUtil::autoLoginType(), QStringLiteral("2"));
    QVERIFY(m_failures.isEmpty());
    QCOMPARE(m_share->userInfoRequests(), QList<ShareSdk::Platform>{ShareSdk::QQ});

    // The back-end did not know the account: the check answered "FAIL" without errors, the user id is empty.
    const QJsonObject check = bodyOf(m_backend.requestsTo(QStringLiteral("/api/user/qqcheck")).first());
    QCOMPARE(check.value(QStringLiteral("accessToken")).toString(), QStringLiteral("qq-at-1"));
    const QJsonObject login = bodyOf(m_backend.requestsTo(QStringLiteral("/api/user/qqlogin")).first());
    QCOMPARE(login.value(QStringLiteral("userId")).toString(), QString());
    QCOMPARE(login.value(QStringLiteral("invitationCode")).toString(), QString());
    QCOMPARE(login.value(QStringLiteral("accessToken")).toString(), QStringLiteral("qq-at-1"));
    // The open id is not a field of the request itself; it travels inside "userInfo".
    QVERIFY(!login.contains(QStringLiteral("openid")));
    // "userInfo" is a text that holds JSON, so it has to be parsed a second time.
    const QJsonObject info =
        QJsonDocument::fromJson(login.value(QStringLiteral("userInfo")).toString().toUtf8()).object();
    QCOMPARE(info.value(QStringLiteral("openid")).toString(), QStringLiteral("QQOPEN1"));
    QCOMPARE(info.value(QStringLiteral("nickname")).toString(), QStringLiteral("小企鹅"));
    QCOMPARE(info.value(QStringLiteral("level")).toString(), QStringLiteral("3"));
    // A field the profile lacks is sent as the empty text.
    QCOMPARE(info.value(QStringLiteral("figureurl1")).toString(), QString());
    QVERIFY(!LoadViewAccess::shareInstance()->loadingView());
}

void PlatformLoginTest::qqWrongTokenIsRefused()
{
    m_backend.setState(
        {{QStringLiteral("qqTokens"), QJsonObject{{QStringLiteral("qq-at-1"), QStringLiteral("QQOPEN1")}}}});
    auto *manager = PlatformLoginManager::shareInstance();
    // The open id is one the back-end knows, but the token is not. A right open id alone must not
    // be enough to sign in.
    answerQQUser({{QStringLiteral("nickname"), QStringLiteral("冒充者")}},
                 {{QStringLiteral("openid"), QStringLiteral("QQOPEN1")},
                  {QStringLiteral("access_token"), QStringLiteral("forged")}});
    // With the sign-in flow's handler the refusal goes to it (it shows the reason)...
    manager->qqLogin();
    QTRY_COMPARE(m_failures.size(), 1);
    QCOMPARE(m_failures.first()
                 .toJsonObject()
                 .value(QStringLiteral("error"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("errorMessage"))
                 .toString(),
             QStringLiteral("QQ授权无效"));
    // The handler took the refusal, so the manager must not show an alert of its own.
    QCOMPARE(alertCount(), 0);
    // ...without one the player sees it as an alert.
    manager->setLoginFail({});
    manager->qqLogin();
    QTRY_VERIFY(findAlert(QStringLiteral("QQ授权无效")));
    // Covers both attempts: each ended at the check, and the sign-in request was never sent.
    QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/user/qqlogin")).size(), 0);
    QCOMPARE(DataUtil::autoLoginType(), QString());
}

void PlatformLoginTest::qqWithoutProfileFails_data()
{
    QTest::addColumn<bool>("desktop");
    // The state travels through the table as an int and is cast back in the test, so the enum
    // needs no meta-type.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reason");
    QTest::newRow("desktop: QQ not installed") << true << int(ShareSdk::State::Fail) << "设备未安装QQ";
    // Cancelling also counts as a failure, only with an empty reason.
    QTest::newRow("cancelled") << false << int(ShareSdk::State::Cancel) << "";
    QTest::newRow("failed") << false << int(ShareSdk::State::Fail) << "授权失败";
}

void PlatformLoginTest::qqWithoutProfileFails()
{
    QFETCH(bool, desktop);
    QFETCH(int, state);
    QFETCH(QString, reason);
    // The desktop row replaces the fake with the real desktop class, so its state column is not
    // used; only the reason is compared.
    if (desktop)
        ShareInstance::shareInstance().setSdk(std::make_shared<DesktopShareSdk>());
    else
        m_share->setUserInfoAnswer(ShareSdk::QQ, ShareSdk::State(state), {}, reason);
    PlatformLoginManager::shareInstance()->qqLogin();
    // The answer never comes inside the call.
    QVERIFY(m_failures.isEmpty());
    // The overlay is already shown while the flow waits for the QQ user.
    QVERIFY(LoadViewAccess::shareInstance()->loadingView());
    QTRY_COMPARE(m_failures.size(), 1);
    // The library's reason reaches the failure handler as the first error of a refusal.
    const QJsonObject failure = m_failures.first().toJsonObject();
    QCOMPARE(failure.value(QStringLiteral("error"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("errorMessage"))
                 .toString(),
             reason);
    QVERIFY(!LoadViewAccess::shareInstance()->loadingView());
    QCOMPARE(alertCount(), 0);
    // Gives a wrongly sent check time to arrive. Without a QQ user there is no token, so nothing
    // may be sent.
    QTest::qWait(50);
    QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/user/qqcheck")).size(), 0);
}

// None of these bodies says "OK" or "FAIL". The difference matters because a "FAIL" without errors
// means an unknown account and lets the sign-in go on, as in
// qqUnknownAccountSignsInWithItsToken().
void PlatformLoginTest::qqCheckWithoutVerdictFails_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("empty object") << QJsonObject{};
    QTest::newRow("unknown status") << QJsonObject{{QStringLiteral("status"), QStringLiteral("MAINTAIN")}};
    QTest::newRow("null status") << QJsonObject{{QStringLiteral("status"), QJsonValue::Null}};
}

void PlatformLoginTest::qqCheckWithoutVerdictFails()
{
    QFETCH(QJsonObject, body);
    m_backend.setFault(QStringLiteral("/api/user/qqcheck"), {{QStringLiteral("body"), body}});
    // A complete user with a token, so the flow gets as far as the check and only its reply can
    // stop it.
    answerQQUser({{QStringLiteral("nickname"), QStringLiteral("小企鹅")}},
                 {{QStringLiteral("openid"), QStringLiteral("QQOPEN1")},
                  {QStringLiteral("access_token"), QStringLiteral("qq-at-1")}});
    PlatformLoginManager::shareInstance()->qqLogin();
    QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/api/user/qqcheck")).size(), 1);
    // The flow hears of the failure exactly once; nothing is signed in.
    QTRY_COMPARE(m_failures.size(), 1);
    // The wait above ends at the first failure. This pause gives a second report time to arrive,
    // and the repeated comparison would then catch it.
    QTest::qWait(50);
    QCOMPARE(m_failures.size(), 1);
    QVERIFY(!LoadViewAccess::shareInstance()->loadingView());
    // A reply without a verdict must not be taken for an unknown account, which would lead to this
    // request.
    QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/user/qqlogin")).size(), 0);
    QCOMPARE(DataUtil::autoLoginType(), QString());
}

SIGNIN_TEST_MAIN(PlatformLoginTest)
#include "tst_platformlogin.moc"
