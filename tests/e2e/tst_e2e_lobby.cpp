// The lobby against the local back-end, as a signed-in player sees it: the groups and the banner, live
// group updates (also a burst), a group's machine list with start, booking and cancel from a card, the
// coin check and booking failures, the banner's targets and the addresses of its web pages (the session
// token only for the operator's pages), screens opened by name, the share page to every target, the
// advert kept for the next launch, and the red dot of the "my" button and what it hands to the personal
// page.
#include "LaunchHarness.h"
#include "LobbyCells.h"
#include "Screenshots.h"

#include "lobby/HomeCell.h"
#include "lobby/HomeCtrl.h"
#include "lobby/HomeListCell.h"
#include "lobby/HomeListCtrl.h"
#include "lobby/WebCtrl.h"
#include "personal/MyCtrl.h"
#include "platform/core/AppConfig.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/FakeShareSdk.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/ui/Animations.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/BannerCarouselView.h"
#include "platform/web/WebView.h"
#include "room/RoomDetailCtrl.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "signin/LoginManager.h"
#include "widgets/CustomAlert.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/SharePanelView.h"
#include "widgets/ZPTBadge.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

using namespace clawplay;

namespace {

// A tap where the player sees `widget`: at its centre, in window coordinates.
void tap(QWidget *widget)
{
    // The null test comes first because the lines below dereference the widget. A failed check
    // here returns from tap() alone: QtTest marks the test as failed, and the caller runs on to
    // its next own check.
    QVERIFY(widget && widget->isVisible());
    // The player waits for the loading overlay to go before tapping.
    QTRY_VERIFY_WITH_TIMEOUT(!LoadViewAccess::shareInstance()->loadingView(), 10000);
    // childAt() gives the deepest visible child under the point, which is often a label inside a
    // cell rather than the cell itself. So the widget or one of its descendants is accepted.
    // Anything else lies over the widget, and the failure message names its class, object name and
    // position.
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
    // The click goes to the child found under the point, where a real tap would land, so its
    // position has to be converted from window to that child's own coordinates.
    const QPoint local = target->mapFrom(window, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
}

// Counts the client's answered requests to one API path: a check that nothing happened waits for the
// answer that would have made it happen.
class Replies final
{
public:
    // Counting starts at construction, so create the object before the step that sends the
    // request. The signal belongs to the shared network manager and is emitted for each finished
    // reply, including one that ended in an error, so a failed request counts as well.
    explicit Replies(const QString &path)
    {
        QObject::connect(MyDataService::shareInstance(), &QNetworkAccessManager::finished, &m_context,
                         [this, path](QNetworkReply *reply) {
                             // QUrl::path() leaves out the query, and matching the end lets
                             // callers pass the path without its "/api/" prefix, as in
                             // "misc/home/ad/get".
                             if (reply->url().path().endsWith(path))
                                 ++m_count;
                         });
    }
    int count() const { return m_count; }

private:
    // Context of the connection: when this object goes, Qt drops the connection, so the lambda
    // cannot run with a dangling `this` once the test function has returned.
    QObject m_context;
    int m_count = 0;
};

// The notices of the back-end with notice `index` changed by `changes`.
QJsonArray noticesWith(BackendProcess &backend, int index, const QJsonObject &changes)
{
    // Works on a copy of the back-end's list and sends nothing; the caller has to pass the result
    // to setState() under "notices". The index counts from 0 and must lie inside the list, because
    // replace() needs an existing element.
    QJsonArray notices = backend.state().value(QStringLiteral("notices")).toArray();
    QJsonObject notice = notices.at(index).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        notice.insert(it.key(), it.value());
    // at() returned a copy of the notice, so the changed object must be written back into the
    // array. Fields not named in `changes` keep their values.
    notices.replace(index, notice);
    return notices;
}

} // namespace

// The back-end is started once, while init() and cleanup() surround each test function and each of
// its data rows. A test usually prepares the back-end's state first, then calls openLobby(),
// because the lobby loads its groups, notices and advert when it opens. Values that openLobby()
// writes itself, such as the balance and the user id, have to be changed after it. Most checks
// poll with QTRY macros, as answers and socket messages arrive through the event loop.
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
    void coinCheckUsesTheMachinePrice_data();
    void coinCheckUsesTheMachinePrice();
    void doubleTapOnAGroupOfSeveralMachines();
    void bookingFailures_data();
    void bookingFailures();
    void bannerTargets_data();
    void bannerTargets();
    void webPageAddress_data();
    void webPageAddress();
    void screensByName_data();
    void screensByName();
    void sharePageToEveryTarget();
    void advertKeptForTheNextLaunch_data();
    void advertKeptForTheNextLaunch();
    void sessionExpiredLeadsToSignIn();
    void markers();
    void myButtonHandsItsUnreadMarkToThePersonalPage();

private:
    HomeCtrl *openLobby();
    HomeListCtrl *openGroup(HomeCtrl *home, const QString &name);
    void setMachine(int roomId, const QJsonObject &changes);
    LaunchHarness m_app;
    // Shared with ShareInstance, so a test can set expectations and read the recorded calls on the
    // same object the app shares through.
    std::shared_ptr<FakeShareSdk> m_share;
    QString m_https; // the operator's web pages
};

// Runs before the data functions, so webPageAddress_data() can already ask the running back-end
// for its address.
void E2ELobbyTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
    m_https = m_app.backend().control(QStringLiteral("web")).value("data")["https"].toString();
    QVERIFY(m_https.startsWith(QLatin1String("https://127.0.0.1:")));
}

// Gives each test a reset app that has finished its launch. The wait for the configuration message
// makes sure the launch's answer is stored before a test begins, so it cannot arrive in the middle
// of one.
void E2ELobbyTest::init()
{
    m_app.resetAll();
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!DataUtil::configMsg().isEmpty(), 10000);
    // The operator's pages are served with a certificate of the test authority, on their own port.
    AppConfig::instance().setValue(QStringLiteral("tls/caFile"), QStringLiteral(CLAWPLAY_TEST_CA_FILE));
    AppConfig::instance().setValue(QStringLiteral("operatorHosts"), QUrl(m_https).authority());
    m_share = std::make_shared<FakeShareSdk>();
    ShareInstance::shareInstance().setSdk(m_share);
}

void E2ELobbyTest::cleanup()
{
    m_app.quit();
    ShareInstance::shareInstance().setSdk(nullptr);
}

// Reaches the lobby without the sign-in screens: it creates a session for player 10001 at the
// back-end, stores the values the app reads for a signed-in player, and lets LoginManager switch
// screens. It returns null if the lobby does not appear, so callers check the result. If the lobby
// appears without its three groups, the test is already marked as failed but the pointer is still
// returned.
HomeCtrl *E2ELobbyTest::openLobby()
{
    const QJsonObject session = m_app.backend().createSession(QStringLiteral("10001"));
    DataUtil::setUserID(QStringLiteral("10001"));
    DataUtil::setUuid(session.value(QStringLiteral("uuid")).toString());
    // Enough for the machines at 20 and 30 coins, so the coin alert stays away unless a test
    // lowers the balance. That has to happen after openLobby(), or this line overwrites it.
    DataUtil::setRemainCoins(QStringLiteral("100"));
    // sharePageToEveryTarget() looks for this code in the shared links.
    DataUtil::setInvitationCode(QStringLiteral("810001"));
    // Guide pages are switched off here and on the next line, since a page lying over the lobby
    // would make tap() fail.
    DataUtil::setIsNeedShowGuidePage(QStringLiteral("0"));
    DataUtil::setIsNeedShowChatGuidePage(QStringLiteral("0"));
    LoginManager::shareInstance()->gotoHomeCtrl();
    // The QTRY macros contain a plain `return;`, which does not compile in a function that returns
    // a pointer, so they sit in a lambda called on the spot. A failure leaves the lambda only,
    // which is why the null check on `home` follows.
    [&] { QTRY_VERIFY(m_app.top<HomeCtrl>()); }();
    HomeCtrl *home = m_app.top<HomeCtrl>();
    if (home)
        [&] { QTRY_VERIFY_WITH_TIMEOUT(home->visibleCells().size() == 3, 10000); }();
    return home;
}

// Changes one machine in the back-end's stored list by reading the whole list, editing the copy
// and sending it all back. Call it before openLobby() so that the screens load the new values. An
// id that is not in the list leaves the machines as they were.
void E2ELobbyTest::setMachine(int roomId, const QJsonObject &changes)
{
    QJsonArray rooms = m_app.backend().state().value(QStringLiteral("rooms")).toArray();
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        QJsonObject room = rooms.at(i).toObject();
        // toInt() gives 0 for a JSON value that is not a number, so this matches numeric room ids
        // only, not ids written as text.
        if (room.value(QStringLiteral("roomId")).toInt() != roomId)
            continue;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            room.insert(it.key(), it.value());
        rooms.replace(i, room);
    }
    m_app.backend().setState({{QStringLiteral("rooms"), rooms}});
}

// Opens a group from the lobby by tapping its cell. It waits for exactly three cells, so it suits
// a group of three machines such as "皮卡丘" and no other size. As in openLobby(), the waits sit in
// lambdas and the result may be null.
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
    // The two figures add up to the three machines of the count tag: two free and one in use. The
    // leading spaces are part of the label's text, so the comparison needs them.
    QCOMPARE(pikachu->counterLabel()->text(), QStringLiteral("  2空闲/1占用"));
    // A single machine: no count tag, "空闲中" and no counter.
    QVERIFY(!duck->countTag()->isVisible());
    QVERIFY(duck->oneFreeBadge()->isVisible());
    QVERIFY(!duck->counterView()->isVisible());
    QTRY_VERIFY(home->carouselView());
    QCOMPARE(home->carouselView()->imageURLStringsGroup().size(), 4);
    // Pictures load after the cell is shown, hence the wait; the cell's texts are there as soon as
    // openLobby() returns.
    QTRY_VERIFY_WITH_TIMEOUT(pikachu->pictureView()->hasLoadedPicture(), 10000);
    // The grid sits under the bar and the banner, on the screen.
    QVERIFY(home->headerView()->isVisible());
    // mapTo() turns the cell's top left corner into the lobby's coordinates, so the check holds
    // whatever containers lie between the cell and the screen.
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
    // Machine 1013 was one of the two free ones. With status 2 it counts as in use, so "2空闲/1占用"
    // becomes "1空闲/2占用". The test keeps using the cell it found before the change, so the update
    // has to reach that same cell.
    QTRY_COMPARE_WITH_TIMEOUT(pikachu->counterLabel()->text(), QStringLiteral("  1空闲/2占用"), 10000);

    // A burst of updates and one more after it: the last one stays, and the other fields stay as they were.
    const QJsonObject burst{{"roomId", 103}, {"roomName", QStringLiteral("旧名字")}};
    // 500 copies of the old name go out before the single new one. If updates were applied out of
    // order, or a queued one after the last, the old name would win. The burst gives the room id
    // as the number 103 and the final message as the text "103", and both must find the same
    // group.
    m_app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"}, {"op", "PARENT_LIST_UPDATE"}, {"data", burst}, {"repeat", 500}});
    m_app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"},
         {"op", "PARENT_LIST_UPDATE"},
         {"data", QJsonObject{{"roomId", "103"}, {"roomName", QStringLiteral("新名字")}}}});
    QTRY_VERIFY_WITH_TIMEOUT(lobbyCellNamed(home, QStringLiteral("新名字")), 10000);
    // Looked up again by its new name, since the wait above only proved that such a cell exists.
    HomeCell *renamed = lobbyCellNamed(home, QStringLiteral("新名字"));
    QVERIFY(renamed);
    // The messages carried just an id and a name, so the price shows that an update is merged into
    // the group rather than replacing it.
    QCOMPARE(renamed->priceLabel()->text(), QStringLiteral("30币/次"));
    // Refused messages change nothing: seen once an update sent after them has arrived.
    m_app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"},
         {"message", QJsonObject{{"op", "PARENT_LIST_UPDATE"},
                                 {"status", "OK"},
                                 {"error", QJsonArray{QJsonObject{{"errorCode", "1"}}}},
                                 {"data", QJsonObject{{"roomId", 103}, {"roomName", "X"}}}}}});
    // The refusal above has status OK but a list of errors; this one has status FAIL and no
    // errors. A handler that looked at one of the two signs alone would let the other message
    // through.
    m_app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"},
         {"message", QJsonObject{{"op", "PARENT_LIST_UPDATE"},
                                 {"status", "FAIL"},
                                 {"data", QJsonObject{{"roomId", 103}, {"roomName", "Y"}}}}}});
    // This valid update to another group marks the end: messages arrive in order, so once its name
    // shows, the two refused ones have been handled.
    m_app.backend().control(QStringLiteral("roomsocket/send"),
                            {{"roomId", "-1"},
                             {"op", "PARENT_LIST_UPDATE"},
                             {"data", QJsonObject{{"roomId", 102}, {"roomName", QStringLiteral("后来的")}}}});
    QTRY_VERIFY_WITH_TIMEOUT(lobbyCellNamed(home, QStringLiteral("后来的")), 10000);
    // Had either refused message been applied, this group would now be called "X" or "Y".
    QVERIFY(lobbyCellNamed(home, QStringLiteral("新名字")));
    saveScreenshot(home->window(), QStringLiteral("HomeCtrl_live_update"));
}

// One pass through a card's states. The steps build on each other: the cancel needs the booking
// before it, and the refused cancel runs on a card that is no longer booked.
void E2ELobbyTest::machineListStartBookAndCancel()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    HomeListCtrl *list = openGroup(home, QStringLiteral("皮卡丘"));
    QVERIFY(list);
    QCOMPARE(list->headerPriceLabel()->text(), QStringLiteral("20币/次    共3台"));
    // The cells follow the machine ids: index 0 is 1011, index 1 is the occupied 1012, index 2 is
    // 1013.
    HomeListCell *busy = list->visibleCells().at(1);
    QCOMPARE(busy->actionButton()->text(), QStringLiteral("预约"));
    QCOMPARE(list->visibleCells().at(0)->actionButton()->text(), QStringLiteral("开始"));
    saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_machines"));

    // Book the busy machine: the first booking shows the tip, its ok books.
    DataUtil::setIsNeedShowAppointmentTip(QString());
    // With the stored flag empty, the tap leads to the tip instead of a booking. bookingFailures()
    // sets the flag to "0" to go straight to the request.
    tap(busy->actionButton());
    QTRY_VERIFY(list->alertView());
    QCOMPARE(list->alertView()->titleLabel()->text(), QStringLiteral("预约提示"));
    saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_booking_tip"));
    tap(list->alertView()->okButton());
    QTRY_COMPARE_WITH_TIMEOUT(busy->actionButton()->text(), QStringLiteral("取消预约"), 10000);
    // One player is ahead, and the remembered cost is the 20 coins shown in the list's header.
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
    // Called directly because the card's button reads "预约" again, and a tap would book instead of
    // cancel. The fault is set for one request, so it is used up here.
    list->cancelAppointmentReq(1012);
    QTRY_VERIFY(LaunchHarness::alertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("取消失败")));
    LaunchHarness::closeAlerts();

    // Start with too few coins: the alert, and nothing sent.
    DataUtil::setRemainCoins(QStringLiteral("5"));
    // Passing true empties the request log, so the later count of 0 speaks of this tap alone and
    // not of earlier steps.
    m_app.backend().requests(true);
    tap(list->visibleCells().at(0)->actionButton());
    QTRY_VERIFY(list->alertView());
    QCOMPARE(list->alertView()->titleLabel()->text(), QStringLiteral("啊哦，娃娃币不够"));
    saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_not_enough_coins"));
    // The alert has to go before the last step, which watches the list itself.
    list->alertView()->hideCustomAlert();
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/room/enter/check")), 0);

    // A live machine update while the list is shown.
    m_app.backend().control(QStringLiteral("roomsocket/machine"),
                            {{"roomId", "1013"}, {"changes", QJsonObject{{"userRoomStatus", 3}}}});
    // The same machine message as in the lobby also reaches an open list: status 3 turns the
    // button of 1013 into "维护中".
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
    // Sent straight to the cell, because tap() would first wait for the overlay to go, and then it
    // would no longer be a double tap.
    QTest::mouseClick(duck, Qt::LeftButton); // the second tap of a double tap, under the loading overlay
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<RoomDetailCtrl>(), 10000);
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/room/enter/check")), 1);
    // The stack holds the lobby and one room; a second push would make it 3.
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
    // Reaching the room also shows that the balance of 100 passed the coin check for this machine
    // at 20.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<RoomDetailCtrl>(), 10000);
    saveScreenshot(home->window(), QStringLiteral("RoomDetailCtrl_started_from_list"));
}

void E2ELobbyTest::coinCheckUsesTheMachinePrice_data()
{
    QTest::addColumn<int>("machinePrice");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("plays");
    // The group's price is 20 a game.
    QTest::newRow("machine dearer than the balance, group cheaper") << 50 << "30" << false;
    // A check against the group's 20 would refuse a balance of 10, while the machine's 5 allows
    // it. The row above is the opposite case: 30 covers the group's 20 but not the machine's 50.
    QTest::newRow("machine cheaper than the group, balance between") << 5 << "10" << true;
    // An equal balance must be enough, so the check has to refuse at "less than", not at "less
    // than or equal".
    QTest::newRow("exactly the machine's price") << 25 << "25" << true;
}

void E2ELobbyTest::coinCheckUsesTheMachinePrice()
{
    QFETCH(int, machinePrice);
    QFETCH(QString, balance);
    QFETCH(bool, plays);
    // Set before the lobby opens, so the machine list loads with the changed price.
    setMachine(1011, {{"roomCost", machinePrice}});
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    HomeListCtrl *list = openGroup(home, QStringLiteral("皮卡丘"));
    QVERIFY(list);
    // The header goes on showing the group's price, although the first machine now costs something
    // else.
    QCOMPARE(list->headerPriceLabel()->text(), QStringLiteral("20币/次    共3台"));
    // After openLobby(), which stores 100 coins of its own.
    DataUtil::setRemainCoins(balance);
    m_app.backend().requests(true);
    tap(list->visibleCells().at(0)->actionButton());
    if (plays) {
        QTRY_VERIFY_WITH_TIMEOUT(m_app.top<RoomDetailCtrl>(), 10000);
        QCOMPARE(m_app.requestCount(QStringLiteral("/api/room/enter/check")), 1);
    } else {
        // The alert comes at once, from the stored balance: nothing is asked of the back-end.
        QVERIFY(list->alertView());
        QCOMPARE(list->alertView()->titleLabel()->text(), QStringLiteral("啊哦，娃娃币不够"));
        QCOMPARE(m_app.requestCount(QStringLiteral("/api/room/enter/check")), 0);
    }
}

void E2ELobbyTest::doubleTapOnAGroupOfSeveralMachines()
{
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    HomeCell *pikachu = lobbyCellNamed(home, QStringLiteral("皮卡丘"));
    tap(pikachu);
    // A direct click again: tap() checks what lies over the cell, and the list sliding in could
    // already cover it.
    QTest::mouseClick(pikachu, Qt::LeftButton); // the second tap of a double tap, while the list slides in
    QTRY_VERIFY(m_app.top<HomeListCtrl>());
    HomeListCtrl *list = m_app.top<HomeListCtrl>();
    QTRY_VERIFY_WITH_TIMEOUT(list->visibleCells().size() == 3, 10000);
    // One machine list on the stack, asked for once.
    QCOMPARE(list->navigationController()->viewControllers().size(), 2);
    // The stack size alone would miss a second request whose screen was dropped, so the requests
    // are counted too.
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/roomList/childrenRoomList")), 1);
    // The way back: the lobby again, and its groups still open.
    list->navigationController()->popViewControllerAnimated(false);
    QTRY_COMPARE(m_app.top<HomeCtrl>(), home);
    // Whatever swallowed the second tap must be released on the way back; otherwise this tap would
    // open nothing.
    tap(lobbyCellNamed(home, QStringLiteral("皮卡丘")));
    QTRY_VERIFY(m_app.top<HomeListCtrl>() && m_app.top<HomeListCtrl>() != list);
}

void E2ELobbyTest::bookingFailures_data()
{
    // The fault is what the back-end answers instead of booking, and "shown" is the expected alert
    // as "title|text". "opensRunningRoom" selects the branch in which the alert leads to another
    // room; "shown" is not used there and stays empty.
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("opensRunningRoom");
    // Builds the body of a refusal: status FAIL, one error with code and message, and optional
    // data such as the room of the running game.
    const auto fail = [](const char *code, const char *message, const QJsonObject &data = {}) {
        return QJsonObject{
            {"body", QJsonObject{{"status", "FAIL"},
                                 {"data", data},
                                 {"error",
                                  QJsonArray{QJsonObject{{"errorCode", code}, {"errorMessage", message}}}}}}};
    };
    QTest::newRow("a game still running elsewhere")
        << fail("03-161-001", "上局游戏进行中", {{"roomId", 102}}) << QString() << true;
    QTest::newRow("another refusal") << fail("03-100-002", "预约失败") << QStringLiteral("提示|预约失败")
                                     << false;
    // Here there is no body at all, so the alert's text comes from the app's own strings. The key
    // is spelled "networt_fail" and has to match that spelling.
    QTest::newRow("no answer") << QJsonObject{{"drop", true}}
                               << QStringLiteral("提示|") + localizedString(QStringLiteral("networt_fail"))
                               << false;
}

void E2ELobbyTest::bookingFailures()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, shown);
    QFETCH(bool, opensRunningRoom);
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    HomeListCtrl *list = openGroup(home, QStringLiteral("皮卡丘"));
    QVERIFY(list);
    DataUtil::setIsNeedShowAppointmentTip(QStringLiteral("0"));
    // The fault covers one request, so the second booking at the end of this test gets a normal
    // answer.
    m_app.backend().setFault(QStringLiteral("/api/room/intend/play"), fault, 1);
    HomeListCell *busy = list->visibleCells().at(1);
    QCOMPARE(busy->actionButton()->text(), QStringLiteral("预约"));
    tap(busy->actionButton());
    if (opensRunningRoom) {
        // "游戏进行中", and its button takes the player to the room of the running game.
        QTRY_VERIFY_WITH_TIMEOUT(list->alertView(), 10000);
        QCOMPARE(list->alertView()->titleLabel()->text(), QStringLiteral("游戏进行中"));
        saveScreenshot(list->window(), QStringLiteral("HomeListCtrl_game_running"));
        tap(list->alertView()->okButton());
        QTRY_VERIFY_WITH_TIMEOUT(m_app.top<RoomDetailCtrl>(), 10000);
        const QJsonArray checks = m_app.backend().requestsTo(QStringLiteral("/api/room/enter/check"));
        QCOMPARE(checks.size(), 1);
        // The room comes from the refusal's data, not from the tapped card: 102 is not among the
        // list's machines 1011 to 1013. It went in as a number and is sent on as text.
        QCOMPARE(checks.first()["body"]["roomId"].toString(), QStringLiteral("102"));
        return;
    }
    // The whole joined text is compared, so a second alert on top of the expected one would fail
    // as well.
    QTRY_COMPARE_WITH_TIMEOUT(LaunchHarness::alertTexts().join(QLatin1Char('\n')), shown, 10000);
    // The card is as it was, and the player can book again.
    QCOMPARE(busy->actionButton()->text(), QStringLiteral("预约"));
    QCOMPARE(m_app.top<HomeListCtrl>(), list);
    LaunchHarness::closeAlerts();
    tap(busy->actionButton());
    // Shows that the failed attempt left nothing behind that would block the button.
    QTRY_COMPARE_WITH_TIMEOUT(busy->actionButton()->text(), QStringLiteral("取消预约"), 10000);
}

// "index" counts the notices from 0, while the row names begin with the notice's type, so type "1"
// is index 0 and type "4" is index 3.
void E2ELobbyTest::bannerTargets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("screenName"); // a type "2" notice's screen; empty: the seed's own
    QTest::addColumn<QString>("screen");
    QTest::newRow("1: web page") << 0 << QString() << "WebCtrl";
    QTest::newRow("2: a screen by name") << 1 << QString() << "MyCoinCtrl";
    QTest::newRow("2: the points exchange") << 1 << QStringLiteral("ChangeCoinsCtrl") << "ChangeCoinsCtrl";
    // A real screen class, but not one a notice may open, so the lobby must stay on top.
    QTest::newRow("2: a name outside the table") << 1 << QStringLiteral("PersonalSetCtrl") << "HomeCtrl";
    QTest::newRow("3: nothing") << 2 << QString() << "HomeCtrl";
    QTest::newRow("4: share page") << 3 << QString() << "HomeCtrl";
}

void E2ELobbyTest::bannerTargets()
{
    QFETCH(int, index);
    QFETCH(QString, screenName);
    QFETCH(QString, screen);
    if (!screenName.isEmpty())
        m_app.backend().setState(
            {{"notices", noticesWith(m_app.backend(), index, {{"iosDetails", screenName}})}});
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    QTRY_COMPARE(home->newsDataArray().size(), 4);
    // Moves without animation, so the wanted notice is already in the middle when tap() aims at
    // the centre of the carousel.
    home->carouselView()->scrollToIndex(index, false);
    tap(home->carouselView());
    if (screen == QLatin1String("HomeCtrl")) {
        // Nothing is pushed: the tap is handled at once, the lobby stays the only screen.
        QCOMPARE(home->navigationController()->viewControllers().size(), 1);
    }
    // For the rows that stay in the lobby this is true from the start and would prove little by
    // itself, which is why the stack size is checked before it.
    QTRY_COMPARE(QString::fromLatin1(Window::topViewController()->metaObject()->className()), screen);
    if (index == 0)
        QCOMPARE(m_app.top<WebCtrl>()->titleStr(), QStringLiteral("圣诞抓娃娃狂欢"));
    // The share page is laid over the lobby instead of being pushed. The top screen is therefore
    // still HomeCtrl, and the panel and page have to be looked for on it.
    if (index == 3) {
        QTRY_VERIFY(home->shareCtrlView() && home->webShareCtrl());
        QVERIFY(home->webShareCtrl()->isVisible());
    }
}

// The rows differ in scheme, host and port, and only a match in all three gets the session token.
// The other parameters are expected on every address.
void E2ELobbyTest::webPageAddress_data()
{
    QTest::addColumn<QString>("details"); // "{web}" stands for the operator's https pages
    QTest::addColumn<bool>("token");
    QTest::addColumn<QString>("ownQuery");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("operator's page") << QStringLiteral("{web}/web/notice.html") << true << QString()
                                     << QString();
    QTest::newRow("with a query and a fragment")
        << QStringLiteral("{web}/web/notice.html?from=banner&note=a%26b#top") << true
        << QStringLiteral("from=banner&note=a%26b") << QStringLiteral("top");
    // Another site still receives the user id, channel and version, but no token, and its own
    // "x=1" stays in front.
    QTest::newRow("another site") << QStringLiteral("https://www.example.com/activity?x=1") << false
                                  << QStringLiteral("x=1") << QString();
    // Same host as the operator's pages but port 1: a comparison of host names alone would send
    // the token here.
    QTest::newRow("operator's host on another port")
        << QStringLiteral("https://127.0.0.1:1/web/notice.html") << false << QString() << QString();
    QTest::newRow("operator's host over plain http")
        << m_app.backend().httpBase() + QStringLiteral("/web/notice.html") << false << QString() << QString();
}

void E2ELobbyTest::webPageAddress()
{
    QFETCH(QString, details);
    QFETCH(bool, token);
    QFETCH(QString, ownQuery);
    QFETCH(QString, fragment);
    // Stored before the lobby opens, as the notices are loaded then. "{web}" is sent as it stands;
    // this test does not fill it in.
    m_app.backend().setState({{"notices", noticesWith(m_app.backend(), 0, {{"details", details}})}});
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    QTRY_COMPARE(home->newsDataArray().size(), 4);
    // Values with "&", "=" and "%" go into the address encoded, each as one parameter.
    const QString session = DataUtil::uuid();
    // Set after openLobby(), which writes the plain id. Joined in without encoding, this value
    // would add a second "uuid" parameter, and the later check of all "uuid" values would find the
    // extra "x%".
    DataUtil::setUserID(QStringLiteral("10001&uuid=x%"));
    home->carouselView()->scrollToIndex(0, false);
    tap(home->carouselView());
    QTRY_VERIFY(m_app.top<WebCtrl>());
    const QUrl url(m_app.top<WebCtrl>()->url());
    QVERIFY2(url.isValid(), qPrintable(m_app.top<WebCtrl>()->url()));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("userId"), QUrl::FullyDecoded),
             QStringLiteral("10001&uuid=x%"));
    QCOMPARE(query.queryItemValue(QStringLiteral("channel")), QStringLiteral("applestore"));
    QCOMPARE(query.queryItemValue(QStringLiteral("versionCode")).isEmpty(), false);
    // The session token only for the operator's own pages.
    QCOMPARE(query.allQueryItemValues(QStringLiteral("uuid")), token ? QStringList{session} : QStringList());
    // The page's own query stays first and whole; the parameters come before the fragment.
    QVERIFY2(url.query(QUrl::FullyEncoded).startsWith(ownQuery), qPrintable(url.query(QUrl::FullyEncoded)));
    // Parameters appended at the very end of "…#top" would become part of the fragment and change
    // it here.
    QCOMPARE(url.fragment(), fragment);
    if (!ownQuery.isEmpty()) {
        const QUrlQuery own(ownQuery);
        // "note=a%26b" must still be one parameter with the value "a&b". Decoded too early, it
        // would split at the "&" and the value would be just "a".
        for (const auto &[key, value] : own.queryItems(QUrl::FullyDecoded))
            QCOMPARE(query.queryItemValue(key, QUrl::FullyDecoded), value);
    }
}

void E2ELobbyTest::screensByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("screen"); // empty: nothing opens
    QTest::newRow("personal page scene") << "MyCtrl"
                                         << "MyCtrl";
    QTest::newRow("personal page without invitations") << "MyCtrl_NoInviga"
                                                       << "MyCtrl";
    QTest::newRow("settings scene") << "PersonalContainerCtrl"
                                    << "PersonalContainerCtrl";
    QTest::newRow("recharge class") << "MyCoinCtrl"
                                    << "MyCoinCtrl";
    QTest::newRow("points exchange class") << "ChangeCoinsCtrl"
                                           << "ChangeCoinsCtrl";
    QTest::newRow("invitation class") << "MyInvigationCodeCtrl"
                                      << "MyInvigationCodeCtrl";
    // This class is reached as part of PersonalContainerCtrl, so its own name opens nothing.
    QTest::newRow("settings table by its class") << "PersonalSetCtrl" << QString();
    QTest::newRow("a screen outside the table") << "HomeListCtrl" << QString();
    QTest::newRow("nothing") << "" << QString();
}

void E2ELobbyTest::screensByName()
{
    QFETCH(QString, name);
    QFETCH(QString, screen);
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    ViewController *opened = home->gotoCtrByName(name);
    if (screen.isEmpty()) {
        // An unknown or empty name must give null and also push nothing, hence the look at the
        // stack.
        QVERIFY(!opened);
        QCOMPARE(home->navigationController()->viewControllers().size(), 1);
        return;
    }
    QVERIFY(opened);
    QCOMPARE(QString::fromLatin1(opened->metaObject()->className()), screen);
    // Compares the object, not just its class: the returned screen has to be the one that ended up
    // on top.
    QTRY_COMPARE(m_app.topScreen(), opened);
    QTRY_VERIFY(LaunchHarness::shownOnWindow(opened));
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
    // Hands over the notice directly, since the tap on the carousel is covered by bannerTargets().
    home->bannerTapAction(home->newsDataArray().at(3));
    QTRY_VERIFY(home->shareCtrlView());
    SharePanelView *panel = home->shareCtrlView();
    QVERIFY(panel->isFull());
    QCOMPARE(panel->shareButtons().size(), 5);
    // QRect::bottom() is the last row inside the rectangle: a panel ending at the foot of an 800
    // high screen gives 799, hence the + 1. The wait lets the panel reach its place before it is
    // tapped.
    QTRY_COMPARE(panel->geometry().bottom() + 1, home->height());
    // The shared page shows behind the panel, from the top of the screen.
    WebView *page = home->webShareCtrl()->webview();
    QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("邀请好友一起抓"), 20000);
    QVERIFY(LaunchHarness::shownOnWindow(page));
    QCOMPARE(LaunchHarness::rectInWindow(page).top(), 0);
    saveScreenshot(home->window(), QStringLiteral("HomeCtrl_share_panel"));
    const QList<std::pair<int, ShareSdk::Platform>> targets{
        {SharePanelView::WeChatTag, ShareSdk::WechatSession},
        {SharePanelView::MomentsTag, ShareSdk::WechatTimeline},
        {SharePanelView::WeiboTag, ShareSdk::SinaWeibo},
        {SharePanelView::QQTag, ShareSdk::QQFriend},
        {SharePanelView::QZoneTag, ShareSdk::QZone}};
    for (const auto &[tag, platform] : targets) {
        // The expectation has to be set before the tap that triggers the share.
        m_share->expectShare(platform);
        tap(panel->buttonWithTag(tag));
    }
    QVERIFY(m_share->allExpectedSharesDone());
    // Together with the check above: each expected share happened, and there was no sixth call.
    QCOMPARE(m_share->calls().size(), 5);
    for (const FakeShareSdk::Call &call : m_share->calls()) {
        // A share without a link gives an empty address, so the next comparison fails cleanly
        // instead of reading an unset optional.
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

// The lobby opens with a good session first, then the token is swapped. The next ordinary list
// request is refused, and that alone has to bring the player to the choice screen.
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
    // No unread message at the back-end.
    QJsonArray messages = m_app.backend().state().value(QStringLiteral("userMessages")).toArray();
    // Values taken from a QJsonArray are copies, so each message marked as read is written back.
    // The list is sent before the lobby opens and asks for its count.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QJsonObject message = messages.at(i).toObject();
        message.insert(QStringLiteral("status"), 1);
        messages.replace(i, message);
    }
    m_app.backend().setState({{QStringLiteral("userMessages"), messages}});
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    saveScreenshot(home->window(), QStringLiteral("HomeCtrl_lobby"));
    QVERIFY(!ZPTBadge::hasBadge(home->myBtn()));
    // A customer-service message waits: the dot, kept by an unread count of 0.
    NotificationCenter::defaultCenter().post(QStringLiteral("EASEMOBNewMessage"));
    QTRY_VERIFY(HomeCtrl::instanceCount());
    QTRY_VERIFY(ZPTBadge::hasBadge(home->myBtn()));
    // Created before the request, so the answer cannot be missed.
    Replies counts(QStringLiteral("userMessage/getUnReadCount"));
    home->checkUnreadMsgCount();
    // Without this wait the dot would be checked before the answer of 0 had come in, and the test
    // would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(counts.count(), 1, 10000);
    QVERIFY(ZPTBadge::hasBadge(home->myBtn()));
    // The dot has two sources. Here it comes from the customer-service message, while the
    // back-end's unread mark stays false.
    QVERIFY(!home->hasUnreadMsg());
    NotificationCenter::defaultCenter().post(QStringLiteral("EASEMOBRemoveBadge"));
    QTRY_VERIFY(!ZPTBadge::hasBadge(home->myBtn()));
    // The notification clears the remembered customer-service message as well as the dot;
    // otherwise a later count could bring the dot back.
    QVERIFY(!HomeCtrl::instanceCount());
}

void E2ELobbyTest::myButtonHandsItsUnreadMarkToThePersonalPage()
{
    // The player has two unread messages: the lobby's "my" button shows them.
    HomeCtrl *home = openLobby();
    QVERIFY(home);
    // Waits for the back-end's count, which has to be in before the state is emptied below.
    QTRY_VERIFY_WITH_TIMEOUT(home->hasUnreadMsg(), 10000);
    QVERIFY(ZPTBadge::hasBadge(home->myBtn()));
    // Read elsewhere since: the back-end would now say none, but the page the button opens takes the
    // lobby's mark and shows the badge on "消息" without asking.
    m_app.backend().setState({{QStringLiteral("userMessages"), QJsonArray()}});
    tap(home->myBtn());
    QTRY_VERIFY(m_app.top<MyCtrl>());
    auto *page = m_app.top<MyCtrl>();
    QTRY_VERIFY(page->msgLabel() && ZPTBadge::hasBadge(page->msgLabel()));
    // The mark is handed over, not copied: once the page has it, the lobby's own is cleared.
    QVERIFY(!home->hasUnreadMsg());
    // Back in the lobby, the count is asked again and the mark goes.
    page->navigationController()->popViewControllerAnimated(false);
    QTRY_COMPARE(m_app.top<HomeCtrl>(), home);
    QTRY_VERIFY_WITH_TIMEOUT(!ZPTBadge::hasBadge(home->myBtn()), 10000);
}

// Only a JSON object counts as an advert. The other rows send each remaining shape, including a
// list that holds a valid advert, and must leave nothing stored.
void E2ELobbyTest::advertKeptForTheNextLaunch_data()
{
    QTest::addColumn<QJsonValue>("advert");
    QTest::addColumn<bool>("kept");
    const QJsonObject advert{
        {"adPic", "ads/1.png"}, {"duration", 3}, {"type", "2"}, {"iosDetails", "MyCoinCtrl"}};
    QTest::newRow("an advert") << QJsonValue(advert) << true;
    QTest::newRow("none (null)") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("a list") << QJsonValue(QJsonArray{advert}) << false;
    QTest::newRow("a text") << QJsonValue(QStringLiteral("ads/1.png")) << false;
    QTest::newRow("a number") << QJsonValue(1) << false;
}

void E2ELobbyTest::advertKeptForTheNextLaunch()
{
    QFETCH(QJsonValue, advert);
    QFETCH(bool, kept);
    m_app.backend().setState({{QStringLiteral("ad"), advert}});
    // An old advert is stored first. Without it, the rows that expect an empty value could not
    // tell "cleared" from "not touched".
    DataUtil::setAdDic(QStringLiteral("{\"adPic\":\"old.png\"}"));
    // Has to exist before openLobby(), because the lobby asks for the advert while it opens.
    Replies adverts(QStringLiteral("misc/home/ad/get"));
    QVERIFY(openLobby());
    QTRY_COMPARE_WITH_TIMEOUT(adverts.count(), 1, 10000);
    // Compared as parsed objects, so the order of keys and the spacing of the stored text do not
    // matter.
    if (kept)
        QCOMPARE(RavaveTools::dicFromjsonStr(DataUtil::adDic()).toObject(), advert.toObject());
    else
        QCOMPARE(DataUtil::adDic(), QString());
}

// The web variant of the main macro, since several tests here open pages in a WebView.
CLAWPLAY_WEB_LAUNCH_TEST_MAIN(E2ELobbyTest)
#include "tst_e2e_lobby.moc"
