// Choosing what to exchange points for by its tile against the local back-end: the tapped tile's product is
// the one exchanged, also when two products cost the same, a price has a fraction or a product comes
// without its values.
#include "WalletFlow.h"

#include "platform/ui/list/TwoColourLabel.h"
#include "services/DataUtil.h"
#include "wallet/ChangeCoinsCtrl.h"
#include "wallet/ProductTileGrid.h"

#include <QJsonArray>
#include <QPushButton>

using namespace clawplay;
using walletflow::product;

class TestE2eWalletExchange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void init()
    {
        m_harness.resetAll();
        QVERIFY(walletflow::launchSignedIn(m_harness));
    }
    void cleanup()
    {
        walletflow::closeCustomAlerts();
        m_harness.quit();
    }

    void exchangeTakesTheTappedProduct_data()
    {
        // The reply's products, shown in this order; the first tile is chosen when the screen opens.
        QTest::addColumn<QJsonArray>("products");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("coins"); // the back-end's balance afterwards; 100 before
        QTest::newRow("two products at one price")
            << QJsonArray{product("100", "10"), product("50", "5"), product("50", "6")} << 1
            << "确认将 50 积分兑换成 5 娃娃币？" << 105;
        QTest::newRow("a price with a fraction") << QJsonArray{product("50", "5"), product("55.5", "6")} << 1
                                                 << "确认将 60 积分兑换成 6 娃娃币？" << 106;
        QTest::newRow("no price, no coins")
            << QJsonArray{product("100", "10"), product(QJsonValue::Undefined, QJsonValue::Undefined)} << 1
            << "至少兑换1娃娃币" << 100;
    }
    void exchangeTakesTheTappedProduct()
    {
        QFETCH(QJsonArray, products);
        QFETCH(int, tapped);
        QFETCH(QString, question);
        QFETCH(int, coins);
        walletflow::setBackendPoints(m_harness, 1000);
        m_harness.backend().setState({{"walletProducts", QJsonObject{{"4", products}}}});
        auto *screen = new ChangeCoinsCtrl;
        walletflow::push(m_harness, screen);
        QTRY_COMPARE(screen->tileGrid() ? screen->tileGrid()->count() : 0, int(products.size()));
        for (const QString &text : walletflow::tileTexts(screen->tileGrid()))
            QVERIFY2(!text.contains(QStringLiteral("null")), qPrintable(text));
        QVERIFY(walletflow::tap(screen->tileGrid()->tile(tapped)));
        QCOMPARE(screen->tileGrid()->highlighted(), tapped);
        QVERIFY(walletflow::tap(screen->okButton()));
        QTRY_COMPARE(walletflow::customAlertTexts(), QStringList{question});
        QVERIFY(walletflow::tapAlertOk(question));
        if (coins != 100)
            QTRY_VERIFY(walletflow::customAlertTexts().contains(QStringLiteral("兑换成功")));
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/wallet/score/to/coin")), coins == 100 ? 0 : 1);
        QCOMPARE(walletflow::backendCoins(m_harness), coins);
    }

    void pointsAreReadBackAfterAnExchange()
    {
        // The stored points are behind the server's (another device spent some): after the exchange the
        // page shows the server's figure, not the stored one less what was spent.
        walletflow::setBackendPoints(m_harness, 500);
        DataUtil::setScores(QStringLiteral("1000"));
        auto *screen = new ChangeCoinsCtrl;
        walletflow::push(m_harness, screen);
        QTRY_VERIFY(screen->tileGrid() && screen->tileGrid()->count() > 0);
        QCOMPARE(screen->scoreLabel()->text(), QStringLiteral("1000"));
        // The first tile: 50 points for 5 coins.
        QVERIFY(walletflow::tap(screen->okButton()));
        const QString question = QStringLiteral("确认将 50 积分兑换成 5 娃娃币？");
        QTRY_COMPARE(walletflow::customAlertTexts(), QStringList{question});
        QVERIFY(walletflow::tapAlertOk(question));
        QTRY_COMPARE(DataUtil::scores(), QStringLiteral("450"));
        QTRY_COMPARE(DataUtil::remainCoins(), QStringLiteral("105"));
        QCOMPARE(screen->scoreLabel()->text(), QStringLiteral("450"));
    }

private:
    LaunchHarness m_harness;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eWalletExchange)
#include "tst_e2e_wallet_exchange.moc"
