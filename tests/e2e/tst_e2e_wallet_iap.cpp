// The in-app purchase screen against the local back-end and the App Store stand-in: a purchase credited
// once, a cancelled one, a receipt kept while the store is unavailable and sent again later, and stored
// receipts that wait for their own user.
#include "WalletFlow.h"

#include "Screenshots.h"

#include "platform/sdk/AppStoreFake.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/DataServerSqlite.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/PayCtrl.h"
#include "wallet/PayMananger.h"
#include "wallet/PayRuleCtrl.h"
#include "wallet/ProductTileGrid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace clawplay;

class TestE2eWalletIap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void init()
    {
        m_harness.resetAll();
        clearReceipts();
        m_queue = std::make_unique<QTemporaryDir>();
        auto store = std::make_unique<AppStoreFake>(m_queue->filePath(QStringLiteral("queue.json")));
        m_store = store.get();
        AppStore::setInstance(std::move(store));
        QVERIFY(walletflow::launchSignedIn(m_harness));
    }
    void cleanup()
    {
        walletflow::closeCustomAlerts();
        LaunchHarness::closeAlerts();
        m_harness.quit();
        AppStore::setInstance(nullptr);
    }

    void purchaseIsCreditedOnce()
    {
        PayCtrl *screen = openPurchase();
        QCOMPARE(screen->valueLabel(0)->text(), QStringLiteral("demo01"));
        QCOMPARE(screen->valueLabel(1)->text(), QStringLiteral("60 娃娃币"));
        QCOMPARE(screen->valueLabel(2)->text(), QStringLiteral("6.00元"));
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_iap")).isEmpty());
        QVERIFY(walletflow::tap(screen->confirmButton()));
        QTRY_VERIFY_WITH_TIMEOUT(
            walletflow::customAlertTexts().contains(localizedString(QStringLiteral("pay_success"))), 10000);
        QCOMPARE(walletflow::backendCoins(m_harness), 160);
        QVERIFY(m_store->transactions().isEmpty());
        QVERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
        // The order id travelled with the payment and the receipt.
        const QJsonArray verified = m_harness.backend().requestsTo(QStringLiteral("/api/iap/receipt/verify"));
        QCOMPARE(verified.size(), 1);
        QCOMPARE(verified.at(0).toObject().value("body").toObject().value("orderId").toString(),
                 screen->orderID());
        QVERIFY(
            !verified.at(0).toObject().value("body").toObject().value("receipt").toString().contains('\n'));
        // The alert closes the screen.
        QVERIFY(walletflow::tapAlertOk(localizedString(QStringLiteral("pay_success"))));
        QTRY_VERIFY(qobject_cast<MyCoinCtrl *>(m_harness.topScreen()));
    }

    void cancelledPurchase()
    {
        m_store->setFailureCode(2);
        PayCtrl *screen = openPurchase();
        QVERIFY(walletflow::tap(screen->confirmButton()));
        QTRY_VERIFY_WITH_TIMEOUT(
            walletflow::customAlertTexts().contains(localizedString(QStringLiteral("order_be_canceld"))),
            10000);
        QVERIFY(m_store->transactions().isEmpty());
        QCOMPARE(walletflow::backendCoins(m_harness), 100);
    }

    void unavailableStoreKeepsTheReceiptForLater()
    {
        m_harness.backend().setState({{"appStoreDown", true}});
        PayCtrl *screen = openPurchase();
        QVERIFY(walletflow::tap(screen->confirmButton()));
        QTRY_COMPARE_WITH_TIMEOUT(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 1,
                                  10000);
        QTRY_COMPARE(DataServerSqlite::instance().selectList(true).receipts.size(), 1);
        QVERIFY(m_store->transactions().isEmpty()); // finished: the receipt is safe in the table
        QCOMPARE(walletflow::backendCoins(m_harness), 100);
        QVERIFY(walletflow::customAlerts().isEmpty());

        m_harness.backend().setState({{"appStoreDown", false}});
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(walletflow::backendCoins(m_harness), 160, 10000);
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
        // Further passes find nothing to send and credit nothing more.
        const int passes = worker.passCount();
        QTRY_VERIFY(worker.passCount() > passes + 2);
        QCOMPARE(walletflow::backendCoins(m_harness), 160);
    }

    void storedReceiptWaitsForItsOwnUser()
    {
        const QString receipt = storeCharge(QStringLiteral("t-other"));
        QVERIFY(DataServerSqlite::instance().insertRecipt(
            receipt, QStringLiteral("iap-t-other"), QStringLiteral("10002"), QString(), QStringLiteral("1")));
        PayMananger worker(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        worker.start();
        QTRY_VERIFY(worker.passCount() > 3);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 0);
        // Its own user signs in: it goes, with that user.
        QJsonArray users = m_harness.backend().state().value("users").toArray();
        users.append(QJsonObject{{"userId", "10002"}, {"nickName", "玩家二"}, {"coins", 0}, {"points", 0}});
        m_harness.backend().setState({{"users", users}});
        walletflow::signIn(m_harness, QStringLiteral("10002"));
        QTRY_COMPARE(m_harness.requestCount(QStringLiteral("/api/iap/receipt/verify")), 1);
        QTRY_VERIFY(DataServerSqlite::instance().selectList(true).receipts.isEmpty());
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

    void rechargeRulesPage()
    {
        auto *recharge = new MyCoinCtrl;
        walletflow::push(m_harness, recharge);
        recharge->helpAction();
        PayRuleCtrl *rules = nullptr;
        QTRY_VERIFY((rules = m_harness.top<PayRuleCtrl>()) != nullptr);
        QTRY_COMPARE(rules->appearance(), ViewController::Appearance::Appeared);
        QVERIFY(rules->findChild<QLabel *>(QStringLiteral("rulesText"))->isVisible());
        QVERIFY(!saveScreenshot(rules->window(), QStringLiteral("wallet_recharge_rules")).isEmpty());
    }

private:
    PayCtrl *openPurchase()
    {
        auto *recharge = new MyCoinCtrl;
        walletflow::push(m_harness, recharge);
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(recharge->tileGrid() ? recharge->tileGrid()->count() : 0, 6, 10000);
        }();
        // The six-yuan product.
        walletflow::tap(recharge->tileGrid()->tile(5));
        recharge->payBtnAction();
        PayCtrl *screen = nullptr;
        [&] {
            QTRY_VERIFY((screen = m_harness.top<PayCtrl>()) != nullptr);
            QTRY_COMPARE(screen->appearance(), ViewController::Appearance::Appeared);
        }();
        return screen;
    }
    QString storeCharge(const QString &transactionId)
    {
        const auto answer = BackendProcess::fetch(
            "POST", m_harness.backend().httpBase() + QStringLiteral("/pay/appstore/buy"),
            QJsonDocument(
                QJsonObject{{"transactionId", transactionId}, {"productId", "com.clawplay.coins.6"}})
                .toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(answer.body).object().value("receipt").toString();
    }
    static void clearReceipts()
    {
        for (const TransactionVO &row : DataServerSqlite::instance().selectList(true).receipts)
            DataServerSqlite::instance().deleteByReceipt(row.receipt());
    }

    LaunchHarness m_harness;
    std::unique_ptr<QTemporaryDir> m_queue;
    AppStoreFake *m_store = nullptr;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eWalletIap)
#include "tst_e2e_wallet_iap.moc"
