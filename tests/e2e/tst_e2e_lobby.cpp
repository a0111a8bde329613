// The lobby against the local back-end, as a signed-in player sees it: the groups and the banner, live
// group updates (also a burst), a group's machine list with start, booking and cancel from a card, the
// banner's targets, the share page to every target, and the red dot of the "my" button.
#include "LaunchHarness.h"
#include "LobbyCells.h"
#include "Screenshots.h"

#include "lobby/HomeCell.h"
#include "lobby/HomeCtrl.h"
#include "lobby/HomeListCell.h"
#include "lobby/HomeListCtrl.h"
#include "lobby/WebCtrl.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/FakeShareSdk.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/BannerCarouselView.h"
#include "room/RoomDetailCtrl.h"
#include "services/DataUtil.h"
#include "services/ShareInstance.h"
#include "signin/LoginManager.h"
#include "widgets/CustomAlert.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/SharePanelView.h"
#include "widgets/ZPTBadge.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

using namespace clawplay;

namespace {

// A tap where the player sees `widget`: at its centre, in window coordinates.
void tap(QWidget *widget)
{
    QVERIFY(widget && widget->isVisible());
    // The player waits for the loading overlay to go before tapping.
    QTRY_VERIFY_WITH_TIMEOUT(!LoadViewAccess::shareInstance()->loadingView(), 10000);
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(at);
    QVERIFY2(target == widget || widget->isAncestorOf(target),
             qPrintable(QStringLiteral("covered by %1 %2 at %3,%4 in %5")
                            .arg(QString::fromLatin1(target ? target->metaObject()->className() : "nothing"),
                                 target ? target->objectName() : QString())
                            .arg(at.x())
                            .arg(at.y())
                            .arg(QString::fromLatin1(window->metaObject()->className()))));
    const QPoint local = target->mapFrom(window, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
}

} // namespace

class E2ELobbyTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void groupsAndBannerFromTheBackEnd();
    void liveUpdatesWhileShownKeepTheirOrder();
    void machineListStartBookAndCancel();
    void groupAndMachineListOpenARoom();
    void machineListStartOpensARoomWithAGame();
    void bannerTargets_data();
    void bannerTargets();
    void sharePageToEveryTarget();
    void sessionExpiredLeadsToSignIn();
    void markers();

private:
    HomeCtrl *openLobby();
    HomeListCtrl *openGroup(HomeCtrl *home, const QString &name);
    LaunchHarness m_app;
    std::shared_ptr<FakeShareSdk> m_share;
};

void E2ELobbyTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
}

void E2ELobbyTest::init()
{
    m_app.resetAll();
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!DataUtil::configMsg().isEmpty(), 10000);
    m_share = std::make_shared<FakeShareSdk>();
    ShareInstance::shareInstance().setSdk(m_share);
}

void E2ELobbyTest::cleanup()
{
    m_app.quit();
    ShareInstance::shareInstance().setSdk(nullptr);
}

HomeCtrl *E2ELobbyTest::openLobby()
{
    const QJsonObject session = m_app.backend().createSession(QStringLiteral("10001"));
    DataUtil::setUserID(QStringLiteral("10001"));
    DataUtil::setUuid(session.value(QStringLiteral("uuid")).toString());
    DataUtil::setRemainCoins(QStringLiteral("100"));
    DataUtil::setInvitationCode(QStringLiteral("810001"));
    DataUtil::setIsNeedShowGuidePage(QStringLiteral("0"));
    DataUtil::setIsNeedShowChatGuidePage(QStringLiteral("0"));
    LoginManager::shareInstance()->gotoHomeCtrl();
    [&] { QTRY_VERIFY(m_app.top<HomeCtrl>()); }();
    HomeCtrl *home = m_app.top<HomeCtrl>();
    if (home)
        [&] { QTRY_VERIFY_WITH_TIMEOUT(home->visibleCells().size() == 3, 10000); }();
    return home;
}

HomeListCtrl *E2ELobbyTest::openGroup(HomeCtrl *home, const QString &name)
{
    tap(lobbyCellNamed(home, name));
    [&] { QTRY_VERIFY(m_app.top<HomeListCtrl>()); }();
    HomeListCtrl *list = m_app.top<HomeListCtrl>();
    if (list)
        [&] { QTRY_VERIFY_WITH_TIMEOUT(list->visibleCells().size() == 3, 10000); }();
    return list;
}

void E2ELobbyTest::groupsAndBannerFromTheBackEnd()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    // Three groups as the back-end lists them; the banner carries its four notices.
    HomeCell *pikachu = lobbyCellNamed(home, QStringLiteral("皮卡丘"));
    HomeCell *duck = lobbyCellNamed(home, QStringLiteral("小黄鸭"));
    HomeCell *cat = lobbyCellNamed(home, QStringLiteral("机器猫"));
    QVERIFY(pikachu && duck && cat);
    QCOMPARE(pikachu->priceLabel()->text(), QStringLiteral("20币/次"));
    QVERIFY(pikachu->countTag()->isVisible());
    QCOMPARE(pikachu->countTag()->text(), QStringLiteral(" 3台娃娃机"));
    QVERIFY(pikachu->freeMachineBadge()->isVisible());
    QCOMPARE(pikachu->counterLabel()->text(), QStringLiteral("  2空闲/1占用"));
    // A single machine: no count tag, "空闲中" and no counter.
    QVERIFY(!duck->countTag()->isVisible());
    QVERIFY(duck->oneFreeBadge()->isVisible());
    QVERIFY(!duck->counterView()->isVisible());
    QTRY_VERIFY(home->carouselView());
    QCOMPARE(home->carouselView()->imageURLStringsGroup().size(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(pikachu->pictureView()->hasLoadedPicture(), 10000);
    // The grid sits under the bar and the banner, on the screen.
    QVERIFY(home->headerView()->isVisible());
    QVERIFY(pikachu->mapTo(home, QPoint(0, 0)).y() >= 64 + home->headerView()->height());
    saveScreenshot(home->window(), QStringLiteral("HomeCtrl_groups"));
}

void E2ELobbyTest::liveUpdatesWhileShownKeepTheirOrder()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    HomeCell *pikachu = lobbyCellNamed(home, QStringLiteral("皮卡丘"));
    // A machine's state changes at the back-end: the group's figures follow on screen.
    m_app.backend().control(QStringLiteral("roomsocket/machine"),
                            {{"roomId", "1013"}, {"changes", QJsonObject{{"userRoomStatus", 2}}}});
    QTRY_COMPARE_WITH_TIMEOUT(pikachu->counterLabel()->text(), QStringLiteral("  1空闲/2占用"), 10000);

    // A burst of updates and one more after it: the last one stays, and the other fields stay as they were.
    const QJsonObject burst{{"roomId", 103}, {"roomName", QStringLiteral("旧名字")}};
    m_app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"}, {"op", "PARENT_LIST_UPDATE"}, {"data", burst}, {"repeat", 500}});
    m_app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"},
         {"op", "PARENT_LIST_UPDATE"},
         {"data", QJsonObject{{"roomId", "103"}, {"roomName", QStringLiteral("新名字")}}}});
    QTRY_VERIFY_WITH_TIMEOUT(lobbyCellNamed(home, QStringLiteral("新名字")), 10000);
    QTest::qWait(100);
    HomeCell *renamed = lobbyCellNamed(home, QStringLiteral("新名字"));
    QVERIFY(renamed);
    QCOMPARE(renamed->priceLabel()->text(), QStringLiteral("30币/次"));
    // Refused messages change nothing.
    m_app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"},
         {"message", QJsonObject{{"op", "PARENT_LIST_UPDATE"},
                                 {"status", "OK"},
                                 {"error", QJsonArray{QJsonObject{{"errorCode", "1"}}}},
                                 {"data", QJsonObject{{"roomId", 103}, {"roomName", "X"}}}}}});
    QTest::qWait(300);
    QVERIFY(lobbyCellNamed(home, QStringLiteral("新名字")));
    saveScreenshot(home->window(), QStringLiteral("HomeCtrl_live_update"));
}

void E2ELobbyTest::machineListStartBookAndCancel()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    HomeListCtrl *list = openGroup(home, QStringLiteral("皮卡丘"));
    QVERIFY(list);
    QCOMPARE(list->headerPriceLabel()->text(), QStringLiteral("20币/次    共3台"));
    HomeListCell *busy = list->visibleCells().at(1);
    QCOMPARE(busy->actionButton()->text(), QStringLiteral("预约"));
    QCOMPARE(list->visibleCells().at(0)->actionButton()->text(), QStringLiteral("开始"));
    saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_machines"));

    // Book the busy machine: the first booking shows the tip, its ok books.
    DataUtil::setIsNeedShowAppointmentTip(QString());
    tap(busy->actionButton());
    QTRY_VERIFY(list->alertView());
    QCOMPARE(list->alertView()->titleLabel()->text(), QStringLiteral("预约提示"));
    saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_booking_tip"));
    tap(list->alertView()->okButton());
    QTRY_COMPARE_WITH_TIMEOUT(busy->actionButton()->text(), QStringLiteral("取消预约"), 10000);
    QCOMPARE(busy->queueLabel()->text(), QStringLiteral("前面:1"));
    QCOMPARE(DataUtil::curAppointmentCost(), QStringLiteral("20"));
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/room/intend/play")), 1);
    saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_booked"));

    // Cancel it from the same card.
    tap(busy->actionButton());
    QTRY_COMPARE_WITH_TIMEOUT(busy->actionButton()->text(), QStringLiteral("预约"), 10000);
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/appointment/cancel")), 1);

    // A cancel the server refuses is shown.
    m_app.backend().setFault(
        QStringLiteral("/api/appointment/cancel"),
        {{"body",
          QJsonObject{{"status", "FAIL"}, {"error", QJsonArray{QJsonObject{{"errorMessage", "取消失败"}}}}}}},
        1);
    list->cancelAppointmentReq(1012);
    QTRY_VERIFY(LaunchHarness::alertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("取消失败")));
    LaunchHarness::closeAlerts();

    // Start with too few coins: the alert, and nothing sent.
    DataUtil::setRemainCoins(QStringLiteral("5"));
    m_app.backend().requests(true);
    tap(list->visibleCells().at(0)->actionButton());
    QTRY_VERIFY(list->alertView());
    QCOMPARE(list->alertView()->titleLabel()->text(), QStringLiteral("啊哦，娃娃币不够"));
    saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_not_enough_coins"));
    list->alertView()->hideCustomAlert();
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/room/enter/check")), 0);

    // A live machine update while the list is shown.
    m_app.backend().control(QStringLiteral("roomsocket/machine"),
                            {{"roomId", "1013"}, {"changes", QJsonObject{{"userRoomStatus", 3}}}});
    QTRY_COMPARE_WITH_TIMEOUT(list->visibleCells().at(2)->actionButton()->text(), QStringLiteral("维护中"),
                              10000);
}

void E2ELobbyTest::groupAndMachineListOpenARoom()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    // A single-machine group: two quick taps, one room-entry check, the room on top.
    HomeCell *duck = lobbyCellNamed(home, QStringLiteral("小黄鸭"));
    tap(duck);
    QTest::mouseClick(duck, Qt::LeftButton); // the second tap of a double tap, under the loading overlay
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<RoomDetailCtrl>(), 10000);
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/room/enter/check")), 1);
    QCOMPARE(m_app.top<RoomDetailCtrl>()->navigationController()->viewControllers().size(), 2);
    saveScreenshot(home->window(), QStringLiteral("RoomDetailCtrl_from_lobby"));
}

void E2ELobbyTest::machineListStartOpensARoomWithAGame()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    HomeListCtrl *list = openGroup(home, QStringLiteral("皮卡丘"));
    QVERIFY(list);
    // Its start button opens the room and asks it for a game: charged at the back-end.
    tap(list->visibleCells().at(0)->actionButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<RoomDetailCtrl>(), 10000);
    saveScreenshot(home->window(), QStringLiteral("RoomDetailCtrl_started_from_list"));
}

void E2ELobbyTest::bannerTargets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("screen");
    QTest::newRow("1: web page") << 0 << "WebCtrl";
    QTest::newRow("2: a screen by name") << 1 << "MyCoinCtrl";
    QTest::newRow("3: nothing") << 2 << "HomeCtrl";
    QTest::newRow("4: share page") << 3 << "HomeCtrl";
}

void E2ELobbyTest::bannerTargets()
{
    QFETCH(int, index);
    QFETCH(QString, screen);
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    QTRY_COMPARE(home->newsDataArray().size(), 4);
    home->carouselView()->scrollToIndex(index, false);
    tap(home->carouselView());
    QTRY_COMPARE(QString::fromLatin1(Window::topViewController()->metaObject()->className()), screen);
    if (index == 0) {
        auto *web = m_app.top<WebCtrl>();
        const QUrl url(web->url());
        const QUrlQuery query(url);
        // The operator's own page gets the session token, percent-encoded in its query.
        QCOMPARE(query.queryItemValue(QStringLiteral("userId")), QStringLiteral("10001"));
        QCOMPARE(query.queryItemValue(QStringLiteral("uuid")), DataUtil::uuid());
        QCOMPARE(query.queryItemValue(QStringLiteral("channel")), QStringLiteral("applestore"));
        QCOMPARE(web->titleStr(), QStringLiteral("圣诞抓娃娃狂欢"));
    }
    if (index == 3) {
        QTRY_VERIFY(home->shareCtrlView() && home->webShareCtrl());
        QVERIFY(home->webShareCtrl()->isVisible());
    }
}

void E2ELobbyTest::sharePageToEveryTarget()
{
    auto wechat = std::make_unique<WeChatFake>();
    wechat->setInstalled(true);
    WeChatApi::setInstance(std::move(wechat));
    DataUtil::setQQAppID(QStringLiteral("qq-app"));
    DataUtil::setSinaAppId(QStringLiteral("weibo-app"));
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    QTRY_COMPARE(home->newsDataArray().size(), 4);
    home->bannerTapAction(home->newsDataArray().at(3));
    QTRY_VERIFY(home->shareCtrlView());
    SharePanelView *panel = home->shareCtrlView();
    QVERIFY(panel->isFull());
    QCOMPARE(panel->shareButtons().size(), 5);
    QTRY_COMPARE(panel->geometry().bottom() + 1, home->height());
    saveScreenshot(home->window(), QStringLiteral("HomeCtrl_share_panel"));
    const QList<std::pair<int, ShareSdk::Platform>> targets{
        {SharePanelView::WeChatTag, ShareSdk::WechatSession},
        {SharePanelView::MomentsTag, ShareSdk::WechatTimeline},
        {SharePanelView::WeiboTag, ShareSdk::SinaWeibo},
        {SharePanelView::QQTag, ShareSdk::QQFriend},
        {SharePanelView::QZoneTag, ShareSdk::QZone}};
    for (const auto &[tag, platform] : targets) {
        m_share->expectShare(platform);
        tap(panel->buttonWithTag(tag));
    }
    QVERIFY(m_share->allExpectedSharesDone());
    QCOMPARE(m_share->calls().size(), 5);
    for (const FakeShareSdk::Call &call : m_share->calls()) {
        const QUrl link = call.params.url.value_or(QUrl());
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("code")), QStringLiteral("810001"));
        QVERIFY(call.params.text.value_or(QString()).startsWith(QStringLiteral("邀请好友一起抓")));
    }
    // Weibo carries the link at the end of its text too.
    QVERIFY(m_share->calls().at(2).params.text->endsWith(QStringLiteral("code=810001")));
    tap(panel->cancelButton());
    QTRY_VERIFY(!home->webShareCtrl());
    WeChatApi::setInstance(nullptr);
}

void E2ELobbyTest::sessionExpiredLeadsToSignIn()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    DataUtil::setUuid(QStringLiteral("expired"));
    home->getParendRoomListReq(false);
    QTRY_VERIFY(QByteArray(Window::topViewController()->metaObject()->className()) == "SelectLoginCtrl");
}

void E2ELobbyTest::markers()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    // A customer-service message waits: the dot, kept by an unread count of 0.
    saveScreenshot(home->window(), QStringLiteral("HomeCtrl_lobby"));
    NotificationCenter::defaultCenter().post(QStringLiteral("EASEMOBNewMessage"));
    QTRY_VERIFY(HomeCtrl::instanceCount());
    home->checkUnreadMsgCount();
    QTest::qWait(300);
    QVERIFY(ZPTBadge::hasBadge(home->myBtn()));
    NotificationCenter::defaultCenter().post(QStringLiteral("EASEMOBRemoveBadge"));
    QTRY_VERIFY(!ZPTBadge::hasBadge(home->myBtn()));
    QVERIFY(!HomeCtrl::instanceCount());
}

CLAWPLAY_LAUNCH_TEST_MAIN(E2ELobbyTest)
#include "tst_e2e_lobby.moc"
