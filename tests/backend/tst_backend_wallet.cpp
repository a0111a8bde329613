// The back-end's wallet where it decides on its own: a payment credits once however often its callback or
// receipt arrives, orders and exchanges are checked, and a fault can drop an answer after the work is done.
#include "BackendProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

class TestBackendWallet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }
    // Runs before each data row as well as each plain test, so rows can't see each other's orders
    // or coins. Faults are cleared here because a test that stops at a failed check never reaches
    // its own clearFaults(). The session is made last, on the state the reset left.
    void init()
    {
        m_backend.reset();
        m_backend.clearFaults();
        m_session = m_backend.createSession(QStringLiteral("10001"));
    }

    void signedOutRequestsAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path :
             {"wallet/coin/get", "wallet/score/get", "coin/order/create", "wallet/score/to/coin",
              "coin/order/history", "record/coin/list", "record/score/detail", "record/score/exchange",
              "iap/order/create", "iap/receipt/verify"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void signedOutRequestsAreRefused()
    {
        QFETCH(QString, path);
        // The user id is one that has a session, so the refusal can come only from the uuid not
        // matching it.
        const QJsonObject reply = post(path, {{"userId", "10001"}, {"uuid", "not-the-session"}});
        QCOMPARE(reply.value("status").toString(), QStringLiteral("FAIL"));
        QCOMPARE(reply.value("error").toArray().at(0).toObject().value("errorCode").toString(),
                 QStringLiteral("01-006-002"));
    }

    void coinOrderChecksItsAmount_data()
    {
        // QtTest wants each cell to have exactly its column's type. The values are wrapped in
        // QJsonValue so that one column can carry strings, numbers and null.
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<QJsonValue>("coins");
        QTest::addColumn<bool>("taken");
        QTest::newRow("600 fen, 60 coins") << QJsonValue("600") << QJsonValue("60") << true;
        QTest::newRow("numbers") << QJsonValue(600) << QJsonValue(60) << true;
        QTest::newRow("zero") << QJsonValue("0") << QJsonValue("0") << false;
        QTest::newRow("negative") << QJsonValue("-600") << QJsonValue("-60") << false;
        // Ten fen buy one coin: 600 goes with 60, and 600 coins for 600 fen is refused.
        QTest::newRow("coins not a tenth") << QJsonValue("600") << QJsonValue("600") << false;
        // "6e2" would be 600 to a floating-point parser; the row pins that amounts written with an
        // exponent are not taken.
        QTest::newRow("not a number") << QJsonValue("6e2") << QJsonValue("60") << false;
        // A default QJsonValue is null, so the request still carries both keys, with null as their
        // value.
        QTest::newRow("missing") << QJsonValue() << QJsonValue() << false;
    }
    void coinOrderChecksItsAmount()
    {
        QFETCH(QJsonValue, amount);
        QFETCH(QJsonValue, coins);
        QFETCH(bool, taken);
        const QJsonObject reply = createOrder("WX_APP", amount, coins);
        QCOMPARE(reply.value("status").toString(), taken ? QStringLiteral("OK") : QStringLiteral("FAIL"));
    }

    void paidOrderCreditsOnce_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("WeChat Pay") << "WX_APP";
        QTest::newRow("Alipay") << "ALI_APP";
    }
    void paidOrderCreditsOnce()
    {
        QFETCH(QString, channel);
        const QJsonObject payment = openPayment(channel, 600);
        QVERIFY(!payment.isEmpty());
        // The notice names the payment by what the pay server returned for that channel: prepayId
        // for WX_APP, orderString for ALI_APP. It carries no amount, so the credit has to come
        // from the stored order.
        QJsonObject notice{{"channel", channel}, {"result", "SUCCESS"}};
        if (channel == QLatin1String("WX_APP"))
            notice.insert("prepayId", payment.value("prepayId"));
        else
            notice.insert("orderString", payment.value("orderString"));
        // Repeats are answered OK like the first notice, so a sender that retries until it hears
        // OK will stop. The balance below shows that just one of the three credited: 100 + 60, not
        // 100 + 180.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pay("pay/notify", notice).value("status").toString(), QStringLiteral("OK"));
        QCOMPARE(coins(), 100 + 60);
        const QJsonArray orders = post("coin/order/history", auth()).value("data").toArray();
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.at(0).toObject().value("status").toInt(), 2);
        // A cancel arriving after the payment does not take it back.
        notice.insert("result", "CANCEL");
        // The answer to the late cancel is left open; what counts is that the order keeps status
        // 2.
        pay("pay/notify", notice);
        QCOMPARE(post("coin/order/history", auth())
                     .value("data")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("status")
                     .toInt(),
                 2);
    }

    void payServerRefusesWhatTheBackEndDidNotSign_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("signature") << "appSign" << QJsonValue("forged");
        QTest::newRow("amount") << "totalFee" << QJsonValue("1");
        QTest::newRow("order") << "billNo" << QJsonValue("CO-unknown");
        QTest::newRow("pay id") << "qomziAppId" << QJsonValue("someone-else");
    }
    void payServerRefusesWhatTheBackEndDidNotSign()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        const QJsonObject order = createOrder("WX_APP", "600", "60").value("data").toObject();
        QJsonObject body{{"qomziAppId", "demo-pay-0001"},
                         {"timestamp", order.value("timestamp")},
                         {"appSign", order.value("sign")},
                         {"totalFee", "600"},
                         {"title", "t"},
                         {"billNo", order.value("orderId")},
                         {"channel", "WX_APP"}};
        // The unchanged body has to pass first. It shows that the request is otherwise complete,
        // so the refusal below can be put down to the one field that is replaced.
        QVERIFY(pay("pay/create/order", body).contains("prepayId"));
        body.insert(field, value);
        const QJsonObject refused = pay("pay/create/order", body);
        QVERIFY(refused.contains("errDetail"));
        QVERIFY(!refused.contains("prepayId"));
    }

    void exchangeMovesTenPointsACoin_data()
    {
        QTest::addColumn<QJsonValue>("coin");
        QTest::addColumn<int>("coinsAfter");
        QTest::addColumn<int>("pointsAfter");
        // Starting from 100 coins and 50 points, 5 coins cost 50 points and leave 105 and 0.
        QTest::newRow("5 coins") << QJsonValue("5") << 105 << 0;
        // "002" is read as 2: 20 points go, 30 stay, and the coins rise to 102.
        QTest::newRow("leading zeros") << QJsonValue("002") << 102 << 30;
        // 6 coins would need 60 points and there are 50. The exchange is all or nothing: it does
        // not fall back to the 5 coins that could be paid for.
        QTest::newRow("more than the points") << QJsonValue("6") << 100 << 50;
        QTest::newRow("zero") << QJsonValue("0") << 100 << 50;
        QTest::newRow("text") << QJsonValue("abc") << 100 << 50;
    }
    void exchangeMovesTenPointsACoin()
    {
        QFETCH(QJsonValue, coin);
        QFETCH(int, coinsAfter);
        QFETCH(int, pointsAfter);
        QJsonObject body = auth();
        body.insert("coin", coin);
        // The reply is not looked at. A row passes on the two balances alone, which also catches
        // an exchange that moves one side without the other.
        post("wallet/score/to/coin", body);
        QCOMPARE(coins(), coinsAfter);
        QCOMPARE(post("wallet/score/get", auth()).value("data").toInt(), pointsAfter);
    }

    void receiptCreditsItsOrderOnce()
    {
        const QString orderId = iapOrder("com.clawplay.coins.6");
        // The receipt ties transaction, product and order together. Sending it again must be
        // harmless, because a client that missed the answer has no other way to learn the outcome.
        const QString receipt = buy("t-1", "com.clawplay.coins.6", orderId);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(verify(receipt, orderId).value("status").toString(), QStringLiteral("OK"));
        // The product is worth 60 coins here, so one credit gives 160; three would give 280.
        QCOMPARE(coins(), 160);
        // The same transaction charged again by the store is still one purchase.
        QCOMPARE(buy("t-1", "com.clawplay.coins.6", orderId), receipt);
        verify(receipt, orderId);
        QCOMPARE(coins(), 160);
    }

    // A product the operator cannot price is not sold: no order for it, no charge by the store, no coins.
    void unpricedProductIsNotSold_data()
    {
        QTest::addColumn<QJsonValue>("price");
        QTest::addColumn<QJsonValue>("coinsGiven");
        QTest::newRow("price not an amount") << QJsonValue("6abc") << QJsonValue("65");
        QTest::newRow("price zero") << QJsonValue("0") << QJsonValue("65");
        QTest::newRow("no price") << QJsonValue() << QJsonValue("65");
        QTest::newRow("no coins") << QJsonValue("6") << QJsonValue("0");
    }
    void unpricedProductIsNotSold()
    {
        QFETCH(QJsonValue, price);
        QFETCH(QJsonValue, coinsGiven);
        QJsonObject item{{"productId", "com.clawplay.coins.6"}, {"coins", coinsGiven}};
        // For the "no price" row the key is left out altogether, unlike the null that other tests
        // send for a missing value.
        if (!price.isNull())
            item.insert("price", price);
        // Replaces the product list with this single item, so the product id used below can't be
        // found with a good price elsewhere in the list.
        m_backend.setState({{"walletProducts", QJsonObject{{"2", QJsonArray{item}}}}});
        QJsonObject body = auth();
        body.insert("productId", "com.clawplay.coins.6");
        const QJsonObject order = post("iap/order/create", body);
        QCOMPARE(order.value("status").toString(), QStringLiteral("FAIL"));
        // Indexing a QJsonValue that lacks the element gives an undefined value, and toString()
        // turns that into an empty string. A reply of another shape therefore fails the comparison
        // and does not crash the test.
        QCOMPARE(order["error"][0][QLatin1String("errorCode")].toString(), QStringLiteral("37-001-001"));
        // Goes to the store directly, without an order, since none could be made. The store has to
        // refuse the product on its own account and not lean on the order check.
        const QString receipt = buy("t-1", "com.clawplay.coins.6", QString());
        QVERIFY(receipt.isEmpty());
        QCOMPARE(verify("%%%", QString()).value("status").toString(), QStringLiteral("FAIL"));
        QCOMPARE(coins(), 100);
        // A refused order must leave no record either, or it would show up in the user's history.
        QVERIFY(m_backend.state().value("coinOrders").toArray().isEmpty());
    }

    void receiptIsCheckedAgainstTheStore()
    {
        const QString orderId = iapOrder("com.clawplay.coins.6");
        // Well formed in every respect but one: this transaction never went through buy().
        // Decoding the receipt is therefore not enough to accept it; the store's own record
        // decides.
        const QByteArray forged = QJsonDocument(QJsonObject{{"transactionId", "never-charged"},
                                                            {"productId", "com.clawplay.coins.6"},
                                                            {"applicationUsername", orderId}})
                                      .toJson(QJsonDocument::Compact)
                                      .toBase64();
        QCOMPARE(verify(QString::fromLatin1(forged), orderId).value("status").toString(),
                 QStringLiteral("FAIL"));
        // The other way to fail: text that isn't Base64 at all gets an ordinary FAIL reply.
        QCOMPARE(verify("%%%", orderId).value("status").toString(), QStringLiteral("FAIL"));
        QCOMPARE(coins(), 100);
    }

    void storeDownKeepsTheReceiptForLater()
    {
        const QString orderId = iapOrder("com.clawplay.coins.6");
        const QString receipt = buy("t-2", "com.clawplay.coins.6", orderId);
        // Set after the purchase, so that order and receipt already exist. setState() has to leave
        // them in place, as the same pair is accepted further down.
        m_backend.setState({{"appStoreDown", true}});
        // An unreachable store has an error code of its own. Nothing is credited and nothing is
        // used up, so the same receipt still brings its 60 coins once the store answers again.
        QCOMPARE(
            verify(receipt, orderId).value("error").toArray().at(0).toObject().value("errorCode").toString(),
            QStringLiteral("37-002-208"));
        QCOMPARE(coins(), 100);
        m_backend.setState({{"appStoreDown", false}});
        QCOMPARE(verify(receipt, orderId).value("status").toString(), QStringLiteral("OK"));
        QCOMPARE(coins(), 160);
    }

    void dropAfterProcessingStillDoesTheWork()
    {
        const QString orderId = iapOrder("com.clawplay.coins.6");
        const QString receipt = buy("t-3", "com.clawplay.coins.6", orderId);
        // Until cleared: a connection closed without an answer may be sent again by the HTTP stack.
        m_backend.setFault("/api/iap/receipt/verify", {{"dropAfter", true}});
        // Without an answer there is no JSON to parse, and verify() gives an empty object. The
        // fault is tied to the path of this one call, so coins() can still ask for the balance
        // while it is set.
        QVERIFY(verify(receipt, orderId).isEmpty()); // no answer
        QCOMPARE(coins(), 160);
        m_backend.clearFaults();
        // What a client does after a lost answer: it sends the same receipt again. It gets its OK,
        // and the balance stays at 160 because the credit was made the first time.
        QCOMPARE(verify(receipt, orderId).value("status").toString(), QStringLiteral("OK"));
        QCOMPARE(coins(), 160);
    }

    void historyComesInPages()
    {
        QJsonArray orders;
        for (int i = 0; i < 45; ++i)
            orders.append(QJsonObject{{"orderId", QStringLiteral("CO%1").arg(i)},
                                      {"userId", "10001"},
                                      {"channel", "WX_APP"},
                                      {"amount", 600},
                                      {"coinNumber", 60},
                                      {"status", 2},
                                      {"createTime", "2026-12-01 10:00:00"}});
        // Writes the orders straight into the state, which spares 45 rounds of ordering and
        // paying.
        m_backend.setState({{"coinOrders", orders}});
        QJsonObject body = auth();
        body.insert("pageSize", "20");
        // 45 rows at 20 a page give 20, 20 and 5. Pages count from 1, and one past the end is an
        // empty list, not an error. The total stays 45 on each page, so a client can tell from any
        // of them how far to go.
        for (const auto &[page, rows] : {std::pair{1, 20}, {2, 20}, {3, 5}, {4, 0}}) {
            body.insert("page", QString::number(page));
            const QJsonObject reply = post("coin/order/history", body);
            QCOMPARE(reply.value("iTotalDisplayRecords").toInt(), 45);
            QCOMPARE(reply.value("data").toArray().size(), rows);
        }
        // The orders share one createTime, so the time can't settle the order between them. The
        // last one appended, CO44, has to come first.
        body.insert("page", "1");
        // Newest first.
        QCOMPARE(post("coin/order/history", body)
                     .value("data")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("orderId")
                     .toString(),
                 QStringLiteral("CO44"));
    }

private:
    QJsonObject auth() const { return {{"userId", "10001"}, {"uuid", m_session.value("uuid")}}; }

    QJsonObject post(const QString &path, const QJsonObject &body) { return m_backend.postApi(path, body); }
    // The pay server and the store take no session, so this bypasses postApi() and auth(). A body
    // that isn't a JSON object becomes an empty QJsonObject, which is why callers test with
    // contains() or isEmpty().
    QJsonObject pay(const QString &path, const QJsonObject &body)
    {
        return QJsonDocument::fromJson(
                   BackendProcess::fetch("POST", m_backend.httpBase() + "/pay/" + path,
                                         QJsonDocument(body).toJson(QJsonDocument::Compact))
                       .body)
            .object();
    }
    // toInt() gives 0 for anything that isn't a number. A refused request therefore reads as 0
    // coins, which differs from the 100 and more that the tests expect.
    int coins() { return post("wallet/coin/get", auth()).value("data").toInt(); }

    // Amount and coins go out exactly as given, so a test can send wrong types and pairs that
    // don't match. The parameter coins hides the method of the same name in here.
    QJsonObject createOrder(const QString &channel, const QJsonValue &amount, const QJsonValue &coins)
    {
        QJsonObject body = auth();
        body.insert("coinNumber", coins);
        body.insert("amount", amount);
        body.insert("orderChannel", channel);
        body.insert("title", "Zendoro_娃娃币");
        body.insert("qomziPayId", "demo-pay-0001");
        return post("coin/order/create", body);
    }
    // Does both steps of opening a payment: the back-end creates and signs the order, then its
    // timestamp, sign and orderId go on to the pay server as timestamp, appSign and billNo. The
    // coins follow from the amount, 600 giving 60. The amount must be the same in both requests,
    // because the pay server refuses one that differs from the order.
    QJsonObject openPayment(const QString &channel, int amount)
    {
        const QJsonObject order = createOrder(channel, QString::number(amount), QString::number(amount / 10))
                                      .value("data")
                                      .toObject();
        return pay("pay/create/order", {{"qomziAppId", "demo-pay-0001"},
                                        {"timestamp", order.value("timestamp")},
                                        {"appSign", order.value("sign")},
                                        {"totalFee", QString::number(amount)},
                                        {"title", "t"},
                                        {"billNo", order.value("orderId")},
                                        {"channel", channel}});
    }
    // Gives an empty string when the order is refused, since the reply then has no orderId to
    // read.
    QString iapOrder(const QString &productId)
    {
        QJsonObject body = auth();
        body.insert("productId", productId);
        return post("iap/order/create", body).value("data").toObject().value("orderId").toString();
    }
    // Plays the store charging the user. An empty result means that nothing was charged; the same
    // transaction id gives the same receipt again.
    QString buy(const QString &transactionId, const QString &productId, const QString &orderId)
    {
        return pay("appstore/buy", {{"transactionId", transactionId},
                                    {"productId", productId},
                                    {"applicationUsername", orderId}})
            .value("receipt")
            .toString();
    }
    QJsonObject verify(const QString &receipt, const QString &orderId)
    {
        QJsonObject body = auth();
        body.insert("receipt", receipt);
        body.insert("orderId", orderId);
        body.insert("chooseEnv", 1);
        return post("iap/receipt/verify", body);
    }

    BackendProcess m_backend;
    // Replaced by init() before each test; auth() reads the uuid from it at the time of the call.
    QJsonObject m_session;
};

QTEST_GUILESS_MAIN(TestBackendWallet)
#include "tst_backend_wallet.moc"
