// The sharing library at launch and the automatic QQ sign-in through it, against the local back-end: the
// registration with each platform's values (and none of the secrets in a log line), a stored QQ sign-in
// that signs in with the QQ user the library hands over, one refused at the QQ check, whose reason the
// player sees once, and one on the desktop, where QQ is missing.
#include "LaunchHarness.h"
#include "SignInFlow.h"

#include "lobby/HomeCtrl.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeShareSdk.h"
#include "platform/ui/Animations.h"
#include "services/ShareInstance.h"
#include "signin/InvigationCodeCtrl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace clawplay;
using namespace signinflow;

namespace {
const QString kQQAppKey = QStringLiteral("QqKeyForTests001");
const QString kWeiboSecret = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kWeChatSecret = QStringLiteral("fedcba9876543210fedcba9876543210");

// Every message the program writes while a test runs.
QStringList g_messages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

QJsonObject bodyOf(const QJsonValue &request)
{
    const QJsonValue body = request.toObject().value(QStringLiteral("body"));
    return body.isObject() ? body.toObject() : QJsonDocument::fromJson(body.toString().toUtf8()).object();
}
} // namespace

class E2ESignInQQTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void launchRegistersTheSharingLibrary();
    void automaticQQSignInUsesTheLibrarysUser();
    void refusedQQCheckShowsTheReasonOnce();
    void desktopWithoutQQSaysSo();

private:
    // A stored QQ sign-in; the sharing library answers with this open id and token.
    void storeQQSignIn(const QString &openId, const QString &accessToken);
    int count(const char *path) { return m_app.requestCount(QLatin1String(path)); }
    LaunchHarness m_app;
    std::shared_ptr<FakeShareSdk> m_share;
};

void E2ESignInQQTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
    AppConfig &config = AppConfig::instance();
    config.setValue(QStringLiteral("qq/appId"), QStringLiteral("1000000001"));
    config.setValue(QStringLiteral("qq/appKey"), kQQAppKey);
    config.setValue(QStringLiteral("weibo/appKey"), QStringLiteral("2000000002"));
    config.setValue(QStringLiteral("weibo/appSecret"), kWeiboSecret);
    config.setValue(QStringLiteral("weibo/redirect"),
                    QStringLiteral("https://api.clawplay.invalid/wawaServer/rest/user/weibo/auth"));
}

void E2ESignInQQTest::init()
{
    m_app.resetAll();
    m_share = std::make_shared<FakeShareSdk>();
    ShareInstance::shareInstance().setSdk(m_share);
    g_messages.clear();
}

void E2ESignInQQTest::cleanup()
{
    qInstallMessageHandler(nullptr);
    m_app.quit();
    ShareInstance::shareInstance().setSdk(nullptr);
}

void E2ESignInQQTest::storeQQSignIn(const QString &openId, const QString &accessToken)
{
    DataUtil::setAutoLoginType(QStringLiteral("2"));
    ShareSdk::User user;
    user.rawData = {{QStringLiteral("nickname"), QStringLiteral("企鹅玩家")},
                    {QStringLiteral("gender"), QStringLiteral("男")},
                    {QStringLiteral("figureurl_qq_1"), QStringLiteral("https://q.example/40")}};
    user.credentialRawData = {{QStringLiteral("openid"), openId},
                              {QStringLiteral("access_token"), accessToken}};
    m_share->setUserInfoAnswer(ShareSdk::QQ, ShareSdk::State::Success, user);
}

void E2ESignInQQTest::launchRegistersTheSharingLibrary()
{
    qInstallMessageHandler(recordMessage);
    m_app.launch();
    const auto &registered = m_share->registeredPlatforms();
    QCOMPARE(registered.size(), 3);

    const auto qq = m_share->registration(ShareSdk::QQ);
    QVERIFY(qq);
    QCOMPARE(qq->appId, QStringLiteral("1000000001"));
    QCOMPARE(qq->appKey, kQQAppKey);
    QCOMPARE(qq->authType, QStringLiteral("both"));

    const auto wechat = m_share->registration(ShareSdk::Wechat);
    QVERIFY(wechat);
    QCOMPARE(int(wechat->platform), 997);
    QCOMPARE(wechat->appId, QStringLiteral("wx0123456789abcdef"));
    QCOMPARE(wechat->appKey, kWeChatSecret);

    const auto weibo = m_share->registration(ShareSdk::SinaWeibo);
    QVERIFY(weibo);
    QCOMPARE(weibo->appId, QStringLiteral("2000000002"));
    QCOMPARE(weibo->appKey, kWeiboSecret);
    QCOMPARE(weibo->redirectUrl,
             QStringLiteral("https://api.clawplay.invalid/wawaServer/rest/user/weibo/auth"));
    QCOMPARE(weibo->authType, QStringLiteral("both"));

    // Let the launch chain run, then look for the secrets in what was written and reported.
    QTRY_VERIFY_WITH_TIMEOUT(launchChainDone(), 10000);
    QString written = g_messages.join(QLatin1Char('\n'));
    for (const auto &event : m_app.analytics().events()) {
        written += event.name + event.label.value_or(QString());
        written += QString::fromUtf8(QJsonDocument(event.parameters.value_or(QJsonObject())).toJson());
    }
    for (const QString &secret : {kQQAppKey, kWeiboSecret, kWeChatSecret})
        QVERIFY2(!written.contains(secret), qPrintable(secret));
}

void E2ESignInQQTest::automaticQQSignInUsesTheLibrarysUser()
{
    m_app.backend().setState({{QStringLiteral("qqTokens"),
                               QJsonObject{{QStringLiteral("qq-at-e2e"), QStringLiteral("QQOPENE2E")}}}});
    storeQQSignIn(QStringLiteral("QQOPENE2E"), QStringLiteral("qq-at-e2e"));
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>() || m_app.top<HomeCtrl>(), 10000);
    QCOMPARE(m_share->userInfoRequests(), QList<ShareSdk::Platform>{ShareSdk::QQ});
    QCOMPARE(DataUtil::autoLoginType(), QStringLiteral("2"));
    QVERIFY(!DataUtil::uuid().isEmpty());
    QVERIFY(LaunchHarness::alertTexts().isEmpty());

    // The check and the sign-in carry the library's open id and token; the profile goes in "userInfo".
    const QJsonArray checks = m_app.backend().requestsTo(QStringLiteral("/api/user/qqcheck"));
    QCOMPARE(checks.size(), 1);
    QCOMPARE(bodyOf(checks.first()).value(QStringLiteral("openid")).toString(), QStringLiteral("QQOPENE2E"));
    const QJsonArray logins = m_app.backend().requestsTo(QStringLiteral("/api/user/qqlogin"));
    QCOMPARE(logins.size(), 1);
    const QJsonObject login = bodyOf(logins.first());
    QCOMPARE(login.value(QStringLiteral("accessToken")).toString(), QStringLiteral("qq-at-e2e"));
    const QJsonObject info =
        QJsonDocument::fromJson(login.value(QStringLiteral("userInfo")).toString().toUtf8()).object();
    QCOMPARE(info.value(QStringLiteral("openid")).toString(), QStringLiteral("QQOPENE2E"));
    QCOMPARE(info.value(QStringLiteral("nickname")).toString(), QStringLiteral("企鹅玩家"));
    QCOMPARE(info.value(QStringLiteral("figureurlQq1")).toString(), QStringLiteral("https://q.example/40"));

    // The next launch signs in the same account again: the check now knows it.
    m_app.restart();
    QTRY_VERIFY_WITH_TIMEOUT(count("/api/user/qqlogin") == 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>() || m_app.top<HomeCtrl>(), 10000);
    const QJsonArray secondLogin = m_app.backend().requestsTo(QStringLiteral("/api/user/qqlogin"));
    QVERIFY(!bodyOf(secondLogin.last()).value(QStringLiteral("userId")).toString().isEmpty());
}

void E2ESignInQQTest::refusedQQCheckShowsTheReasonOnce()
{
    // The library hands over a token the back-end never issued: the check refuses it.
    storeQQSignIn(QStringLiteral("QQOPENE2E"), QStringLiteral("forged"));
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(count("/api/user/qqcheck") == 1, 10000);
    QTRY_VERIFY(!LaunchHarness::alertTexts().isEmpty());
    QTRY_VERIFY(m_app.top<SelectLoginCtrl>());
    // Give a second alert every chance to show up.
    QTest::qWait(300);
    QCOMPARE(LaunchHarness::alertTexts().filter(QStringLiteral("QQ授权无效")).size(), 1);
    QCOMPARE(count("/api/user/qqlogin"), 0);
    QCOMPARE(DataUtil::uuid(), QString());
}

void E2ESignInQQTest::desktopWithoutQQSaysSo()
{
    // The desktop's own sharing library: QQ is not there, so a stored QQ sign-in cannot run.
    ShareInstance::shareInstance().setSdk(nullptr);
    DataUtil::setAutoLoginType(QStringLiteral("2"));
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY(LaunchHarness::alertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("设备未安装QQ")));
    QTRY_VERIFY(m_app.top<SelectLoginCtrl>());
    QTest::qWait(300);
    QCOMPARE(LaunchHarness::alertTexts().filter(QStringLiteral("设备未安装QQ")).size(), 1);
    QCOMPARE(count("/api/user/qqcheck"), 0);
}

CLAWPLAY_LAUNCH_TEST_MAIN(E2ESignInQQTest)
#include "tst_e2e_signin_qq.moc"
