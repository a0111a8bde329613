// The won-dolls grid and the game records against the local back-end: a doll won in a game appears in
// the list, another player's dolls, pages to the end, the empty list, failures and hostile replies.
#include "DollsHarness.h"
#include "LaunchHarness.h"
#include "ReplyWatch.h"

#include "dolls/DollListArea.h"
#include "dolls/DollScreens.h"
#include "dolls/GameRecordCell.h"
#include "dolls/GameRecordCtrl.h"
#include "dolls/MyDollCell.h"
#include "dolls/MyDollCtrl.h"
#include "dolls/MyDollModel.h"
#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/ListPaging.h"
#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "signin/SignInScreens.h"
#include "widgets/LoadViewAccess.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

using namespace clawplay;

// Pushes the won-dolls grid and the game record list onto the harness's navigation stack and
// checks them against a local back-end, by what is on the window and by the requests the back-end
// received. The back-end and session are reset before each test, and alerts are closed after it.
// Most tests start from openGrid, which returns once the first reply has been handled. Tests that
// must act before that reply push the screen themselves. Further pages come from scrolling to the
// end or pulling down, and the list's listReplied signal marks when the result can be checked. One
// test posts to the back-end directly, without a screen.
class DollsGridTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wonDollAppearsInOwnGrid();
    void otherPlayersDolls();
    void pagesToTheEnd_data();
    void pagesToTheEnd();
    void emptyListShowsEmptyView();
    void failReplies_data();
    void failReplies();
    void hostileRepliesShowNoNullText_data();
    void hostileRepliesShowNoNullText();
    void staleReplyIsDropped();
    void loadingOverlayEndsWithTheGridsRequest_data();
    void loadingOverlayEndsWithTheGridsRequest();
    void recordsPageToTheEnd();
    void backEndServesLongListsInPages_data();
    void backEndServesLongListsInPages();
    void oversizedReplyTakesOnePage_data();
    void oversizedReplyTakesOnePage();

private:
    MyDollCtrl *openGrid(bool isOther = false, const QString &otherId = {});
    void addDolls(const QString &userId, int count);
    QStringList shownTexts(QWidget *root) const;
    DollsHarness m_app;
};

void DollsGridTest::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip the test functions, so none of them runs
    // against a harness that did not start.
    QVERIFY(m_app.start());
    registerSignInScreens();
    registerDollScreens();
}

void DollsGridTest::init()
{
    m_app.reset();
}

void DollsGridTest::cleanup()
{
    LaunchHarness::closeAlerts();
}

// Whose dolls are asked for is set before the push, because showing the screen starts the first
// request. The spy is also connected before the push, so the reply cannot slip by. Returns null
// when no reply is signalled within ten seconds; QVERIFY cannot be used in a function that returns
// a value, so callers check the pointer. The navigation stack owns the grid from the push on.
MyDollCtrl *DollsGridTest::openGrid(bool isOther, const QString &otherId)
{
    auto *grid = new MyDollCtrl;
    grid->setIsOther(isOther);
    grid->setOtherUserID(otherId);
    QSignalSpy replied(grid, &MyDollCtrl::listReplied);
    m_app.push(grid);
    if (!replied.wait(10000))
        return nullptr;
    return grid;
}

// Wins `count` dolls one after another, cycling through five codes: i = 0 gives D101, i = 4 gives
// D105 and i = 5 gives D101 again.
void DollsGridTest::addDolls(const QString &userId, int count)
{
    for (int i = 0; i < count; ++i)
        m_app.winDoll(userId, QStringLiteral("D10%1").arg(i % 5 + 1));
}

// Collects label texts in findChildren order. isVisibleTo(root) leaves out labels hidden
// themselves or through a parent below `root`, but does not ask whether `root` itself is on show.
// Empty texts stay in the list.
QStringList DollsGridTest::shownTexts(QWidget *root) const
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

void DollsGridTest::wonDollAppearsInOwnGrid()
{
    const QJsonObject won = m_app.winDoll(QString::fromLatin1(DollsHarness::kPlayer), QStringLiteral("D105"));
    const QString wonId = won.value(QStringLiteral("id")).toString();
    QVERIFY(!wonId.isEmpty());

    MyDollCtrl *grid = openGrid();
    QVERIFY(grid);
    // The four dolls the player starts with plus the one just won.
    QTRY_COMPARE(grid->cells().size(), 5);
    // Newest first: the doll just won leads the grid, stored on the account.
    MyDollCell *first = grid->cells().first();
    // The model's dollId is matched with the `id` the back-end gave this win, not with the code
    // D105 passed to winDoll, so an older doll of the same kind would not pass.
    QCOMPARE(MyDollModel::shown(first->model()->dollId()), wonId);
    QCOMPARE(first->nameLabel()->text(), QStringLiteral("粉红兔兔"));
    QCOMPARE(first->stateLabel()->text(), QStringLiteral("寄存中"));
    QVERIFY(first->stateLabel()->isVisible());
    QCOMPARE(first->countLabel()->text(), QStringLiteral("可兑换积分:40"));
    QVERIFY(!first->countLabel()->font().strikeOut());
    QCOMPARE(grid->recordLabel()->text(), QStringLiteral("共抓中5次"));
    QCOMPARE(grid->nameLabel()->text(), QStringLiteral("测试玩家"));

    // An exchanged doll shows its points struck through; a shipped one reads "已邮寄".
    QStringList states;
    for (MyDollCell *cell : grid->cells()) {
        states.append(cell->stateLabel()->text());
        // One comparison covers both directions: a deposited doll must not be struck through, and
        // a doll in another state must be.
        QCOMPARE(cell->countLabel()->font().strikeOut(),
                 cell->stateLabel()->text() != QStringLiteral("寄存中"));
    }
    // Without these two checks the loop above would also pass on a list of deposited dolls only.
    QVERIFY(states.contains(QStringLiteral("已兑换")));
    QVERIFY(states.contains(QStringLiteral("已邮寄")));

    // Two columns, the cells on the window below the header.
    const QSize item = grid->itemSize();
    // 175 per column in a 375 wide window. With 8 at either side, the second cell starts at 375 -
    // 8 - 175 = 192 and the first ends at 183, which leaves a gap of 9.
    QCOMPARE(item.width(), (375 - 25) / 2);
    // For a width of 175 this is 240.625 + 20 = 260.625, cut down to 260. The test must truncate
    // as the grid does; rounding would give 261.
    QCOMPARE(item.height(), int(item.width() * 231.0 / 168 + 20));
    const QRect firstRect = m_app.visibleRect(first);
    QCOMPARE(firstRect.topLeft(), QPoint(8, 64 + 74 + 9));
    QCOMPARE(m_app.visibleRect(grid->cells().at(1)).left(), 375 - 8 - item.width());

    const QJsonArray bodies = m_app.bodiesTo(QStringLiteral("doll/list/mine"));
    // Opening the grid sends a single request; a second one here would mean the first page is
    // loaded twice.
    QCOMPARE(bodies.size(), 1);
    const QJsonObject body = bodies.first().toObject();
    // Both paging values travel as JSON strings. Comparing QJsonValue objects checks the type too,
    // so a number 1 would fail where a toString comparison could hide the cause.
    QCOMPARE(body.value(QStringLiteral("page")), QJsonValue(QStringLiteral("1")));
    QCOMPARE(body.value(QStringLiteral("pageSize")), QJsonValue(QStringLiteral("20")));
    QVERIFY(!body.contains(QStringLiteral("otherUserId")));
    m_app.shoot(QStringLiteral("dolls_grid_mine"));
}

void DollsGridTest::otherPlayersDolls()
{
    // The other player's list has its own path and names the player in `otherUserId`, a key that
    // the request for the own list must not carry.
    MyDollCtrl *grid = openGrid(true, QString::fromLatin1(DollsHarness::kOtherPlayer));
    QVERIFY(grid);
    QTRY_COMPARE(grid->cells().size(), 2);
    const QJsonArray bodies = m_app.bodiesTo(QStringLiteral("doll/list/other"));
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies.first().toObject().value(QStringLiteral("otherUserId")).toString(),
             QString::fromLatin1(DollsHarness::kOtherPlayer));
    QCOMPARE(grid->nameLabel()->text(), QStringLiteral("抓娃娃小能手"));
    const QSize item = grid->itemSize();
    // Another player's cells use 211 in place of 231: 219.79 + 20, cut down to 239 for a width of
    // 175. They are 21 lower than own cells, whose state and points lines are hidden here.
    QCOMPARE(item.height(), int(item.width() * 211.0 / 168 + 20));
    const QStringList barTexts = shownTexts(m_app.nav()->navBarView());
    QVERIFY(barTexts.contains(QStringLiteral("TA的娃娃")));
    // The records button may be absent or merely hidden; either passes.
    for (QAbstractButton *button : m_app.nav()->navBarView()->findChildren<QAbstractButton *>())
        QVERIFY(button->text() != QStringLiteral("游戏记录") || !button->isVisible());
    MyDollCell *cell = grid->cells().first();
    QVERIFY(!cell->stateLabel()->isVisible());
    QVERIFY(!cell->countLabel()->isVisible());

    // A tap opens no detail.
    QVERIFY(m_app.tap(cell));
    QCOMPARE(m_app.top(), grid);
    m_app.shoot(QStringLiteral("dolls_grid_other"));
}

void DollsGridTest::pagesToTheEnd_data()
{
    // `extra` dolls are added to those already held, giving totals of 20, 25 and 41. With 20 to a
    // page, 20 tests that a full page can also be the last one, and 41 leaves a single doll on
    // page 3.
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("pages");
    // The test player holds four dolls already.
    QTest::newRow("exactly one page") << 16 << 1;
    QTest::newRow("two pages") << 21 << 2;
    QTest::newRow("three pages") << 37 << 3;
}

void DollsGridTest::pagesToTheEnd()
{
    QFETCH(int, extra);
    QFETCH(int, pages);
    addDolls(QString::fromLatin1(DollsHarness::kPlayer), extra);
    const int total = extra + 4;
    MyDollCtrl *grid = openGrid();
    QVERIFY(grid);
    QCOMPARE(grid->totalPage(), pages);
    // Runs once for each page still to come, so not at all for the one-page row. Before each
    // scroll the list must hold only full pages, offer the load-more control and show no end
    // label.
    for (int page = 1; page < pages; ++page) {
        QCOMPARE(grid->dataArr().size(), page * 20);
        QVERIFY(grid->loadMoreControl());
        QVERIFY(!grid->footerLabel() || !grid->footerLabel()->isVisible());
        // A fresh spy for each round, connected before the scroll, so that only the reply for this
        // page ends the wait.
        QSignalSpy replied(grid, &MyDollCtrl::listReplied);
        QScrollBar *bar = grid->collectionView()->verticalScrollBar();
        // Reaching the bottom is what asks for the next page. The maximum is read anew each time
        // because the list grows with every page.
        bar->setValue(bar->maximum());
        QVERIFY(replied.wait(10000));
    }
    QCOMPARE(grid->dataArr().size(), total);
    // Scrolled to the end: the last doll has its cell; the first ones, far above, gave theirs up.
    grid->collectionView()->verticalScrollBar()->setValue(
        grid->collectionView()->verticalScrollBar()->maximum());
    QCOMPARE(grid->cells().last()->model(), grid->dataArr().last());
    QVERIFY(!m_app.visibleRect(grid->cells().last()).isEmpty());
    // Bounds the cells to about three screens of two columns. A view 600 high with items 260 high
    // gives 600 / 260 + 1 = 3 rows, so at most 18 cells although 41 dolls are loaded.
    QVERIFY(grid->cells().size() <=
            3 * 2 * (grid->collectionView()->height() / grid->itemSize().height() + 1));
    QVERIFY(!grid->loadMoreControl());
    QVERIFY(grid->footerLabel());
    QVERIFY(grid->footerLabel()->isVisible());
    QCOMPARE(grid->footerLabel()->text(), ListEndLabel::kText);
    const QJsonArray bodies = m_app.bodiesTo(QStringLiteral("doll/list/mine"));
    // One request per page: arriving at the end of the last page, including the extra scroll
    // above, must not send another.
    QCOMPARE(bodies.size(), pages);
    QCOMPARE(bodies.last().toObject().value(QStringLiteral("page")).toString(), QString::number(pages));
    if (pages == 3) {
        grid->collectionView()->verticalScrollBar()->setValue(
            grid->collectionView()->verticalScrollBar()->maximum());
        m_app.shoot(QStringLiteral("dolls_grid_end"));
        // Pulling down starts again from page 1 and brings the load-more control back.
        QSignalSpy replied(grid, &MyDollCtrl::listReplied);
        grid->refreshControl()->beginRefreshing();
        QVERIFY(replied.wait(10000));
        // The refreshed page replaces the list; appending it would give 41 + 20 = 61.
        QCOMPARE(grid->dataArr().size(), 20);
        QVERIFY(grid->loadMoreControl());
    }
}

void DollsGridTest::emptyListShowsEmptyView()
{
    // Uses a player who owns no dolls, since the usual test player starts with four.
    m_app.signIn(QStringLiteral("10003"));
    m_app.backend().setState(
        {{QStringLiteral("users"),
          QJsonArray{QJsonObject{{QStringLiteral("userId"), QStringLiteral("10003")},
                                 {QStringLiteral("nickName"), QStringLiteral("新玩家")}}}}});
    MyDollCtrl *grid = openGrid();
    QVERIFY(grid);
    QVERIFY(grid->dataArr().isEmpty());
    QVERIFY(grid->noDataView());
    const QRect image = m_app.visibleRect(grid->noDataView()->imageView());
    // Centred across the window: (375 - 155) / 2 = 110 from the left and 194 from the top.
    QCOMPARE(image, QRect((375 - 155) / 2, 64 + 130, 155, 155));
    QCOMPARE(grid->noDataView()->textLabel()->text(), QStringLiteral("暂无数据哦!"));
    // An empty list is not a list read to its end: neither the end label nor the load-more control
    // may accompany the empty view. The label may not have been created at all.
    QVERIFY(!grid->footerLabel() || !grid->footerLabel()->isVisible());
    QVERIFY(!grid->loadMoreControl());
    m_app.shoot(QStringLiteral("dolls_grid_empty"));
}

void DollsGridTest::failReplies_data()
{
    // Both rows carry the same error message; the code alone decides between the sign-in screen
    // without an alert and an alert with that message.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("signIn");
    QTest::newRow("session gone") << QStringLiteral("01-006-002") << true;
    QTest::newRow("other code") << QStringLiteral("01-000-001") << false;
}

void DollsGridTest::failReplies()
{
    QFETCH(QString, code);
    QFETCH(bool, signIn);
    // The grid is filled first and the fault set afterwards, so the failure hits a refresh with
    // four dolls on screen. The trailing 1 limits the fault to a single reply.
    MyDollCtrl *grid = openGrid();
    QVERIFY(grid);
    QCOMPARE(grid->cells().size(), 4);
    const QJsonObject fail{
        {QStringLiteral("status"), QStringLiteral("FAIL")},
        {QStringLiteral("error"),
         QJsonArray{QJsonObject{{QStringLiteral("errorCode"), code},
                                {QStringLiteral("errorMessage"), QStringLiteral("出错了")}}}}};
    m_app.backend().setFault(QStringLiteral("/api/doll/list/mine"),
                             {{QStringLiteral("body"), QString::fromUtf8(QJsonDocument(fail).toJson())}}, 1);
    QSignalSpy replied(grid, &MyDollCtrl::listReplied);
    grid->refreshControl()->beginRefreshing();
    QVERIFY(replied.wait(10000));
    // A failed page 1 leaves no doll of the old list on screen.
    QCOMPARE(grid->cells().size(), 0);
    if (signIn) {
        // The sign-in screen comes up inside a navigation controller of its own, so the check
        // looks at that controller's top screen. Its class is compared by name through the
        // meta-object.
        QTRY_VERIFY(m_app.nav()->presentedViewController());
        auto *presented = qobject_cast<NavigationController *>(m_app.nav()->presentedViewController());
        QVERIFY(presented && presented->topViewController());
        QCOMPARE(presented->topViewController()->metaObject()->className(), "SelectLoginCtrl");
        QVERIFY(LaunchHarness::alertTexts().isEmpty());
    } else {
        // Alert texts come as "title|message"; the message is the one sent in the reply.
        QTRY_COMPARE(LaunchHarness::alertTexts(), QStringList{QStringLiteral("提示|出错了")});
        QVERIFY(!m_app.nav()->presentedViewController());
    }
}

void DollsGridTest::hostileRepliesShowNoNullText_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("data not an object") << R"({"status":"OK","data":[1,2],"iTotalDisplayRecords":"x"})";
    // One entry of the four is an object, and its fields are null or of the wrong type. The total
    // of 1e300 fits no integer type.
    QTest::newRow("list of junk")
        << R"({"status":"OK","data":{"dollList":[1,null,"a",{"dollName":null,"shippingStatus":{}}]},
              "iTotalDisplayRecords":1e300})";
    QTest::newRow("huge total") << R"({"status":"OK","data":{"dollList":[]},"iTotalDisplayRecords":-5})";
    QTest::newRow("fail without error") << R"({"status":"FAIL","error":"nope"})";
    QTest::newRow("not json") << "<html>";
}

void DollsGridTest::hostileRepliesShowNoNullText()
{
    QFETCH(QString, reply);
    m_app.backend().setFault(QStringLiteral("/api/doll/list/mine"), {{QStringLiteral("body"), reply}});
    MyDollCtrl *grid = openGrid();
    // Bad replies must still raise listReplied: without the signal openGrid would return null
    // after ten seconds and fail here.
    QVERIFY(grid);
    // At most the one object in the junk list may become a doll; the other rows hold nothing that
    // could.
    QVERIFY(grid->dataArr().size() <= 1);
    // Whatever page count is derived from a bad total, a count above one must come with the
    // load-more control, so the two never disagree.
    QVERIFY(grid->totalPage() <= 1 || grid->loadMoreControl());
    // Alerts are searched along with the grid, because a failed reply can put its text there
    // instead.
    for (const QString &text : shownTexts(grid) + LaunchHarness::alertTexts()) {
        QVERIFY2(!text.contains(QStringLiteral("(null)")) && !text.contains(QStringLiteral("<null>")),
                 qPrintable(text));
    }
}

void DollsGridTest::staleReplyIsDropped()
{
    // The first page is slow; a pull-down asks again meanwhile: only the newer reply fills the grid.
    m_app.backend().setFault(QStringLiteral("/api/doll/list/mine"), {{QStringLiteral("delayMs"), 1500}}, 1);
    // Set up before the push so that it counts both replies, including the one the grid ignores.
    ReplyWatch lists(MyDataService::shareInstance(), QStringLiteral("/api/doll/list/mine"));
    // Pushed by hand: openGrid would wait for the slow reply, and the second request has to go out
    // while the first is pending.
    auto *grid = new MyDollCtrl;
    m_app.push(grid);
    QSignalSpy replied(grid, &MyDollCtrl::listReplied);
    grid->refreshControl()->beginRefreshing();
    QVERIFY(replied.wait(10000));
    QCOMPARE(grid->cells().size(), 4);
    // The slow first page arrives last and is not applied.
    QVERIFY(lists.waitFor(2));
    // The dropped reply raises no listReplied, and the four dolls are neither doubled nor
    // replaced.
    QCOMPARE(replied.count(), 1);
    QCOMPARE(grid->cells().size(), 4);
    QCOMPARE(grid->dataArr().size(), 4);
}

void DollsGridTest::loadingOverlayEndsWithTheGridsRequest_data()
{
    QTest::addColumn<bool>("leave");
    QTest::newRow("grid left before the reply") << true;
    QTest::newRow("pulled down before the reply") << false;
}

void DollsGridTest::loadingOverlayEndsWithTheGridsRequest()
{
    QFETCH(bool, leave);
    m_app.backend().setFault(QStringLiteral("/api/doll/list/mine"), {{QStringLiteral("delayMs"), 2000}}, 1);
    // QPointer turns null when the stack deletes the grid, which the first row waits for; a plain
    // pointer would dangle. The delay of two seconds leaves time to act before the reply.
    QPointer<MyDollCtrl> grid = new MyDollCtrl;
    m_app.push(grid);
    QPointer<LoadingView> overlay = LoadViewAccess::shareInstance()->loadingView();
    QVERIFY(overlay);
    QCOMPARE(m_app.visibleRect(overlay), m_app.window()->rect());
    const QPoint centre = m_app.window()->rect().center();
    // childAt returns the deepest widget at the point, and isAncestorOf is false for the overlay
    // itself, so a child of the overlay must lie at the centre.
    QVERIFY(overlay->isAncestorOf(m_app.window()->childAt(centre)));

    ViewController *shown = nullptr;
    if (leave) {
        // The stack takes the grid away while its list is on the way.
        m_app.nav()->popViewControllerAnimated(false);
        QTRY_VERIFY(!grid);
        shown = m_app.top();
    } else {
        // A newer request (without an overlay of its own) answers first; the slow one is dropped.
        QSignalSpy replied(grid.data(), &MyDollCtrl::listReplied);
        grid->refreshControl()->beginRefreshing();
        QVERIFY(replied.wait(10000));
        shown = grid;
    }
    // Nothing covers the screen the player is on: a tap at the window's centre reaches it.
    QTRY_VERIFY(!overlay || !overlay->isVisible());
    QWidget *hit = m_app.window()->childAt(centre);
    // The centre may hit the screen itself or a widget within it, and isAncestorOf does not count
    // the screen as its own ancestor.
    QVERIFY(hit == shown || shown->isAncestorOf(hit));
}

void DollsGridTest::recordsPageToTheEnd()
{
    // Adds 40 games to the five the player has: 45 in all, so pages of 20, 20 and 5.
    m_app.backend().control(QStringLiteral("dolls/games"),
                            {{QStringLiteral("userId"), QString::fromLatin1(DollsHarness::kPlayer)},
                             {QStringLiteral("count"), 40}});
    MyDollCtrl *grid = openGrid();
    QVERIFY(grid);
    // The bar's right button opens the records.
    QAbstractButton *records = nullptr;
    for (QAbstractButton *button : m_app.nav()->navBarView()->findChildren<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("游戏记录"))
            records = button;
    }
    QVERIFY(records);
    // The bar lays a wider tap area over its right button; the player taps where the title is.
    QVERIFY(m_app.tapAt(records->mapTo(m_app.window(), records->rect().center())));
    QTRY_VERIFY(qobject_cast<GameRecordCtrl *>(m_app.top()));
    auto *list = qobject_cast<GameRecordCtrl *>(m_app.top());
    list->finishTransition();
    // The tap creates the list, so no spy could be connected before its first request. The row
    // count is polled instead, for up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(list->dataArray().size(), 20, 10000);
    QCOMPARE(list->totalPage(), 3);
    m_app.shoot(QStringLiteral("dolls_records"));
    // 45 records: pages 2 and 3 through the load-more control, then the end label.
    for (int page = 2; page <= 3; ++page) {
        QVERIFY(list->loadMoreControl());
        QVERIFY(!list->isFooterShown());
        QSignalSpy replied(list, &GameRecordCtrl::listReplied);
        QScrollBar *bar = list->tabView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(replied.wait(10000));
    }
    QCOMPARE(list->dataArray().size(), 45);
    QVERIFY(!list->loadMoreControl());
    QVERIFY(list->isFooterShown());
    QVERIFY(list->footerLabel()->isVisible());
    // The last page and the end label have lengthened the list since the previous scroll, so it
    // takes another one to bring the label into the window.
    QScrollBar *bar = list->tabView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(!m_app.visibleRect(list->footerLabel()).isEmpty());
    m_app.shoot(QStringLiteral("dolls_records_end"));
    // Results: newest first; "2" reads caught in green, the others not caught in orange.
    GameRecordCell *cell = list->cells().first();
    QVERIFY(!cell->statusLabel()->text().isEmpty());
    // A pull-down brings back the load-more control and the first page only.
    QSignalSpy replied(list, &GameRecordCtrl::listReplied);
    list->refreshControl()->beginRefreshing();
    QVERIFY(replied.wait(10000));
    QCOMPARE(list->dataArray().size(), 20);
    QVERIFY(list->loadMoreControl());
    QVERIFY(!list->isFooterShown());
}

void DollsGridTest::backEndServesLongListsInPages_data()
{
    QTest::addColumn<QString>("path");
    // Kept as a QJsonValue because the rows send the page size both as a number and as a string.
    QTest::addColumn<QJsonValue>("pageSize");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages"); // the dolls' "totalPage"
    // 452 dolls and 450 games: a page never holds more than 200 rows, whatever the client asks for.
    const QJsonValue every(2147483647);
    const QJsonValue none(QStringLiteral("-1"));
    const QJsonValue twenty(QStringLiteral("20"));
    // 452 dolls in pages of at most 200 make 200 + 200 + 52, hence three pages and 52 rows on the
    // last.
    QTest::newRow("dolls, every one") << "doll/list/mine" << every << "1" << 200 << 3;
    QTest::newRow("dolls, last page") << "doll/list/mine" << every << "3" << 52 << 3;
    // A page and size of -1 ask for no paging; the back-end still answers with the first 200 rows.
    QTest::newRow("dolls, no page size") << "doll/list/mine" << none << "-1" << 200 << 3;
    // 452 / 20 is 22.6, rounded up to 23 pages.
    QTest::newRow("dolls, a page of 20") << "doll/list/mine" << twenty << "2" << 20 << 23;
    QTest::newRow("games, every one")
        << "record/game/list" << QJsonValue(QStringLiteral("100000")) << "1" << 200 << 0;
    QTest::newRow("games, no page size") << "record/game/list" << none << "-1" << 200 << 0;
    // 22 full pages hold 440 of the 450 games, which leaves 10. The 0 in the game rows is not
    // compared, since the page count is checked for dolls only.
    QTest::newRow("games, last page of 20") << "record/game/list" << twenty << "23" << 10 << 0;
}

void DollsGridTest::backEndServesLongListsInPages()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, pageSize);
    QFETCH(QString, page);
    QFETCH(int, rows);
    QFETCH(int, pages);
    // The new dolls are appended to the stored list and written back together, which keeps the
    // four already there: 4 + 448 = 452.
    QJsonArray dolls = m_app.backend().state().value(QStringLiteral("wonDolls")).toArray();
    for (int i = 0; i < 448; ++i) {
        dolls.append(QJsonObject{{QStringLiteral("id"), QString::number(1001 + i)},
                                 {QStringLiteral("userId"), QString::fromLatin1(DollsHarness::kPlayer)},
                                 {QStringLiteral("dollId"), QStringLiteral("D102")},
                                 {QStringLiteral("dollName"), QStringLiteral("小黄鸭")},
                                 {QStringLiteral("status"), 0}});
    }
    // The game records are emptied before the 450 are added; otherwise the player's own would
    // count too. The order matters, as emptying afterwards would remove the new ones.
    m_app.backend().setState(
        {{QStringLiteral("wonDolls"), dolls}, {QStringLiteral("gameRecords"), QJsonArray()}});
    m_app.backend().control(QStringLiteral("dolls/games"),
                            {{QStringLiteral("userId"), QString::fromLatin1(DollsHarness::kPlayer)},
                             {QStringLiteral("count"), 450}});
    const QJsonObject reply = m_app.backend().postApi(path, {{QStringLiteral("userId"), DataUtil::userID()},
                                                             {QStringLiteral("uuid"), DataUtil::uuid()},
                                                             {QStringLiteral("page"), page},
                                                             {QStringLiteral("pageSize"), pageSize}});
    QCOMPARE(reply.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
    // The two replies differ in shape: games are an array directly under `data`, dolls sit in
    // `dollList` inside it.
    const bool records = path.startsWith(QLatin1String("record"));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    const QJsonArray list =
        records ? data.toArray() : data.toObject().value(QStringLiteral("dollList")).toArray();
    QCOMPARE(list.size(), rows);
    // The total counts all rows the player has, not those on this page; a client works out from it
    // whether more pages follow.
    QCOMPARE(reply.value(QStringLiteral("iTotalDisplayRecords")).toInt(), records ? 450 : 452);
    if (!records)
        QCOMPARE(reply.value(QStringLiteral("totalPage")).toInt(), pages);
}

void DollsGridTest::oversizedReplyTakesOnePage_data()
{
    QTest::addColumn<bool>("records");
    QTest::newRow("won dolls") << false;
    QTest::newRow("game records") << true;
}

void DollsGridTest::oversizedReplyTakesOnePage()
{
    // A server that ignores the page size sends 5,000 rows in one reply: the list takes one page of them,
    // pages on for the rest, and makes cells only for the rows the player may scroll to next.
    QFETCH(bool, records);
    constexpr int kSent = 5000;
    m_app.backend().setFault(
        records ? QStringLiteral("/api/record/game/list") : QStringLiteral("/api/doll/list/mine"),
        {{QStringLiteral("body"), QString::fromUtf8(DollsHarness::oversizedListReply(kSent, records))}}, 1);

    // The two screens are different classes, so each branch fills these in and the checks below
    // are written once. The lambdas hold a bare pointer to the screen, which stays valid while it
    // is on the stack.
    DollListArea *area = nullptr;
    std::function<int()> taken;
    std::function<QList<QWidget *>()> made;
    // Whether the last cell made shows the last row taken.
    std::function<bool()> showsLast;
    qint64 pages = 0;
    bool loadMore = false;
    if (records) {
        auto *list = new GameRecordCtrl;
        QSignalSpy replied(list, &GameRecordCtrl::listReplied);
        m_app.push(list);
        QVERIFY(replied.wait(10000));
        area = list->tabView();
        taken = [list] { return int(list->dataArray().size()); };
        made = [list] {
            QList<QWidget *> views;
            for (GameRecordCell *cell : list->cells())
                views.append(cell);
            return views;
        };
        showsLast = [list] { return list->cells().last()->model() == list->dataArray().last(); };
        pages = list->totalPage();
        loadMore = list->loadMoreControl() != nullptr;
    } else {
        MyDollCtrl *grid = openGrid();
        QVERIFY(grid);
        area = grid->collectionView();
        taken = [grid] { return int(grid->dataArr().size()); };
        made = [grid] {
            QList<QWidget *> views;
            for (MyDollCell *cell : grid->cells())
                views.append(cell);
            return views;
        };
        showsLast = [grid] { return grid->cells().last()->model() == grid->dataArr().last(); };
        pages = grid->totalPage();
        loadMore = grid->loadMoreControl() != nullptr;
    }
    QCOMPARE(taken(), ListPaging::kPageSize);
    // The page count follows the total of 5,000 and not the rows kept; with 20 to a page it is
    // 250.
    QCOMPARE(pages, kSent / ListPaging::kPageSize);
    QVERIFY(loadMore);
    // The visible part is filled; rows further down than one screen below it have no cell yet.
    const QList<QWidget *> cells = made();
    QVERIFY(!cells.isEmpty());
    QVERIFY(cells.size() <= taken());
    // The list is still at the top, so cell positions can be compared with the viewport height
    // directly: the last cell must reach the bottom edge or lie beyond it.
    QVERIFY(cells.last()->geometry().bottom() >= area->viewport()->height());
    for (QWidget *cell : cells)
        QVERIFY(cell->geometry().top() < 2 * area->viewport()->height());
    QCOMPARE(m_app.visibleRect(cells.first()).top(), records ? 64 : 64 + 74 + 9);
    // Only the grid must have fewer cells than rows taken; for the records, a cell for each row is
    // accepted.
    if (!records)
        QVERIFY(cells.size() < taken());
    // Scrolled down (short of the end, which would ask for the next page), the last rows get cells.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() - 1);
    QTRY_VERIFY(showsLast());
    // The cells are fetched again because `cells` dates from before the scroll, and those far
    // above may have been given up since.
    QVERIFY(!m_app.visibleRect(made().last()).isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it for
// its meta-object to be compiled.
CLAWPLAY_LAUNCH_TEST_MAIN(DollsGridTest)
#include "tst_dolls_grid.moc"
