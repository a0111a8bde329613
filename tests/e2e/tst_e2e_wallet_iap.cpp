// The in-app purchase screen against the local back-end and the App Store stand-in: a purchase credited
// once, a cancelled one, a receipt kept while the store is unavailable and sent again later, stored
// receipts that wait for their own user (the buyer recorded before the payment), prices with a fraction,
// success only on the back-end's word, the resends of each purchase, and the receipt worker. Tests that
// count sends stop the worker the program started, so that its passes do not send in between.
#include "WalletFlow.h"

#include "Screenshots.h"

#include "platform/sdk/AppStoreFake.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/DataServerSqlite.h"
#include "services/DataUtil.h"
#include "wallet/IapReceipts.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/PayCtrl.h"
#include "wallet/PayMananger.h"
#include "wallet/PayRuleCtrl.h"
#include "wallet/ProductModel.h"
#include "wallet/ProductTileGrid.h"
#include "widgets/LoadViewAccess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace clawplay;

class TestE2eWalletIap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One back-end process serves the whole class, so its state carries over between tests until
    // init resets it. If it does not start, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void init()
    {
        m_harness.resetAll();
        clearReceipts();
        m_queue = std::make_unique<QTemporaryDir>();
        auto store = std::make_unique<AppStoreFake>(m_queue->filePath(QStringLiteral("queue.json")));
        // The raw pointer is taken before the move, which leaves the local unique_ptr empty.
        // AppStore owns the object from then on.
        m_store = store.get();
        AppStore::setInstance(std::move(store));
        QVERIFY(walletflow::launchSignedIn(m_harness));
    }
    void cleanup()
    {
        // The program quits while its store is still installed, and the store is taken away last.
        // m_store must not be used after this until the next init sets it again.
        walletflow::closeCustomAlerts();
        LaunchHarness::closeAlerts();
        m_harness.quit();
        AppStore::setInstance(nullptr);
    }

    void purchaseIsCreditedOnce()
    {
        // The plain case from end to end: one order, one verification and one credit of 60 coins.
        PayCtrl *screen = openPurchase();
        QCOMPARE(screen->valueLabel(0)->text(), QStringLiteral("demo01"));
        QCOMPARE(screen->valueLabel(1)->text(), QStringLiteral("60 娃娃币"));
        QCOMPARE(screen->valueLabel(2)->text(), QStringLiteral("6.00元"));
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_iap")).isEmpty());
        QVERIFY(walletflow::tap(screen->confirmButton()));
        // A second confirmation while the purchase is under way buys nothing more.
        screen->payBtnActionAppStore();
        QTRY_VERIFY_WITH_TIMEOUT(
            walletflow::customAlertTexts().contains(localizedString(QStringLiteral("pay_success"))), 10000);
        // 100 coins before plus the 60 of one purchase. A second credit would show here as 220.
        QCOMPARE(walletflow::backendCoins(m_harness), 160);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/order/create")), 1);
        // Both places that could cause another send must be empty: a transaction left in the queue
        // would be handed over again, and a row left in the table would be sent by the worker.
        QVERIFY(m_store->transactions().isEmpty());
        QVERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
        // The order id travelled with the payment and the receipt.
        const QJsonArray verified = m_harness.backend().requestsTo(QStringLiteral("/api/iap/receipt/verify"));
        QCOMPARE(verified.size(), 1);
        QCOMPARE(verified.at(0).toObject().value("body").toObject().value("orderId").toString(),
                 screen->orderID());
        // The receipt has to travel as one unbroken line, so a text wrapped with line feeds fails
        // here.
        QVERIFY(
            !verified.at(0).toObject().value("body").toObject().value("receipt").toString().contains('\n'));
        // The alert closes the screen.
        QVERIFY(walletflow::tapAlertOk(localizedString(QStringLiteral("pay_success"))));
        // The recharge page that openPurchase pushed lies under the purchase screen, so it is on
        // top once that screen has closed. The change of screens takes some turns of the event
        // loop, hence the wait.
        QTRY_VERIFY(qobject_cast<MyCoinCtrl *>(m_harness.topScreen()));
    }

    void cancelledPurchase()
    {
        // Set before the purchase begins, so that the payment itself meets the failure.
        m_store->setFailureCode(2);
        PayCtrl *screen = openPurchase();
        QVERIFY(walletflow::tap(screen->confirmButton()));
        QTRY_VERIFY_WITH_TIMEOUT(
            walletflow::customAlertTexts().contains(localizedString(QStringLiteral("order_be_canceld"))),
            10000);
        // A failed transaction has to be finished as well. Left in the queue, it would come back
        // at a later start although nothing was bought.
        QVERIFY(m_store->transactions().isEmpty());
        QCOMPARE(walletflow::backendCoins(m_harness), 100);
    }

    void unavailableStoreKeepsTheReceiptForLater()
    {
        // The row in the table carries the purchase over the outage. The store's transaction is
        // already finished by then, so losing the row would lose the 60 coins.
        m_harness.backend().setState({{"appStoreDown", true}});
        PayCtrl *screen = openPurchase();
        QVERIFY(walletflow::tap(screen->confirmButton()));
        QTRY_COMPARE_WITH_TIMEOUT(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 1,
                                  10000);
        QTRY_COMPARE(DataServerSqlite::instance().selectList(true).receipts.size(), 1);
        QVERIFY(m_store->transactions().isEmpty()); // finished: the receipt is safe in the table
        QCOMPARE(walletflow::backendCoins(m_harness), 100);
        // The outcome is still open, so the screen may claim neither success nor failure.
        QVERIFY(walletflow::customAlerts().isEmpty());

        m_harness.backend().setState({{"appStoreDown", false}});
        // Intervals of 50 ms let several passes fit into a test's waiting time.
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(walletflow::backendCoins(m_harness), 160, 10000);
        // The back-end raises the balance before the program has read the reply, and the row goes
        // only after the reply. This therefore needs a wait of its own.
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
        // Further passes find nothing to send and credit nothing more.
        const int passes = worker.passCount();
        // At least three more passes: counted from 4, the wait ends at 7. One pass may already be
        // under way when the count is taken, but the later ones start after the table was seen
        // empty.
        QTRY_VERIFY(worker.passCount() > passes + 2);
        QCOMPARE(walletflow::backendCoins(m_harness), 160);
    }

    void storedReceiptWaitsForItsOwnUser()
    {
        // Charged at the store but not yet credited. The row below files it under 10002 while
        // 10001 is signed in.
        const QString receipt = storeCharge(QStringLiteral("t-other"));
        QVERIFY(DataServerSqlite::instance().insertRecipt(
            receipt, QStringLiteral("iap-t-other"), QStringLiteral("10002"), QString(), QStringLiteral("1")));
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        worker.start();
        // At least four passes must go by before the zero below proves anything; checked at once,
        // it would hold even for a worker that sends every row.
        QTRY_VERIFY(worker.passCount() > 3);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 0);
        // Its own user signs in: it goes, with that user.
        QJsonArray users = m_harness.backend().state().value("users").toArray();
        // The user is added to the list just read and the whole list is written back, so the users
        // already there stay.
        users.append(QJsonObject{{"userId", "10002"}, {"nickName", "玩家二"}, {"coins", 0}, {"points", 0}});
        m_harness.backend().setState({{"users", users}});
        walletflow::signIn(m_harness, QStringLiteral("10002"));
        QTRY_COMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 1);
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
        // The send must name the row's user. Credited to anyone else, the receipt would be used up
        // for the wrong account.
        QCOMPARE(m_harness.backend()
                     .requestsTo(QStringLiteral("/api/iap/receipt/verify"))
                     .at(0)
                     .toObject()
                     .value("body")
                     .toObject()
                     .value("userId")
                     .toString(),
                 QStringLiteral("10002"));
    }

    void amountAsTheProductPricesIt_data()
    {
        // The same price text is followed to two places: the label, with two decimals, and the
        // order's amount in fen, a hundredth of a yuan. "6.5" gives 6.50元 and 650.
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("fen"); // the order's amount at the back-end; 0: not ordered
        QTest::newRow("whole yuan") << "6"
                                    << "6.00元" << 600;
        QTest::newRow("with a fraction") << "6.5"
                                         << "6.50元" << 650;
        // The zero after the point has to survive: 6.05 yuan are 605 fen, neither 650 nor 65.
        QTest::newRow("two decimals") << "6.05"
                                      << "6.05元" << 605;
        // The leading digit must not pass for a price of 6. The whole text is refused, the label
        // shows dashes and no order is made.
        QTest::newRow("not an amount") << "6abc"
                                       << "--" << 0;
    }
    void amountAsTheProductPricesIt()
    {
        QFETCH(QString, price);
        QFETCH(QString, shown);
        QFETCH(int, fen);
        // Keeps the program's own worker from sending the receipt beside the screen.
        PayMananger::shareInstance()->stop();
        // One item feeds both the back-end's product list and the screen's product, so the label
        // and the order's amount can be compared with the same price.
        const QJsonObject item{{"productId", "com.clawplay.coins.6"}, {"price", price}, {"coins", "65"}};
        m_harness.backend().setState({{"walletProducts", QJsonObject{{"2", QJsonArray{item}}}}});
        ProductModel product;
        product.setAttributes(item);
        auto *screen = new PayCtrl;
        screen->setProdouctModel(&product);
        walletflow::push(m_harness, screen);
        QCOMPARE(screen->valueLabel(2)->text(), shown);
        QVERIFY(walletflow::tap(screen->confirmButton()));
        // Zero marks the row whose price is no amount. The test ends here, after checking that the
        // refusal came before any order reached the back-end.
        if (!fen) {
            QTRY_COMPARE(walletflow::customAlertTexts(),
                         QStringList{localizedString(QStringLiteral("get_buy_information_fail"))});
            QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/order/create")), 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            walletflow::customAlertTexts().contains(localizedString(QStringLiteral("pay_success"))), 10000);
        const QJsonArray orders = m_harness.backend().state().value("coinOrders").toArray();
        QCOMPARE(orders.size(), 1);
        // The amount is read from the back-end's stored order, so it shows what was really ordered
        // and not just what the screen displayed.
        QCOMPARE(orders.at(0).toObject().value("amount").toInt(), fen);
        QCOMPARE(walletflow::backendCoins(m_harness), 100 + 65);
    }

    void successOnlyOnceTheServerCredited()
    {
        // The receipt table cannot be used (a damaged file) and the first verification gets no answer:
        // the screen sends the receipt again from what it holds, and says "paid" only on the back-end's
        // confirmation.
        PayMananger::shareInstance()->stop();
        // Lives to the end of the test, and its destructor also runs when a failed check returns
        // early, so the next test gets the table's file back.
        DamagedReceiptTable damaged;
        // With a table that still worked, the test could pass without touching the case it is
        // meant for.
        QVERIFY(damaged.isDamaged());
        // The fault holds for one request: the first verification is dropped and the second gets a
        // real answer.
        m_harness.backend().setFault(QStringLiteral("/api/iap/receipt/verify"), {{"drop", true}}, 1);
        PayCtrl *screen = openPurchase();
        QVERIFY(walletflow::tap(screen->confirmButton()));
        QTRY_VERIFY_WITH_TIMEOUT(
            walletflow::customAlertTexts().contains(localizedString(QStringLiteral("pay_success"))), 10000);
        QCOMPARE(walletflow::backendCoins(m_harness), 160);
        // One send without an answer and one that was confirmed. A third would mean that the
        // screen went on after the credit.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 2);
        // Credited: the store's transaction, kept for want of a stored receipt, is finished.
        QTRY_VERIFY(m_store->transactions().isEmpty());
    }

    void eachPurchaseGetsItsOwnResends()
    {
        PayMananger::shareInstance()->stop();
        // The first purchase: three sends without an answer, then the App Store is busy: kept, no alert,
        // and the screen stays for another purchase.
        m_harness.backend().setFault(QStringLiteral("/api/iap/receipt/verify"), {{"drop", true}}, 3);
        // The outage shows only on the fourth send, because the first three are dropped before
        // they get any answer.
        m_harness.backend().setState({{"appStoreDown", true}});
        PayCtrl *screen = openPurchase();
        QVERIFY(walletflow::tap(screen->confirmButton()));
        // Three dropped sends and one answered with the outage make four.
        QTRY_COMPARE_WITH_TIMEOUT(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 4,
                                  10000);
        // The overlay goes when the screen has finished with the first purchase. A tap before that
        // would fall into a purchase still under way.
        QTRY_VERIFY(!LoadViewAccess::shareInstance()->loadingView());
        // The count covers the resends and not the first send: one send and three resends make the
        // four above.
        QCOMPARE(screen->revertifyCount(), 3);
        QVERIFY(walletflow::customAlerts().isEmpty());

        // The second purchase has five sends of its own: four without an answer, the fifth credited.
        m_harness.backend().setState({{"appStoreDown", false}});
        // A new fault for the next four requests; the three of the earlier one are used up.
        m_harness.backend().setFault(QStringLiteral("/api/iap/receipt/verify"), {{"drop", true}}, 4);
        QVERIFY(walletflow::tap(screen->confirmButton()));
        QTRY_VERIFY_WITH_TIMEOUT(
            walletflow::customAlertTexts().contains(localizedString(QStringLiteral("pay_success"))), 10000);
        // Four sends of the first purchase and five of the second. If the second went on from the
        // first one's count of 3, it would give up before its fifth send and no success would be
        // shown.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 4 + 5);
        // Just the second purchase is credited, 100 + 60. With the shared worker stopped, nothing
        // sends the first one's receipt again in this test.
        QCOMPARE(walletflow::backendCoins(m_harness), 160);
    }

    void sameReceiptNeverInFlightTwice()
    {
        PayMananger::shareInstance()->stop();
        const TransactionVO row = storedRow(QStringLiteral("t-twice"), QStringLiteral("10001"));
        // Holding the first answer back for 500 ms leaves room for the second call and many worker
        // passes while the receipt is still on its way.
        m_harness.backend().setFault(QStringLiteral("/api/iap/receipt/verify"), {{"delayMs", 500}}, 1);
        QList<IapReceipts::Outcome> outcomes;
        // Both calls report to the same list, so it records the order of the outcomes as well as
        // their number.
        auto record = [&outcomes](IapReceipts::Outcome outcome, const QJsonObject &) { outcomes << outcome; };
        IapReceipts::instance().verify(row, record);
        // The mark must be set by the time verify returns, before the event loop runs, or the call
        // right after it could send the receipt again.
        QVERIFY(IapReceipts::instance().isInFlight(row.receipt()));
        IapReceipts::instance().verify(row, record);
        // The worker's pass skips it too.
        PayMananger worker(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 10000);
        // The refused second call reports first because it waits for no reply. The first call's
        // confirmation comes after the delay.
        QCOMPARE(outcomes, QList<IapReceipts::Outcome>(
                               {IapReceipts::Outcome::NotSent, IapReceipts::Outcome::Confirmed}));
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
        // Any second send would have left while the first was held back.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 1);
        QCOMPARE(walletflow::backendCoins(m_harness), 160);
    }

    void workerGoesOnAfterAPassOfRefusals()
    {
        PayMananger::shareInstance()->stop();
        // Two receipts the back-end refuses outright: deleted, and the worker keeps checking.
        const QString notAReceipt = QString::fromLatin1(QByteArray("not a receipt").toBase64());
        for (const char *order : {"bogus-1", "bogus-2"})
            QVERIFY(DataServerSqlite::instance().insertRecipt(notAReceipt + QLatin1String(order),
                                                              QLatin1String(order), QStringLiteral("10001"),
                                                              QString(), QStringLiteral("1")));
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        // The spy is set up before the worker starts, so the first pass is recorded too.
        QSignalSpy passes(&worker, &PayMananger::passFinished);
        worker.start();
        // The signal's first argument is compared with 2, the number of rows, so the wait ends on
        // a pass that dealt with both.
        QTRY_VERIFY_WITH_TIMEOUT(!passes.isEmpty() && passes.last().at(0).toInt() == 2, 10000);
        QVERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
        // One send for each row. A refused receipt that was not deleted would be sent again at
        // every pass.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 2);
        // A receipt kept later is still sent.
        storedRow(QStringLiteral("t-later"), QStringLiteral("10001"));
        // The worker is still the one started above. It has to find a row added after a pass in
        // which everything was refused.
        QTRY_COMPARE_WITH_TIMEOUT(walletflow::backendCoins(m_harness), 160, 10000);
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
    }

    void paymentWithoutOrderIdIsKeptUnderItsTransaction()
    {
        // A payment that carried no order id (made outside the purchase screen): kept as
        // "iap-<transaction id>", sent under that id and credited on an order made for it.
        PayMananger::shareInstance()->stop();
        // The outage keeps the row in the table, where its order id can be read. A credited
        // receipt would be deleted at once.
        m_harness.backend().setState({{"appStoreDown", true}});
        // The payment goes straight to the store with an empty order id, so neither the purchase
        // screen nor an order is involved.
        AppStore::instance().addPayment(QStringLiteral("com.clawplay.coins.6"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 1,
                                  10000);
        const QJsonArray purchases = m_harness.backend().state().value("storePurchases").toArray();
        QCOMPARE(purchases.size(), 1);
        // The transaction id is made up by the store, so the expected order id is built from the
        // purchase recorded at the back-end. The row and the request must both carry exactly this
        // id.
        const QString orderId =
            QStringLiteral("iap-") + purchases.at(0).toObject().value("transactionId").toString();
        QTRY_COMPARE(DataServerSqlite::instance().selectList(true).receipts.size(), 1);
        QCOMPARE(DataServerSqlite::instance().selectList(true).receipts.at(0).orderId(), orderId);
        QCOMPARE(m_harness.backend()
                     .requestsTo(QStringLiteral("/api/iap/receipt/verify"))
                     .at(0)
                     .toObject()
                     .value("body")
                     .toObject()
                     .value("orderId")
                     .toString(),
                 orderId);
        m_harness.backend().setState({{"appStoreDown", false}});
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        worker.start();
        // The kept row is enough for the credit: the worker sends it once the store is back, and
        // 100 becomes 160.
        QTRY_COMPARE_WITH_TIMEOUT(walletflow::backendCoins(m_harness), 160, 10000);
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
    }

    void anotherAccountsPurchaseIsKeptForItsBuyer()
    {
        PayMananger::shareInstance()->stop();
        // Read before anything happens and compared later, so the test does not depend on how much
        // the second account holds.
        const int otherCoins = walletflow::backendCoins(m_harness, QStringLiteral("10002"));
        // 10001 orders and is recorded as the buyer; the store hands the charged purchase back while
        // 10002 is signed in.
        const QString orderId =
            m_harness.backend()
                .postApi(QStringLiteral("iap/order/create"), {{"userId", "10001"},
                                                              {"uuid", DataUtil::uuid()},
                                                              {"productId", "com.clawplay.coins.6"},
                                                              {"title", "苹果内支付"}})
                .value("data")
                .toObject()
                .value("orderId")
                .toString();
        QVERIFY(!orderId.isEmpty());
        // The call takes just the order id and files it under the user signed in at that moment,
        // so it must come before the sign-in of 10002.
        QVERIFY(IapReceipts::instance().recordBuyer(orderId));
        walletflow::signIn(m_harness, QStringLiteral("10002"));
        // The spy must exist before the payment, so that an early signal is not missed.
        QSignalSpy purchased(&IapReceipts::instance(), &IapReceipts::purchaseVerified);
        AppStore::instance().addPayment(QStringLiteral("com.clawplay.coins.6"), orderId);
        QTRY_COMPARE_WITH_TIMEOUT(purchased.size(), 1, 10000);
        // The signal's third argument is the outcome. NotSent is right here: the purchase was put
        // away for its buyer and not offered to the back-end under 10002.
        QCOMPARE(purchased.at(0).at(2).value<IapReceipts::Outcome>(), IapReceipts::Outcome::NotSent);
        QCOMPARE(receiptUsers(), QStringList{QStringLiteral("10001")});
        // The transaction may be finished although nothing was sent, because the row in the table
        // now holds the purchase.
        QVERIFY(m_store->transactions().isEmpty());
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 0);

        // A receipt an older start kept under the wrong account is refused for the account: kept.
        const TransactionVO misfiled =
            storedRow(QStringLiteral("t-misfiled"), QStringLiteral("10002"), orderId);
        // The second argument of this signal is the outcome. The spy is needed because verify is
        // called without a callback here.
        QSignalSpy answered(&IapReceipts::instance(), &IapReceipts::receiptAnswered);
        IapReceipts::instance().verify(misfiled);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
        QCOMPARE(answered.at(0).at(1).value<IapReceipts::Outcome>(), IapReceipts::Outcome::KeepForLater);
        // One row for each account: the buyer's own and the misfiled one. A refusal over the
        // account must not delete a receipt that was paid for.
        QCOMPARE(receiptUsers(), QStringList({QStringLiteral("10001"), QStringLiteral("10002")}));
        QCOMPARE(walletflow::backendCoins(m_harness, QStringLiteral("10002")), otherCoins);

        // The buyer signs in again: the purchase goes as theirs.
        walletflow::signIn(m_harness, QStringLiteral("10001"));
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(walletflow::backendCoins(m_harness), 160, 10000);
        // The worker sends just the signed-in user's rows: 10001's is credited and deleted, while
        // the one filed under 10002 stays.
        QTRY_COMPARE(receiptUsers(), QStringList{QStringLiteral("10002")});
    }

    void receiptKeptAlreadyStaysItsBuyers()
    {
        // A payment made without a buyer record (it carried no order id) was kept under its buyer, and the
        // program ended before the store's transaction was finished. The store hands it back while another
        // account is signed in: it stays the buyer's, never sent as the other account's.
        PayMananger::shareInstance()->stop();
        const int otherCoins = walletflow::backendCoins(m_harness, QStringLiteral("10002"));
        // The same receipt text goes into the table and into the queue file below. That is how the
        // purchase handed back can be matched with the row, since it carries no order id.
        const QString receipt = storeCharge(QStringLiteral("t-kept"));
        QVERIFY(!receipt.isEmpty());
        QVERIFY(DataServerSqlite::instance().insertRecipt(
            receipt, QStringLiteral("iap-t-kept"), QStringLiteral("10001"), QString(), QStringLiteral("1")));
        walletflow::signIn(m_harness, QStringLiteral("10002"));
        // A second queue file stands for what the ended program left behind: a purchase that is
        // charged but not finished, with an empty user because no order id travelled with it.
        const QString queue = m_queue->filePath(QStringLiteral("left-over.json"));
        {
            // The inner block closes the file, and so writes it out, before the new store reads
            // it.
            QFile file(queue);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(QJsonArray{QJsonObject{{"id", "t-kept"},
                                                            {"product", "com.clawplay.coins.6"},
                                                            {"user", ""},
                                                            {"state", "purchased"},
                                                            {"error", 0},
                                                            {"receipt", receipt}}})
                           .toJson(QJsonDocument::Compact));
        }
        QSignalSpy purchased(&IapReceipts::instance(), &IapReceipts::purchaseVerified);
        auto store = std::make_unique<AppStoreFake>(queue);
        // Points to the new store from here on, since setInstance replaces the one that init
        // installed.
        m_store = store.get();
        AppStore::setInstance(std::move(store));
        // Called again for the new store, so that the purchase waiting in its queue is taken up as
        // at a program start.
        IapReceipts::instance().start();
        QTRY_COMPARE_WITH_TIMEOUT(purchased.size(), 1, 10000);
        QCOMPARE(purchased.at(0).at(2).value<IapReceipts::Outcome>(), IapReceipts::Outcome::NotSent);
        // Still one row with its first owner: handing the purchase back neither adds a second row
        // for 10002 nor moves the existing one.
        QCOMPARE(receiptUsers(), QStringList{QStringLiteral("10001")});
        QVERIFY(m_store->transactions().isEmpty());
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 0);
        QCOMPARE(walletflow::backendCoins(m_harness, QStringLiteral("10002")), otherCoins);

        // The buyer signs in again: the purchase goes as theirs.
        walletflow::signIn(m_harness, QStringLiteral("10001"));
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        worker.start();
        // One credit of 60 although the receipt was both stored and handed back.
        QTRY_COMPARE_WITH_TIMEOUT(walletflow::backendCoins(m_harness), 160, 10000);
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
    }

    void rechargeRulesPage()
    {
        auto *recharge = new MyCoinCtrl;
        walletflow::push(m_harness, recharge);
        recharge->helpAction();
        PayRuleCtrl *rules = nullptr;
        QTRY_VERIFY((rules = m_harness.top<PayRuleCtrl>()) != nullptr);
        // The page counts as shown once its transition is over. Checked earlier, the text might
        // not be visible and the picture could catch it half way.
        QTRY_COMPARE(rules->appearance(), ViewController::Appearance::Appeared);
        QVERIFY(rules->findChild<QLabel *>(QStringLiteral("rulesText"))->isVisible());
        QVERIFY(!saveScreenshot(rules->window(), QStringLiteral("wallet_recharge_rules")).isEmpty());
    }

private:
    // Walks from the recharge page to the purchase screen of the 60-coin product and returns once
    // that screen has fully appeared. Nothing is bought yet, so callers can set faults before or
    // after it, as long as they do so before the confirm button is tapped.
    PayCtrl *openPurchase()
    {
        auto *recharge = new MyCoinCtrl;
        walletflow::push(m_harness, recharge);
        // The QTRY macros leave a function with a bare return, which one that returns a pointer
        // does not allow. A failure inside the lambda marks the test as failed but ends just the
        // lambda.
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(recharge->tileGrid() ? recharge->tileGrid()->count() : 0, 6, 10000);
        }();
        // The six-yuan product.
        walletflow::tap(recharge->tileGrid()->tile(5));
        recharge->payBtnAction();
        PayCtrl *screen = nullptr;
        // A lambda of its own for the same reason. Here the second check needs the screen that the
        // first one found, so both stand together.
        [&] {
            QTRY_VERIFY((screen = m_harness.top<PayCtrl>()) != nullptr);
            QTRY_COMPARE(screen->appearance(), ViewController::Appearance::Appeared);
        }();
        return screen;
    }
    // Charges a purchase at the back-end's pay sandbox without the program's store knowing of it,
    // and returns the receipt. An answer that is no JSON object or has no receipt gives an empty
    // string.
    QString storeCharge(const QString &transactionId, const QString &orderId = {})
    {
        const auto answer = BackendProcess::fetch(
            "POST", m_harness.backend().httpBase() + QStringLiteral("/pay/appstore/buy"),
            QJsonDocument(QJsonObject{{"transactionId", transactionId},
                                      {"productId", "com.clawplay.coins.6"},
                                      {"applicationUsername", orderId}})
                .toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(answer.body).object().value("receipt").toString();
    }
    // A purchase charged at the store (through the pay sandbox) and its receipt kept for `userId`.
    TransactionVO storedRow(const QString &transactionId, const QString &userId, const QString &orderId = {})
    {
        // The returned row and the stored one have the same values, so a test can verify the row
        // directly while the worker finds the same receipt in the table. Without an order id the
        // row gets one from its transaction: "t-twice" becomes "iap-t-twice".
        TransactionVO row;
        row.setReceipt(storeCharge(transactionId, orderId));
        row.setOrderId(orderId.isEmpty() ? QStringLiteral("iap-") + transactionId : orderId);
        row.setUserId(userId);
        row.setChooseEnv(QStringLiteral("1"));
        [&] {
            QVERIFY(DataServerSqlite::instance().insertRecipt(row.receipt(), row.orderId(), userId, QString(),
                                                              QStringLiteral("1")));
        }();
        return row;
    }
    // The owners of the stored receipts, one entry for each row, so that two rows of one user show
    // twice. Sorted, because the tests should not depend on the order in which the table returns
    // them.
    static QStringList receiptUsers()
    {
        QStringList users;
        for (const TransactionVO &row : DataServerSqlite::instance().selectList(true).receipts)
            users.append(row.userId());
        users.sort();
        return users;
    }
    // Damages the receipt table's file for as long as it lives, then puts the file back.
    class DamagedReceiptTable final
    {
    public:
        DamagedReceiptTable() : m_file(DataServerSqlite::instance().fileName())
        {
            // The content is read before the file is opened again for truncation, as that would
            // empty it. 4096 bytes of 'x' do not begin with the header of an SQLite file, so it
            // can no longer be read as a database.
            QFile file(m_file);
            if (file.open(QIODevice::ReadOnly))
                m_saved = file.readAll();
            file.close();
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                m_damaged = file.write(QByteArray(4096, 'x')) == 4096;
        }
        ~DamagedReceiptTable()
        {
            // Writes the saved bytes over the filler, so that rows present before the damage are
            // back.
            QFile file(m_file);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(m_saved);
        }
        // A copy would write the file back a second time, possibly over rows stored since the
        // first.
        DamagedReceiptTable(const DamagedReceiptTable &) = delete;
        DamagedReceiptTable &operator=(const DamagedReceiptTable &) = delete;
        // Both parts are needed: the filler was written in full, and the table really fails to
        // answer. A query that still worked would make the damage meaningless.
        bool isDamaged() const { return m_damaged && !DataServerSqlite::instance().selectList(true).ok; }

    private:
        QString m_file;
        // The whole file as it was, held in memory and not beside the original.
        QByteArray m_saved;
        bool m_damaged = false;
    };

    // Deletes row by row through the table's own interface, for all users, so a receipt left by
    // one test cannot be sent or counted in the next.
    static void clearReceipts()
    {
        for (const TransactionVO &row : DataServerSqlite::instance().selectList(true).receipts)
            DataServerSqlite::instance().deleteByReceipt(row.receipt());
    }

    LaunchHarness m_harness;
    // The directory of the store's queue file. It has to outlive the store, so it is replaced in
    // init, after cleanup has taken the old store away.
    std::unique_ptr<QTemporaryDir> m_queue;
    AppStoreFake *m_store = nullptr;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eWalletIap)
#include "tst_e2e_wallet_iap.moc"
