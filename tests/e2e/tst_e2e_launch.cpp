// A player's launches end to end, the app offscreen against the local back-end: the first launch through
// the phone form to the lobby, the automatic sign-in of the next launch, sign-out, WeChat through the
// stand-in, and the maintenance alert of the choice screen.
#include "LaunchHarness.h"

#include "Screenshots.h"
#include "app/AppDelegate.h"
#include "lobby/HomeCtrl.h"
#include "personal/PersonalContainerCtrl.h"
#include "personal/PersonalSetCtrl.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "signin/CustomTextFiled.h"
#include "signin/LoginCtrl.h"
#include "signin/SelectLoginCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace clawplay;

namespace {
const QString kLogin = QStringLiteral("/api/user/login");
const QString kWxLogin = QStringLiteral("/api/user/wxlogin");
const QString kLogout = QStringLiteral("/api/user/logout");
} // namespace

class TestE2eLaunch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void init() { m_harness.resetAll(); }
    void cleanup()
    {
        m_harness.quit();
        AppConfig::instance().setValue(QStringLiteral("wechat/enabled"), QStringLiteral("false"));
    }

    void firstLaunchNextLaunchAndSignOut()
    {
        // First launch: nothing stored, the choice screen; WeChat is not installed, so the phone form.
        m_harness.launch();
        QTRY_VERIFY(!DataUtil::configMsg().isEmpty());
        auto *choice = m_harness.top<SelectLoginCtrl>();
        QVERIFY(choice);
        QVERIFY(choice->normalButton() && choice->normalButton()->isVisible());
        QTest::mouseClick(choice->normalButton(), Qt::LeftButton);
        QTRY_VERIFY(m_harness.top<LoginCtrl>());
        auto *form = m_harness.top<LoginCtrl>();
        form->userField()->getTextFiledView()->setText(QStringLiteral("13800000001"));
        form->passwordField()->getTextFiledView()->setText(QStringLiteral("demo1234"));
        QTest::mouseClick(form->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        QTRY_VERIFY_WITH_TIMEOUT(!m_harness.top<HomeCtrl>()->visibleCells().isEmpty(), 10000);
        saveScreenshot(m_harness.delegate()->window(), QStringLiteral("HomeCtrl_root"));
        QCOMPARE(m_harness.requestCount(kLogin), 1);

        // Next launch: signed in again without a tap.
        m_harness.backend().requests(true);
        m_harness.restart();
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        QCOMPARE(m_harness.requestCount(kLogin), 1);

        // Sign-out from the settings page: the choice screen, nothing stored, the session ended.
        auto *page = qobject_cast<PersonalContainerCtrl *>(
            m_harness.top<HomeCtrl>()->gotoCtrByName(QStringLiteral("PersonalContainerCtrl")));
        QVERIFY(page);
        QTRY_VERIFY(m_harness.top<PersonalContainerCtrl>());
        PersonalSetCtrl *settings = page->setCtrl();
        QTRY_VERIFY(settings->logoutButton());
        QTest::mouseClick(settings->logoutButton(), Qt::LeftButton);
        QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
        QCOMPARE(m_harness.requestCount(kLogout), 1);
        QCOMPARE(DataUtil::uuid(), QString());
        QCOMPARE(DataUtil::userID(), QString());
        QCOMPARE(DataUtil::autoLoginMsg(), QString());
        QCOMPARE(DataUtil::autoLoginType(), QString());

        // And the launch after that waits on the choice screen.
        m_harness.backend().requests(true);
        m_harness.restart();
        QTRY_VERIFY(!DataUtil::configMsg().isEmpty());
        QTRY_COMPARE(m_harness.requestCount(QStringLiteral("/api/misc/global/config")), 1);
        QTest::qWait(200);
        QVERIFY(m_harness.top<SelectLoginCtrl>());
        QCOMPARE(m_harness.requestCount(kLogin), 0);
    }

    void weChatThroughTheStandIn()
    {
        auto dump = qScopeGuard([this] {
            if (!QTest::currentTestFailed())
                return;
            for (const QJsonValue &r : m_harness.backend().requests())
                qWarning() << r.toObject().value("path").toString() << r.toObject().value("query").toString();
            qWarning() << LaunchHarness::alertTexts() << m_harness.topScreen();
        });
        AppConfig::instance().setValue(QStringLiteral("wechat/enabled"), QStringLiteral("true"));
        AppConfig::instance().setValue(QStringLiteral("wechat/fakeCode"), QStringLiteral("e2e-code"));
        // A new WeChat player has no invitation yet: the operator lets everyone through here.
        m_harness.backend().setState(
            {{"wxCodes", QJsonObject{{"e2e-code", "oE2E-player"}}},
             {"globalConfig", QJsonObject{{"invitationInfo", QJsonObject{{"available", "FORCE_SKIP"}}}}}});
        m_harness.launch();
        QTRY_VERIFY(!DataUtil::configMsg().isEmpty());
        auto *choice = m_harness.top<SelectLoginCtrl>();
        QVERIFY(choice && choice->wxButton() && choice->wxButton()->isVisible());
        // Impatient taps still sign in once.
        QTest::mouseClick(choice->wxButton(), Qt::LeftButton);
        QTest::mouseClick(choice->wxButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_harness.top<HomeCtrl>(), 10000);
        QTest::qWait(300);
        QCOMPARE(m_harness.requestCount(kWxLogin), 1);
        QCOMPARE(DataUtil::autoLoginType(), QStringLiteral("1"));
        QCOMPARE(DataUtil::wxOpenID(), QStringLiteral("oE2E-player"));

        // The next launch signs in with the stored tokens, without asking WeChat again.
        m_harness.backend().requests(true);
        m_harness.restart();
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        QCOMPARE(m_harness.requestCount(kWxLogin), 1);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/sns/oauth2/access_token")), 0);
    }

    void maintenanceFlagReachesTheChoiceScreen()
    {
        AppConfig::instance().setValue(QStringLiteral("wechat/enabled"), QStringLiteral("true"));
        m_harness.backend().setState({{"maintaining", 1}});
        DataUtil::setNetVersionInfo(QStringLiteral("1.0.0"));
        DataUtil::setConfigMsg(QStringLiteral(R"({"invitationInfo":{"available":"SKIP_ABLE"}})"));
        m_harness.launch();
        QTRY_COMPARE(DataUtil::maintaining(), QStringLiteral("1"));
        LaunchHarness::closeAlerts();
        auto *choice = m_harness.top<SelectLoginCtrl>();
        QVERIFY(choice && choice->wxButton());
        QTest::mouseClick(choice->wxButton(), Qt::LeftButton);
        QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|服务器维护中!")));
        QCOMPARE(m_harness.requestCount(kWxLogin), 0);
    }

private:
    LaunchHarness m_harness;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eLaunch)
#include "tst_e2e_launch.moc"
