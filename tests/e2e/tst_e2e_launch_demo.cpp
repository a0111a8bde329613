// `make run`: the demo seed and the demo's client settings end on the sign-in choice screen, where the
// WeChat stand-in signs in the demo player (again after a fresh install, with the same code); the recharge
// screen offers WeChat Pay, which pays, and its banner opens the operator's own page.
#include "LaunchHarness.h"
#include "StoreTestAccess.h"
#include "WalletFlow.h"

#include "app/AppDelegate.h"
#include "lobby/HomeCtrl.h"
#include "lobby/WebCtrl.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/web/WebView.h"
#include "services/DataUtil.h"
#include "signin/SelectLoginCtrl.h"
#include "wallet/MyCoinCtrl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace clawplay;

class TestE2eLaunchDemo : public QObject
{
    Q_OBJECT
private:
    // From the choice screen through WeChat to the lobby; the signed-in user id.
    QString signInWithWeChat()
    {
        if (!QTest::qWaitFor([this] { return m_harness.top<SelectLoginCtrl>() != nullptr; }, 10000))
            return {};
        auto *choice = m_harness.top<SelectLoginCtrl>();
        // The stand-in is installed: WeChat is the way in, as on a phone with WeChat.
        if (!choice->wxButton() || !LaunchHarness::shownOnWindow(choice->wxButton()) ||
            choice->normalButton())
            return {};
        if (!QTest::qWaitFor([] { return !DataUtil::configMsg().isEmpty(); }, 10000))
            return {};
        LaunchHarness::tapAt(LaunchHarness::rectInWindow(choice->wxButton()).center());
        if (!QTest::qWaitFor([this] { return m_harness.top<HomeCtrl>() != nullptr; }, 10000))
            return {};
        return DataUtil::userID();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void cleanupTestCase() { m_harness.quit(); }

    void weChatSignsInTheDemoPlayer()
    {
        m_harness.resetAll();
        m_harness.launch();
        QCOMPARE(signInWithWeChat(), QStringLiteral("10001"));
        QVERIFY(LaunchHarness::alertTexts().isEmpty());
        // The demo's configuration unwrapped with the demo's public key.
        QCOMPARE(DataUtil::wxAppId(), QStringLiteral("wx0123456789abcdef"));

        // A fresh install against the same operator: the same code signs the same player in again.
        m_harness.quit();
        QFile::remove(QString::fromLocal8Bit(qgetenv("CLAWPLAY_SETTINGS_FILE")));
        QDir(QString::fromLocal8Bit(qgetenv("CLAWPLAY_SECURE_DIR"))).removeRecursively();
        DataUtilTestAccess::reload();
        WeChatApi::setInstance(nullptr);
        m_harness.launch();
        QCOMPARE(signInWithWeChat(), QStringLiteral("10001"));
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/user/wxlogin")), 2);
    }

    void rechargeOffersWeChatPayAndTheBannerOpensItsPage()
    {
        m_harness.resetAll();
        m_harness.launch();
        QCOMPARE(signInWithWeChat(), QStringLiteral("10001"));
        // run-demo starts the client in the repository, where the demo's certificate authority is found.
        AppConfig::instance().setValue(QStringLiteral("tls/caFile"), QStringLiteral(CLAWPLAY_TEST_CA_FILE));
        walletflow::push(m_harness, new MyCoinCtrl);
        auto *coins = m_harness.top<MyCoinCtrl>();
        QVERIFY(coins);
        QPushButton *wxPay = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((wxPay = coins->findChild<QPushButton *>(QStringLiteral("wxPayButton"))) &&
                                     walletflow::reaches(wxPay),
                                 10000);
        const int before = walletflow::backendCoins(m_harness);
        QVERIFY(walletflow::tap(wxPay));
        QTRY_VERIFY_WITH_TIMEOUT(walletflow::backendCoins(m_harness) > before, 10000);
        LaunchHarness::closeAlerts();

        QWidget *banner = nullptr;
        QTRY_VERIFY((banner = coins->findChild<QWidget *>(QStringLiteral("rechargeBanner"))) &&
                    walletflow::reaches(banner));
        QVERIFY(walletflow::tap(banner));
        QTRY_VERIFY(m_harness.top<WebCtrl>());
        auto *web = m_harness.top<WebCtrl>();
        QTRY_VERIFY(web->webview());
        QTRY_COMPARE_WITH_TIMEOUT(web->webview()->title(), QStringLiteral("充值送好礼"), 20000);
    }

private:
    LaunchHarness m_harness{QStringLiteral(CLAWPLAY_DEMO_SEED), QStringLiteral(CLAWPLAY_DEMO_CLIENT_INI)};
};

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    LaunchHarness::prepareEnvironment(home.path());
    // The banner's page opens in the web engine: no GPU here, possibly root, possibly little shared memory.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --no-sandbox");
    WebView::prepareEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ClawPlayTest"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestE2eLaunchDemo tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_e2e_launch_demo.moc"
