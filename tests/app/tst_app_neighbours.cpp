// The least of the lobby, wallet and personal centre that the launch and sign-in rely on: the lobby root
// (socket, advert request, opening screens by name), the web page screen's back action, the recharge
// screen's balance refresh, the customer-service account and the sign-out's failure path.
#include "LaunchHarness.h"
#include "ReplyWatch.h"
#include "Screenshots.h"

#include "app/AppDelegate.h"
#include "lobby/GetAdStatus.h"
#include "lobby/HomeCtrl.h"
#include "lobby/WebCtrl.h"
#include "personal/MyInvigationCodeCtrl.h"
#include "personal/PersonalContainerCtrl.h"
#include "personal/PersonalSetCtrl.h"
#include "personal/SCLoginManager.h"
#include "platform/core/AppConfig.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/TwoColourLabel.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "signin/LoginManager.h"
#include "signin/SelectLoginCtrl.h"
#include "wallet/MyCoinCtrl.h"
#include "widgets/ScreenRotationViewController.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace clawplay;

// Each test gets a freshly reset and launched application, while one back-end process serves the
// whole class. A test arranges the back-end's state or faults first, then drives the screens, and
// waits with the QTRY macros because replies arrive through the event loop.
class TestAppNeighbours : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void init()
    {
        m_harness.resetAll();
        m_harness.launch();
        // The configuration may arrive after launch() returns. Waiting for it here keeps a late
        // reply from overwriting what a test sets up, such as the configuration given in
        // customerServiceAccount().
        QTRY_VERIFY(!DataUtil::configMsg().isEmpty());
    }
    // Qt Test calls this after a failed test too, so the next launch() does not meet an
    // application that is still running.
    void cleanup() { m_harness.quit(); }

    void lobbyFetchesTheAdvertForTheNextLaunch()
    {
        // Has to be in place before the lobby opens, because opening it is what sends the advert
        // request.
        m_harness.backend().setState({{"ad", QJsonObject{{"adPic", QJsonArray{"ad.png"}},
                                                         {"duration", 3},
                                                         {"type", 2},
                                                         {"iosDetails", "MyCoinCtrl"}}}});
        LoginManager::shareInstance()->gotoHomeCtrl();
        QTRY_VERIFY(!DataUtil::adDic().isEmpty());
        // The advert is cached as JSON text, so it is parsed and one field compared; comparing the
        // text would depend on key order and spacing.
        QCOMPARE(QJsonDocument::fromJson(DataUtil::adDic().toUtf8()).object().value("iosDetails").toString(),
                 QStringLiteral("MyCoinCtrl"));
        // No advert any more: the cached one is dropped.
        m_harness.backend().setState({{"ad", QJsonValue::Null}});
        GetAdStatus::getSplashADReq();
        QTRY_COMPARE(DataUtil::adDic(), QString());
        // A failed request changes nothing.
        DataUtil::setAdDic(QStringLiteral(R"({"type":1})"));
        m_harness.backend().setFault(QStringLiteral("/api/misc/home/ad/get"), {{"status", 500}});
        // Created before the request so that the reply cannot be missed. The check that follows
        // expects no change and would pass at once, before the failure had even arrived, if the
        // test did not wait for the reply.
        ReplyWatch failed(MyDataService::shareInstance(), QStringLiteral("/api/misc/home/ad/get"));
        GetAdStatus::getSplashADReq();
        QVERIFY(failed.waitFor(1));
        QCOMPARE(DataUtil::adDic(), QStringLiteral(R"({"type":1})"));
    }

    void lobbyOpensScreensByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::newRow("recharge") << "MyCoinCtrl"
                                  << "MyCoinCtrl";
        QTest::newRow("own invitation code") << "MyInvigationCodeCtrl"
                                             << "MyInvigationCodeCtrl";
        // An empty class name means that the lobby itself must stay on top. This row names a
        // screen that does exist, so it shows that existence alone is not enough to be opened by
        // name; the next row covers a name that does not exist.
        QTest::newRow("not on the list") << "SelectLoginCtrl"
                                         << "";
        QTest::newRow("unknown") << "NoSuchCtrl"
                                 << "";
        QTest::newRow("recharge rules") << "PayRuleCtrl"
                                        << "PayRuleCtrl";
    }
    void lobbyOpensScreensByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        LoginManager::shareInstance()->gotoHomeCtrl2SecondCtrl(name);
        QTRY_VERIFY(Window::topViewController());
        ViewController *top = Window::topViewController();
        if (className.isEmpty()) {
            QVERIFY(qobject_cast<HomeCtrl *>(top));
            return;
        }
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), className);
        // The lobby must be at the bottom of the same stack, so that going back from the opened
        // screen leads there.
        QVERIFY(qobject_cast<HomeCtrl *>(top->navigationController()->viewControllers().first()));
    }

    void webPageBackAction_data()
    {
        QTest::addColumn<bool>("presented");
        QTest::newRow("pushed") << false;
        QTest::newRow("presented") << true;
    }
    void webPageBackAction()
    {
        QFETCH(bool, presented);
        ViewController *choice = m_harness.topScreen();
        auto *web = new WebCtrl;
        web->setTitleStr(QStringLiteral("用户条款"));
        web->setUrl(QStringLiteral("https://web.invalid/activity/wawa_userAgreement.html"));
        // Goes with the way the page is shown below: true when presented, false when pushed.
        // backAction() has to undo the matching step, and either way the choice screen must be on
        // top again.
        web->setIsVrJump(presented);
        if (presented) {
            // A presented page gets a navigation stack of its own, whereas a pushed one joins the
            // stack of the choice screen.
            auto *stack = new ScreenRotationViewController(web);
            stack->setNavigationBarHidden(true);
            choice->presentViewController(stack, false);
        } else {
            choice->navigationController()->pushViewController(web, false);
        }
        QTRY_COMPARE(m_harness.topScreen(), web);
        QVERIFY(web->webview());
        QCOMPARE(web->url(), QStringLiteral("https://web.invalid/activity/wawa_userAgreement.html"));
        web->backAction();
        QTRY_COMPARE(m_harness.topScreen(), choice);
    }

    void choiceScreenAfterASessionEndsLeadsToTheAgreementAndBack()
    {
        // What a screen does on "01-006-002": the choice screen over it.
        Animations::setEnabled(false);
        ViewController *screen = m_harness.topScreen();
        QVERIFY(screen);
        RavaveTools::goToSelectLoginCtrl(screen, QStringLiteral("登录已失效"), false);
        auto *choice = m_harness.top<SelectLoginCtrl>();
        // The screen underneath can be a SelectLoginCtrl as well, so finding the type on top
        // proves nothing by itself; the pointers must differ to show that a new one was opened.
        QVERIFY(choice && choice != screen);
        Animations::setEnabled(false); // the choice screen turns them on when it loads
        // The tap goes to a window position, so the screen has to be drawn in its place before the
        // label's rectangle means anything.
        QTRY_VERIFY(LaunchHarness::shownOnWindow(choice));

        // The agreement line opens the agreement page, drawn with a bar whose back arrow returns.
        QVERIFY(LaunchHarness::tapAt(LaunchHarness::rectInWindow(choice->ruleLabel()).center()));
        QTRY_VERIFY(m_harness.top<WebCtrl>());
        auto *nav =
            qobject_cast<ScreenRotationViewController *>(m_harness.top<WebCtrl>()->navigationController());
        QVERIFY(nav);
        QTRY_VERIFY(nav->navBarView() && LaunchHarness::shownOnWindow(nav->navBarView()));
        saveScreenshot(m_harness.delegate()->window(),
                       QStringLiteral("WebCtrl_userAgreementAfterSessionEnd"));
        // A fixed window point expected to lie on the back arrow. Changing the bar's layout or
        // height means adjusting it.
        QVERIFY(LaunchHarness::tapAt(QPoint(23, 41)));
        // Compares pointers: the same choice screen must come back, not a new one of the same
        // type.
        QTRY_COMPARE(m_harness.top<SelectLoginCtrl>(), choice);
        QTRY_VERIFY(LaunchHarness::shownOnWindow(choice));
    }

    void rechargeScreenReadsTheBalanceOnNotice()
    {
        // The session is created on the back-end and stored locally before the screen is pushed,
        // since the screen asks for the balance as soon as it is shown.
        const QJsonObject session = m_harness.backend().createSession(QStringLiteral("10001"));
        DataUtil::setUserID(QStringLiteral("10001"));
        DataUtil::setUuid(session.value("uuid").toString());
        // Differs from the back-end's 100 so that the label tells where its figure comes from: "12
        // 币" is the stored balance, "100 币" the one that was fetched. QTRY_COMPARE checks once
        // before it runs the event loop, so the stored figure can be seen before the reply
        // replaces it.
        DataUtil::setRemainCoins(QStringLiteral("12"));
        auto *recharge = new MyCoinCtrl;
        m_harness.topScreen()->navigationController()->pushViewController(recharge, false);
        QTRY_COMPARE(recharge->balanceLabel()->text(), QStringLiteral("12 币"));
        // Coming on screen reads the balance once; the notice reads it again.
        QTRY_COMPARE(recharge->balanceLabel()->text(), QStringLiteral("100 币"));
        // The first balance request has been answered by now, as the label shows 100. Its record
        // is taken out here so that the count of 1 below stands for the notice alone.
        m_harness.backend().requests(true);
        NotificationCenter::defaultCenter().post(MyCoinCtrl::UpdateFinanceNoty);
        QTRY_COMPARE(m_harness.requestCount(QStringLiteral("/api/wallet/coin/get")), 1);
    }

    void customerServiceAccount_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("appKey");
        QTest::addColumn<QString>("tenantId");
        QTest::newRow("not configured: the settings") << QJsonObject() << "test#clawplay"
                                                      << "20000";
        // The tenant is a JSON number here and text in the next row; both must come out as text,
        // 321 as "321".
        QTest::newRow("configured") << QJsonObject{{"otherInfo",
                                                    QJsonObject{{"hxAppKey", "cfg#key"}, {"hxTenatId", 321}}}}
                                    << "cfg#key"
                                    << "321";
        // Only the tenant is configured, so the key falls back to the settings: each of the two
        // values is resolved on its own.
        QTest::newRow("tenant as text")
            << QJsonObject{{"otherInfo", QJsonObject{{"hxTenatId", "654"}}}} << "test#clawplay"
            << "654";
    }
    void customerServiceAccount()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, appKey);
        QFETCH(QString, tenantId);
        // Stored values outlast a row, so they are cleared to keep an earlier row's account from
        // answering for this one.
        DataUtil::storeObjectWithKey(QStringLiteral("KF_appkey"), QString());
        DataUtil::storeObjectWithKey(QStringLiteral("KF_tenantId"), QString());
        ConfigModel::shareInstance()->initWithData(config);
        // These reads come before the second configuration because a getter that stored the
        // default it returned would be caught by the checks further down.
        QCOMPARE(SCLoginManager::shareLoginManager()->appkey(), appKey);
        QCOMPARE(SCLoginManager::shareLoginManager()->tenantId(), tenantId);
        // A configured value is kept; the installation's default is not, so a later configuration wins.
        const QJsonObject other = config.value(QStringLiteral("otherInfo")).toObject();
        ConfigModel::shareInstance()->initWithData(
            QJsonObject{{"otherInfo", QJsonObject{{"hxAppKey", "later#key"}, {"hxTenatId", 999}}}});
        // Decided per value. In the row "tenant as text" the key had come from the settings and
        // becomes "later#key", while the tenant was configured and stays "654" instead of 999.
        QCOMPARE(SCLoginManager::shareLoginManager()->appkey(),
                 other.contains(QStringLiteral("hxAppKey")) ? appKey : QStringLiteral("later#key"));
        QCOMPARE(SCLoginManager::shareLoginManager()->tenantId(),
                 other.contains(QStringLiteral("hxTenatId")) ? tenantId : QStringLiteral("999"));
    }

    void signOutRefusedKeepsEverything()
    {
        // A session the lobby's own requests take (a lapsed one would send the player to the choice screen
        // by itself, whatever the sign-out does); only the sign-out is refused.
        DataUtil::setUserID(QStringLiteral("10001"));
        DataUtil::setUuid(
            m_harness.backend().createSession(QStringLiteral("10001")).value("uuid").toString());
        // The refusal is in the reply's body, as a FAIL status with an error entry, so it takes
        // the path of an answered request rather than that of a failed transfer like the 500 in
        // the advert test.
        m_harness.backend().setFault(
            QStringLiteral("/api/user/logout"),
            {{"body", QJsonObject{{"status", "FAIL"},
                                  {"error", QJsonArray{QJsonObject{{"errorCode", "01-009-001"},
                                                                   {"errorMessage", "退出失败"}}}}}}});
        // Filled in so that there is something for the sign-out to clear; without a value here the
        // last check would pass whatever happened.
        DataUtil::setAutoLoginType(QStringLiteral("0"));
        DataUtil::setAutoLoginMsg(QStringLiteral(R"({"loginName":"demo01"})"));
        LoginManager::shareInstance()->gotoHomeCtrl2SecondCtrl(QStringLiteral("PersonalContainerCtrl"));
        QTRY_VERIFY(m_harness.top<PersonalContainerCtrl>());
        PersonalSetCtrl *settings = m_harness.top<PersonalContainerCtrl>()->setCtrl();
        // The button may not exist until the settings view has loaded, so it is waited for before
        // the click.
        QTRY_VERIFY(settings->logoutButton());
        QTest::mouseClick(settings->logoutButton(), Qt::LeftButton);
        QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
        // Shows that the choice screen was reached after really asking the server, and that the
        // refusal was not answered with a second attempt.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/user/logout")), 1);
        QVERIFY(LaunchHarness::alertTexts().isEmpty()); // the server's message is not shown
        // A refused sign-out still signs out here: no half-signed-out player.
        QCOMPARE(DataUtil::uuid(), QString());
        QCOMPARE(DataUtil::autoLoginType(), QString());
    }

private:
    // Lives as long as the test object: the back-end is started once in initTestCase(), the
    // application anew in each init().
    LaunchHarness m_harness;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestAppNeighbours)
#include "tst_app_neighbours.moc"
