// WeChat sign-in through the WeChat stand-in against the local back-end: the choice screen's button,
// WeChat's answer, the code exchange, one "user/wxlogin" however often the player taps, a cancelled
// authorisation, and the automatic WeChat sign-in of the next launch, good and refused.
#include "LaunchHarness.h"
#include "SignInFlow.h"

#include "lobby/HomeCtrl.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/ui/Animations.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/PlatformLoginManager.h"

#include <QJsonArray>
#include <QtTest>

using namespace clawplay;
using namespace signinflow;

class E2ESignInWeChatTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void tapBeforeLaunchChainRerunsIt();
    void repeatedTapsSignInOnce();
    void cancelledAuthorisationChangesNothing();
    void refusedAutomaticSignInReturnsToChoiceScreen();

private:
    // Installs the stand-in, launches and waits on the choice screen for the launch chain.
    void launchWithWeChat();
    int count(const char *path) { return m_app.requestCount(QLatin1String(path)); }
    LaunchHarness m_app;
    WeChatFake *m_wechat = nullptr;
};

void E2ESignInWeChatTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
}

void E2ESignInWeChatTest::init()
{
    m_app.resetAll();
    m_app.backend().setState({{QStringLiteral("wxCodes"),
                               QJsonObject{{QStringLiteral("code-1"), QStringLiteral("wx-open-e2e")}}}});
}

void E2ESignInWeChatTest::launchWithWeChat()
{
    WeChatApi::setInstance(std::make_unique<WeChatFake>());
    m_wechat = static_cast<WeChatFake *>(&WeChatApi::instance());
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(launchChainDone(), 10000);
}

void E2ESignInWeChatTest::tapBeforeLaunchChainRerunsIt()
{
    // The first launch finds no network: nothing of the launch chain was ever stored.
    m_app.backend().setFault(QStringLiteral("/gateway/rest/notice"), {{QStringLiteral("status"), 500}});
    WeChatApi::setInstance(std::make_unique<WeChatFake>());
    m_wechat = static_cast<WeChatFake *>(&WeChatApi::instance());
    m_app.launch();
    Animations::setEnabled(false);
    auto *select = m_app.top<SelectLoginCtrl>();
    QVERIFY(select);
    QTRY_VERIFY_WITH_TIMEOUT(count("/gateway/rest/notice") >= 1, 10000);
    QTest::qWait(500);
    LaunchHarness::closeAlerts();
    QVERIFY(DataUtil::maintaining().isEmpty());
    const int sent = count("/gateway/rest/notice");
    m_app.backend().clearFaults();

    // The tap sends the gateway request again instead of signing in; the chain then runs to its end.
    QTest::mouseClick(select->wxButton(), Qt::LeftButton);
    QTRY_COMPARE(count("/gateway/rest/notice"), sent + 1);
    QTRY_VERIFY_WITH_TIMEOUT(launchChainDone(), 10000);
    QCOMPARE(m_wechat->authRequests().size(), 0);
    QVERIFY(!m_app.eventNames().contains(QStringLiteral("微信登录|WX_LOGIN")));

    // Now the tap signs in.
    QTest::mouseClick(select->wxButton(), Qt::LeftButton);
    QCOMPARE(m_wechat->authRequests().size(), 1);
}

void E2ESignInWeChatTest::repeatedTapsSignInOnce()
{
    launchWithWeChat();
    auto *select = m_app.top<SelectLoginCtrl>();
    QVERIFY(select);
    QVERIFY(select->wxButton()->isVisible());
    QTest::mouseClick(select->wxButton(), Qt::LeftButton);
    QTest::mouseClick(select->wxButton(), Qt::LeftButton);
    QCOMPARE(m_wechat->authRequests().size(), 2);
    QVERIFY(m_app.eventNames().contains(QStringLiteral("微信登录|WX_LOGIN")));

    // WeChat comes back once with a code: the delegate trades it for tokens, then one sign-in goes out.
    m_wechat->answerAuth(WeChatAnswer::Success, QStringLiteral("code-1"));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>() || m_app.top<HomeCtrl>(), 10000);
    QCOMPARE(count("/sns/oauth2/access_token"), 1);
    QTest::qWait(200);
    QCOMPARE(count("/api/user/wxlogin"), 1);
    QCOMPARE(DataUtil::autoLoginType(), QStringLiteral("1"));
    QCOMPARE(DataUtil::wxOpenID(), QStringLiteral("wx-open-e2e"));

    // The next launch signs in with the stored tokens, without asking WeChat.
    m_app.restart();
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>() || m_app.top<HomeCtrl>(), 10000);
    QCOMPARE(count("/api/user/wxlogin"), 2);
    QCOMPARE(m_wechat->authRequests().size(), 2);
}

void E2ESignInWeChatTest::cancelledAuthorisationChangesNothing()
{
    DataUtil::setWxAccessToken(QStringLiteral("kept-token"));
    launchWithWeChat();
    auto *select = m_app.top<SelectLoginCtrl>();
    QVERIFY(select);
    QTest::mouseClick(select->wxButton(), Qt::LeftButton);
    m_wechat->answerAuth(WeChatAnswer::ErrUserCancel);
    QTRY_VERIFY(m_app.eventNames().contains(QStringLiteral("微信登录失败|WX_AUTHORIZE_CANCEL")));
    QTest::qWait(200);
    QCOMPARE(count("/sns/oauth2/access_token"), 0);
    QCOMPARE(count("/api/user/wxlogin"), 0);
    QCOMPARE(DataUtil::wxAccessToken(), QStringLiteral("kept-token"));
    QCOMPARE(m_app.top<SelectLoginCtrl>(), select);

    // A later authorisation still signs in (the wait for the tokens was kept, once).
    QTest::mouseClick(select->wxButton(), Qt::LeftButton);
    m_wechat->answerAuth(WeChatAnswer::Success, QStringLiteral("code-1"));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<InvigationCodeCtrl>() || m_app.top<HomeCtrl>(), 10000);
    QCOMPARE(count("/api/user/wxlogin"), 1);
}

void E2ESignInWeChatTest::refusedAutomaticSignInReturnsToChoiceScreen()
{
    // A stored WeChat sign-in whose tokens the back-end no longer honours, with an advert cached so that
    // the launch page comes first.
    DataUtil::setAutoLoginType(QStringLiteral("1"));
    DataUtil::setWxAccessToken(QStringLiteral("revoked"));
    DataUtil::setWxOpenID(QStringLiteral("wx-open-e2e"));
    DataUtil::setAdDic(QStringLiteral(R"({"adPic": ["LoginBg.svg"], "type": 1, "duration": 2})"));
    launchWithWeChat();
    QTRY_VERIFY_WITH_TIMEOUT(count("/api/user/wxlogin") == 1, 10000);
    // The reason is shown and the player is on the sign-in choice screen, not stranded on the launch page.
    QTRY_VERIFY(
        LaunchHarness::alertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("微信授权已失效")));
    QTRY_VERIFY(m_app.top<SelectLoginCtrl>());
    // The refusal's code asks WeChat for a new authorisation, once.
    QCOMPARE(m_wechat->authRequests().size(), 1);
}

CLAWPLAY_LAUNCH_TEST_MAIN(E2ESignInWeChatTest)
#include "tst_e2e_signin_wechat.moc"
