// The bill lists, the recharge bill detail, the points page and the points-for-coins exchange against the
// local back-end: pages to the end, stale and failed pages, and balances that follow the server.
#include "WalletFlow.h"

#include "ReplyWatch.h"
#include "Screenshots.h"

#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "platform/ui/list/TwoColourLabel.h"
#include "services/MyDataService.h"
#include "wallet/ChangeCoinsCtrl.h"
#include "wallet/MyScoreCtrl.h"
#include "wallet/PagedList.h"
#include "wallet/PayBillDetailCtrl.h"
#include "wallet/PayBillHistoryCell.h"
#include "wallet/ProductTileGrid.h"
#include "wallet/RowListView.h"
#include "wallet/SaleHistoryCell.h"
#include "wallet/SaleHistoryCtrl.h"
#include "wallet/ScoreCell.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace clawplay;

namespace {

// Builds paid recharge orders of 600 fen for 60 coins. The number in the order id is the index
// filled up to six digits, so index 2 gives CO2612000002, and even indexes are WeChat payments
// while odd ones are Alipay. Tests that check one row rely on both.
QJsonArray orders(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"orderId", QStringLiteral("CO2612%1").arg(i, 6, 10, QLatin1Char('0'))},
                                {"userId", "10001"},
                                {"channel", i % 2 ? "ALI_APP" : "WX_APP"},
                                {"amount", 600},
                                {"coinNumber", 60},
                                {"status", 2},
                                {"createTime", "2026-12-16 10:00:00"}});
    return list;
}

// Builds ledger lines of one amount, used for coins and for points alike; the sign decides between
// spending and earning. The ids run from 1 to count, so a caller that adds lines goes on at count
// + 1.
QJsonArray records(int count, int amount)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", i + 1},
                                {"userId", "10001"},
                                {"amount", amount},
                                {"balance", 100},
                                {"reason", amount < 0 ? "游戏消耗" : "充值"},
                                {"createTime", "2026-12-16 10:00:00"}});
    return list;
}

// The player scrolls a list to its end and keeps pulling up.
void pullUp(RowListView *table)
{
    // The list must stand at its end first. From higher up, the wheel turn would just scroll it
    // instead of asking for the next page.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QWidget *viewport = table->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // One wheel notch downwards, -120 in Qt's angle units. It is sent to the viewport, where a
    // scroll area receives its wheel events, and is handled before sendEvent returns.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

} // namespace

// The tests fill the back-end's lists, open a screen on them and compare its rows with the
// requests the back-end counted. PagedList is at the centre: the bill screen has one and the
// points page has two, and each test moves it on with pullUp, a pull-down or a change of tab.
// Because replies arrive through the event loop, a test first waits for the rows or the request
// count and then checks the rest directly.
class TestE2eWalletLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void init()
    {
        // The reset comes before the launch, so the program does not start on the lists of the
        // previous test.
        m_harness.resetAll();
        QVERIFY(walletflow::launchSignedIn(m_harness));
    }
    void cleanup()
    {
        // Plain message boxes and the program's own alerts are closed separately, since a failed
        // test can leave either kind open. This must happen before the program quits.
        LaunchHarness::closeAlerts();
        walletflow::closeCustomAlerts();
        m_harness.quit();
    }

    void billListsPageToTheEnd_data()
    {
        // A page holds 20 rows, so the totals sit around that limit: 45 orders come as 20, 40 and
        // 45 rows, and 21 lines need a second page for a single row.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("pages"); // rows after each reply
        QTest::addColumn<bool>("endLabel");
        QTest::newRow("orders, none") << "PayHistory" << 0 << QList<int>{0} << false;
        // Five rows do not fill the screen, so no end label is expected although the list is
        // complete.
        QTest::newRow("orders, one screen") << "PayHistory" << 5 << QList<int>{5} << false;
        // The edge case: the only page is completely full. The list must still know that nothing
        // follows, because a second request would break the count at the end of the test.
        QTest::newRow("orders, one page") << "PayHistory" << 20 << QList<int>{20} << true;
        QTest::newRow("orders, three pages") << "PayHistory" << 45 << QList<int>{20, 40, 45} << true;
        QTest::newRow("ledger, two pages") << "SaleHistory" << 21 << QList<int>{20, 21} << true;
    }
    void billListsPageToTheEnd()
    {
        QFETCH(QString, mode);
        QFETCH(int, total);
        QFETCH(QList<int>, pages);
        QFETCH(bool, endLabel);
        if (mode == QLatin1String("PayHistory"))
            m_harness.backend().setState({{"coinOrders", orders(total)}});
        else
            m_harness.backend().setState({{"coinRecords", records(total, -5)}});
        // Opened after the back-end has its data, as the screen asks for the first page by itself.
        SaleHistoryCtrl *screen = openBills(mode);
        PagedList *list = screen->list();
        for (int i = 0; i < pages.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), pages.at(i), 10000);
            // The state of the load-more control is checked once the request is over, since the
            // rows alone do not show that the reply has been dealt with.
            QTRY_VERIFY(!list->isRequesting());
            const bool last = i + 1 == pages.size();
            // It has to be there after each page but the last, and gone after the last one, where
            // a further pull could find nothing.
            QCOMPARE(list->hasLoadMore(), !last);
            if (!last)
                pullUp(list->tableView());
        }
        QCOMPARE(list->showsEndLabel(), endLabel);
        QCOMPARE(list->showsEmptyView(), total == 0);
        // One request for each page, so the list asked neither twice for a page nor for one past
        // the end.
        QCOMPARE(m_harness.requestCount(mode == QLatin1String("PayHistory")
                                            ? QStringLiteral("/api/coin/order/history")
                                            : QStringLiteral("/api/record/coin/list")),
                 static_cast<int>(pages.size()));
        // Pictures of three cases are enough: the empty list, the long one and the ledger.
        if (total == 0 || total == 45 || total == 21)
            QVERIFY(!saveScreenshot(screen->window(),
                                    QStringLiteral("wallet_bills_%1_%2").arg(mode.toLower()).arg(total))
                         .isEmpty());
    }

    void ledgerLinesShowTheirChange()
    {
        // The spending line is the older one, at 10:00, and the gain added below follows an hour
        // later. The rows must come out the other way round, newest first.
        QJsonArray lines = records(1, -5);
        lines.append(QJsonObject{{"id", 2},
                                 {"userId", "10001"},
                                 {"amount", 30},
                                 {"balance", 130},
                                 {"reason", "充值"},
                                 {"createTime", "2026-12-16 11:00:00"}});
        m_harness.backend().setState({{"coinRecords", lines}});
        // The page's heading takes the balance from the stored value, so it is set before the
        // screen opens.
        clawplay::DataUtil::setRemainCoins(QStringLiteral("130"));
        SaleHistoryCtrl *screen = openBills(QStringLiteral("SaleHistory"));
        QTRY_COMPARE(screen->list()->rowCount(), 2);
        QCOMPARE(screen->moneyLabel()->text(), QStringLiteral("130 币"));
        auto *newest = qobject_cast<SaleHistoryCell *>(screen->list()->tableView()->row(0));
        auto *oldest = qobject_cast<SaleHistoryCell *>(screen->list()->tableView()->row(1));
        QCOMPARE(newest->coinLabel()->text(), QStringLiteral("30"));
        // The colour follows the sign of the change: one for the gain of 30, another for the loss
        // of 5.
        QVERIFY(newest->coinLabel()->styleSheet().contains("#ff7043"));
        QCOMPARE(oldest->coinLabel()->text(), QStringLiteral("-5"));
        QVERIFY(oldest->coinLabel()->styleSheet().contains("#00c700"));
    }

    void tappedOrderOpensItsDetail()
    {
        m_harness.backend().setState({{"coinOrders", orders(3)}});
        SaleHistoryCtrl *screen = openBills(QStringLiteral("PayHistory"));
        QTRY_COMPARE(screen->list()->rowCount(), 3);
        // Row 0 is the last of the three orders, index 2. Its index is even, which makes it a
        // WeChat payment, and its 600 fen show as 6.00 yuan with a minus sign because money was
        // paid out.
        auto *row = qobject_cast<PayBillHistoryCell *>(screen->list()->tableView()->row(0));
        QCOMPARE(row->priceLabel()->text(), QStringLiteral("-6.00 元"));
        QCOMPARE(row->payTypeImageName(), QStringLiteral("icon_wechat.png"));
        QVERIFY(walletflow::tap(row));
        PayBillDetailCtrl *detail = nullptr;
        QTRY_VERIFY((detail = m_harness.top<PayBillDetailCtrl>()) != nullptr);
        // The detail page is read after its transition, so the lines are filled in and the picture
        // shows it at rest.
        QTRY_COMPARE(detail->appearance(), ViewController::Appearance::Appeared);
        QCOMPARE(detail->amountLabel()->text(), QStringLiteral("-6.00 元"));
        QCOMPARE(detail->statusLabel()->text(), QStringLiteral("支付成功"));
        QCOMPARE(detail->valueOfLine("coinorder_detail_paychannel"), QStringLiteral("微信支付"));
        QCOMPARE(detail->valueOfLine("coinorder_detail_order_desc"), QStringLiteral("娃娃币 X60"));
        // The id proves that the detail belongs to the tapped row: the newest of three orders is
        // index 2.
        QCOMPARE(detail->valueOfLine("coinorder_detail_order_id"), QStringLiteral("CO2612000002"));
        QVERIFY(!saveScreenshot(detail->window(), QStringLiteral("wallet_bill_detail")).isEmpty());
    }

    void lateOldPageIsDropped()
    {
        m_harness.backend().setState({{"coinOrders", orders(45)}});
        SaleHistoryCtrl *screen = openBills(QStringLiteral("PayHistory"));
        PagedList *list = screen->list();
        QTRY_COMPARE(list->rowCount(), 20);
        // Page 2 answers late; a pull-down reloads page 1 meanwhile.
        m_harness.backend().setFault(QStringLiteral("/api/coin/order/history"), {{"delayMs", 1500}}, 1);
        // Counts the replies as they reach the program. It is set up before the pull so that it
        // sees both: the reload's page 1 and the late page 2.
        ReplyWatch pages(MyDataService::shareInstance(), QStringLiteral("/api/coin/order/history"));
        pullUp(list->tableView());
        // The delay holds for one request. Waiting until page 2 has reached the back-end makes
        // sure that this request takes it and not the reload.
        QTRY_COMPARE(m_harness.requestCount(QStringLiteral("/api/coin/order/history")), 2);
        list->tableView()->findChild<PullToRefreshControl *>()->beginRefreshing();
        QTRY_COMPARE(m_harness.requestCount(QStringLiteral("/api/coin/order/history")), 3);
        // The list is already at rest although page 2 is still on its way, so a request that was
        // overtaken no longer counts as running.
        QTRY_VERIFY(!list->isRequesting());
        QCOMPARE(list->rowCount(), 20);
        // The late page arrives after the new page 1: it changes nothing.
        QVERIFY(pages.waitFor(2));
        // Had the late page been added, there would be 40 rows here.
        QCOMPARE(list->rowCount(), 20);
        // The page number must stay too. Raised to 2 by the dropped reply, it would make the next
        // pull ask for page 3 and leave out 20 orders.
        QCOMPARE(list->currentPage(), 1);
    }

    void failedLoadMoreAsksForThePageAgain()
    {
        m_harness.backend().setState({{"coinOrders", orders(45)}});
        SaleHistoryCtrl *screen = openBills(QStringLiteral("PayHistory"));
        PagedList *list = screen->list();
        QTRY_COMPARE(list->rowCount(), 20);
        // The fault is used up by one request, so the second pull gets a normal answer.
        m_harness.backend().setFault(QStringLiteral("/api/coin/order/history"), {{"status", 500}}, 1);
        pullUp(list->tableView());
        QTRY_COMPARE(LaunchHarness::alertTexts().size(), 1);
        // The number goes up with a page that arrived, not with one that was asked for. That is
        // why the next pull asks for page 2 again.
        QCOMPARE(list->currentPage(), 1);
        QVERIFY(list->hasLoadMore());
        LaunchHarness::closeAlerts();
        pullUp(list->tableView());
        // 20 rows and 20 more: the failed attempt left neither a gap nor doubled rows.
        QTRY_COMPARE(list->rowCount(), 40);
        const QJsonArray asked = m_harness.backend().requestsTo(QStringLiteral("/api/coin/order/history"));
        // The page travels as text, so it is compared with a string.
        QCOMPARE(asked.last().toObject().value("body").toObject().value("page").toString(),
                 QStringLiteral("2"));
    }

    void refusedPage_data()
    {
        // Both rows are refusals in the same form and differ in the error code alone, which
        // decides whether the user is sent to sign in or shown the message.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("session gone") << "01-006-002" << true;
        QTest::newRow("other refusal") << "02-000-001" << false;
    }
    void refusedPage()
    {
        QFETCH(QString, code);
        QFETCH(bool, signIn);
        // The reply arrives as a normal answer whose body says FAIL, so it takes another way
        // through the program than the HTTP error 500 used for the failed page.
        m_harness.backend().setFault(
            QStringLiteral("/api/record/coin/list"),
            {{"body", QJsonObject{{"status", "FAIL"},
                                  {"error", QJsonArray{QJsonObject{{"errorCode", code},
                                                                   {"errorMessage", "服务繁忙"}}}}}}});
        SaleHistoryCtrl *screen = openBills(QStringLiteral("SaleHistory"));
        if (signIn) {
            // Another screen comes on top without an alert: the sign-in itself tells the user what
            // is wrong.
            QTRY_VERIFY(m_harness.topScreen() != screen);
            QVERIFY(LaunchHarness::alertTexts().isEmpty());
        } else {
            // The alert's title and text, joined by a bar. The text is the back-end's own message,
            // and the bill screen stays on top.
            QTRY_COMPARE(LaunchHarness::alertTexts(), QStringList{QStringLiteral("提示|服务繁忙")});
            QCOMPARE(m_harness.topScreen(), screen);
        }
        QCOMPARE(screen->list()->rowCount(), 0);
    }

    void pointsTabs()
    {
        // 25 gains and 3 losses in one list, which the page splits between its tabs: the first
        // shows the gains, 20 of them on its first page, and the second the 3 losses.
        QJsonArray points = records(25, 10);
        for (int i = 0; i < 3; ++i)
            points.append(QJsonObject{{"id", 26 + i},
                                      {"userId", "10001"},
                                      {"amount", -50},
                                      {"balance", 0},
                                      {"reason", "兑换娃娃币"},
                                      {"createTime", "2026-12-16 12:00:00"}});
        m_harness.backend().setState({{"scoreRecords", points}});
        clawplay::DataUtil::setScores(QStringLiteral("50"));
        auto *screen = new MyScoreCtrl;
        walletflow::push(m_harness, screen);
        QTRY_COMPARE(screen->list(0)->rowCount(), 20);
        QCOMPARE(screen->moneyLabel()->text(), QStringLiteral("50 分"));
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/record/score/detail")), 1);
        // The second tab asks for its list when it is first chosen, not when the page opens.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/record/score/exchange")), 0);
        auto *row = qobject_cast<ScoreCell *>(screen->list(0)->tableView()->row(0));
        QCOMPARE(row->countLabel()->text(), QStringLiteral("+10"));
        QVERIFY(!row->idLabel()->isVisible());
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_points_earned")).isEmpty());

        QVERIFY(walletflow::tap(screen->tabButtons().at(1)));
        QTRY_COMPARE(screen->list(1)->rowCount(), 3);
        QCOMPARE(screen->selectedTab(), 1);
        // The indicator moves to the second half of a width of 375. The integer division gives
        // 187.
        QCOMPARE(screen->selectIndicator()->x(), 375 / 2);
        // The second list's left edge stands at the window's edge, so the pages have really moved
        // and not just the indicator.
        QVERIFY(screen->list(1)->tableView()->mapTo(screen->window(), QPoint()).x() == 0);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/record/score/exchange")), 1);
        // The selected tab does not ask again (checked once the swipe below has asked for its page).
        QVERIFY(walletflow::tap(screen->tabButtons().at(1)));
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_points_spent")).isEmpty());

        // A swipe back to the first page selects the first tab and reloads it.
        screen->tabScrollView()->horizontalScrollBar()->setValue(40);
        QTRY_COMPARE(screen->selectedTab(), 0);
        QTRY_COMPARE(m_harness.requestCount(QStringLiteral("/api/record/score/detail")), 2);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/record/score/exchange")), 1);
        // The swipe stopped at 40, between two pages. The view has to settle on the first page's
        // edge.
        QCOMPARE(screen->tabScrollView()->horizontalScrollBar()->value(), 0);
    }

    void exchange_data()
    {
        // Ten points buy one coin, and both balances start at 100. Typing 7 coins costs 70 points
        // and leaves 30 points and 107 coins; the first tile's 5 coins cost 50 and leave 50 and
        // 105.
        QTest::addColumn<QString>("typed"); // "" chooses the first tile
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("coins");
        // The points page reloads its list under the exchange screen when an exchange succeeds, with the
        // loading overlay over the whole window, the success alert included, until the list comes.
        QTest::addColumn<int>("listDelayMs");
        QTest::newRow("first tile") << ""
                                    << "确认将 50 积分兑换成 5 娃娃币？"
                                    << "5" << 50 << 105 << 0;
        // Leading zeros must neither change the sum nor reach the back-end: 007 is asked about and
        // sent as 7.
        QTest::newRow("typed with zeros") << "007"
                                          << "确认将 70 积分兑换成 7 娃娃币？"
                                          << "7" << 30 << 107 << 0;
        // An empty text for what is sent marks the case that stops at the alert, so both balances
        // stay at 100.
        QTest::newRow("nothing to exchange") << "0"
                                             << "至少兑换1娃娃币"
                                             << "" << 100 << 100 << 0;
        QTest::newRow("list behind reloads slowly") << ""
                                                    << "确认将 50 积分兑换成 5 娃娃币？"
                                                    << "5" << 50 << 105 << 3000;
    }
    void exchange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, question);
        QFETCH(QString, sent);
        QFETCH(int, points);
        QFETCH(int, coins);
        QFETCH(int, listDelayMs);
        // The points are set at the back-end and in the program's stored value, so that both start
        // from the same 100. The first user in the list is the one signed in.
        QJsonArray users = m_harness.backend().state().value("users").toArray();
        QJsonObject user = users.at(0).toObject();
        user.insert("points", 100);
        users.replace(0, user);
        m_harness.backend().setState({{"users", users}});
        clawplay::DataUtil::setScores(QStringLiteral("100"));
        auto *points_ = new MyScoreCtrl;
        walletflow::push(m_harness, points_);
        // The points page loads its first list on opening, so the test waits until that is over
        // before it taps the button.
        QTRY_VERIFY(!points_->list(0)->isRequesting());
        QVERIFY(walletflow::tap(points_->changeButton()));
        ChangeCoinsCtrl *screen = nullptr;
        QTRY_VERIFY((screen = m_harness.top<ChangeCoinsCtrl>()) != nullptr);
        QTRY_COMPARE(screen->appearance(), ViewController::Appearance::Appeared);
        QTRY_COMPARE(screen->tileGrid() ? screen->tileGrid()->count() : 0, 4);
        // The tile's second label names its cost, which has to agree with the 50 points in the
        // question asked later.
        QCOMPARE(screen->tileGrid()->tile(0)->findChildren<QLabel *>().at(1)->text(),
                 QStringLiteral("消耗50积分"));
        if (typed.isEmpty()) {
            QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_exchange")).isEmpty());
        } else {
            // The tap gives the field the focus, as a player would before typing.
            QVERIFY(walletflow::tap(screen->customField()));
            QTest::keyClicks(screen->customField(), typed);
        }
        // Counted before the exchange, so that the reload of the points page can be told apart
        // from earlier requests.
        const int exchangeLists = m_harness.requestCount(QStringLiteral("/api/record/score/exchange"));
        QVERIFY(walletflow::tap(screen->okButton()));
        QTRY_VERIFY(walletflow::customAlertTexts().contains(question));
        // The alert refuses instead of asking. Its button must send nothing, and the rest of the
        // test does not apply.
        if (sent.isEmpty()) {
            QVERIFY(walletflow::tapAlertOk(question));
            QCOMPARE(m_harness.requestCount(QStringLiteral("/api/wallet/score/to/coin")), 0);
            return;
        }
        QTest::qWait(500); // the alert's pop-in, for the picture only
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_exchange_confirm")).isEmpty());
        // Set just before the confirmation, so that the single delayed request is the reload that
        // follows the exchange.
        if (listDelayMs > 0)
            m_harness.backend().setFault(QStringLiteral("/api/record/score/exchange"),
                                         {{"delayMs", listDelayMs}}, 1);
        QVERIFY(walletflow::tapAlertOk(question));
        QTRY_VERIFY(walletflow::customAlertTexts().contains(QStringLiteral("兑换成功")));
        const QJsonArray asked = m_harness.backend().requestsTo(QStringLiteral("/api/wallet/score/to/coin"));
        QCOMPARE(asked.size(), 1);
        // The amount goes out in coins and as text, not in the points it costs.
        QCOMPARE(asked.at(0).toObject().value("body").toObject().value("coin").toString(), sent);
        // The balances are the server's.
        QTRY_COMPARE(clawplay::DataUtil::scores(), QString::number(points));
        QTRY_COMPARE(clawplay::DataUtil::remainCoins(), QString::number(coins));
        QVERIFY(walletflow::tapAlertOk(QStringLiteral("兑换成功")));
        // Closing the success alert leads back to the points page, which must then show the new
        // balance.
        QTRY_COMPARE(m_harness.topScreen(), points_);
        QTRY_COMPARE(points_->moneyLabel()->text(), QStringLiteral("%1 分").arg(points));
        QTRY_VERIFY(m_harness.requestCount(QStringLiteral("/api/record/score/exchange")) > exchangeLists);
        // The back-end's record of this one exchange: the page behind shows it without being
        // opened again.
        QTRY_COMPARE(points_->list(1)->rowCount(), 1);
    }

private:
    // Opens the bill screen as "PayHistory" for recharge orders or "SaleHistory" for the coin
    // ledger. The type is set before the push, because the screen chooses its list by it. It does
    // not wait for rows, since some callers expect none.
    SaleHistoryCtrl *openBills(const QString &mode)
    {
        auto *screen = new SaleHistoryCtrl;
        screen->setTypeStr(mode);
        walletflow::push(m_harness, screen);
        return screen;
    }

    // Shared by all tests of the class: it holds the back-end that initTestCase starts once and
    // the program that each test launches anew.
    LaunchHarness m_harness;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eWalletLists)
#include "tst_e2e_wallet_lists.moc"
