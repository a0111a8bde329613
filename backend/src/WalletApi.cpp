/*
 * Serves the wallet: balances, coin orders and their payment, points exchange, record lists and
 * in-app purchases. Handlers find the user through Ledger, read orders, purchases and payment
 * sessions from the server's shared JSON state and write changed copies back to it. A coin order
 * runs through createCoinOrder(), payServerOrder() and payNotify(), tied together first by a
 * signature kept with the order and then by a one-time random token. An in-app purchase is
 * recorded by storeBuy() and credited by verifyReceipt(). Both ways end in markPaid(), which adds
 * an order's coins a single time.
 */
#include "WalletApi.h"

#include "BackendServer.h"
#include "Ledger.h"
#include "LobbyApi.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace backend {

namespace {

// Keys into the server's state. Orders are an array that addOrder() only appends to; the order
// numbers depend on its length.
const QString kOrders = QStringLiteral("coinOrders");
// An array with one record per store transaction id; the "credited" flag in a record tells whether
// its coins were given.
const QString kPurchases = QStringLiteral("storePurchases");
// An object from payment token to order id. Entries stay after a result arrives, so a provider may
// report the same payment again.
const QString kSessions = QStringLiteral("paySessions");

// Order status codes as the bill list reads them: 0 created and not paid yet, 1 payment failed,
// 2 paid, 4 payment cancelled.
constexpr int kCreated = 0;
// Not final: markPaid() still accepts a failed or cancelled order when a later payment succeeds.
constexpr int kFailed = 1;
// Final: markPaid() and markUnpaid() both leave an order alone once it has this status.
constexpr int kPaid = 2;
constexpr int kCancelled = 4;

// The largest coin order the operator takes (one million yuan in fen); bigger amounts are refused.
constexpr qint64 kMaxAmountFen = 100000000;

// A whole, positive decimal number from a text or JSON number ("007" reads 7); 0 for anything else.
qint64 positiveNumber(const QJsonValue &value)
{
    // Spaces around the number are dropped, so " 42 " reads 42.
    QString text = Ledger::text(value).trimmed();
    // Twelve digits at most fit a qint64 with room to spare, so the conversion below cannot
    // overflow.
    if (text.isEmpty() || text.size() > 12)
        return 0;
    // isDigit() also accepts the digits of other scripts, hence the second test for ASCII. A sign
    // or a point fails too: "-5" and "1.5" both read 0.
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 127)
            return 0;
    }
    // "000" gives 0 as well, so callers cannot tell a zero from unreadable input and treat both as
    // a refusal.
    return text.toLongLong();
}

// A product's price in fen: whole yuan with at most two decimals ("6", "6.5", "6.05") as text or a
// JSON number; 0 for anything else.
qint64 priceFen(const QJsonValue &value)
{
    // The range is tested before rounding, so qRound64() only sees values it can hold. The
    // tolerance forgives binary fractions but not a third decimal: 6.05 gives 605, while 6.055 is
    // about half a fen away from a whole one and gives 0.
    if (value.isDouble()) {
        const double yuan = value.toDouble();
        const qint64 fen = yuan > 0 && yuan < 1e9 ? qRound64(yuan * 100) : 0;
        return fen > 0 && std::abs(yuan * 100 - double(fen)) < 1e-6 ? fen : 0;
    }
    // Unlike positiveNumber(), this does not trim: a price text with a space in it is refused.
    const QString text = Ledger::text(value);
    // Only the first point splits the text; a second one ends up in the fraction and fails the
    // digit test, so "1.2.3" gives 0.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // True for an empty part too, which is why the condition below tests for emptiness separately.
    auto digits = [](const QString &part) {
        return std::all_of(part.cbegin(), part.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    // Both sides of a point need digits: "6." and ".5" are refused. Nine digits of yuan keep the
    // result in fen far inside a qint64.
    if (whole.isEmpty() || whole.size() > 9 || !digits(whole) ||
        (point >= 0 && (fraction.isEmpty() || fraction.size() > 2 || !digits(fraction))))
        return 0;
    // The fraction is padded to two digits before it is read: "6.5" becomes "50" and gives 650,
    // "6.05" gives 605, and "6" takes "00" and gives 600.
    return whole.toLongLong() * 100 + (fraction + QStringLiteral("00")).left(2).toLongLong();
}

// Two lower-case hex digits per byte, so 12 bytes make 24 characters. The buffer starts
// uninitialized and the loop fills every byte before it is read.
QString randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &c : data)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

// The handlers behind the wallet paths. It keeps no orders or purchases of its own: the JSON
// values it reads from the state are copies, so a change counts only once the array or object is
// inserted back under its key.
class Wallet
{
public:
    // The signing secret is new for each Wallet. Orders stored earlier can still be paid, because
    // payServerOrder() compares with the signature kept in the order and does not compute it
    // again.
    explicit Wallet(BackendServer &server) : m_server(server), m_secret(randomHex(32).toLatin1()) {}

    Ledger &ledger() { return Ledger::of(m_server); }
    QJsonObject &state() { return m_server.state(); }

    // The pay app id that both createCoinOrder() and payServerOrder() expect. It is read from the
    // state at each call, so changing it between those two steps makes the pay server refuse an
    // order already created.
    QString payAppId()
    {
        const QString configured =
            Ledger::text(state().value(key("tpValues")).toObject().value(key("qomziPayId")));
        return configured.isEmpty() ? QStringLiteral("demo-pay-0001") : configured;
    }

    // A list in the state replaces the built-in one as soon as it is an array; an empty array
    // therefore means nothing is on sale, not a return to the defaults.
    QJsonArray products(int type)
    {
        const QJsonObject all = state().value(key("walletProducts")).toObject();
        const QJsonValue listed = all.value(QString::number(type));
        if (listed.isArray())
            return listed.toArray();
        // The built-in prices of this type follow the rate exchange() applies, 10 points for one
        // coin: 50 for 5 and 100 for 10.
        if (type == 4) {
            return {QJsonObject{{key("productId"), key("score.5")},
                                {key("price"), key("50")},
                                {key("coins"), key("5")}},
                    QJsonObject{{key("productId"), key("score.10")},
                                {key("price"), key("100")},
                                {key("coins"), key("10")}}};
        }
        return {QJsonObject{{key("productId"), key("com.clawplay.coins.6")},
                            {key("price"), key("6")},
                            {key("coins"), key("60")}},
                QJsonObject{{key("productId"), key("com.clawplay.coins.30")},
                            {key("price"), key("30")},
                            {key("coins"), key("300")}}};
    }

    // The in-app product `productId` when it is on sale: a price the operator can read and coins to give
    // ({} otherwise: an unreadable price would sell the coins for nothing).
    QJsonObject product(const QString &productId)
    {
        // Type 2 is the list of in-app products. The first entry with this id decides: if its
        // price or coins are unreadable, a later entry with the same id is not tried.
        for (const QJsonValue &value : products(2)) {
            const QJsonObject item = value.toObject();
            if (Ledger::text(item.value(key("productId"))) == productId)
                return priceFen(item.value(key("price"))) > 0 && positiveNumber(item.value(key("coins"))) > 0
                           ? item
                           : QJsonObject();
        }
        return {};
    }

    // HMAC-SHA256 over the three fields joined by '&', as 64 lower-case hex digits. Field order
    // and separator are part of the signature. payServerOrder() also uses it for its own replies,
    // with the payment token in the place of the order id.
    QString sign(const QString &orderId, qint64 amount, const QString &timestamp) const
    {
        const QByteArray message =
            orderId.toUtf8() + '&' + QByteArray::number(amount) + '&' + timestamp.toUtf8();
        return QString::fromLatin1(
            QMessageAuthenticationCode::hash(message, m_secret, QCryptographicHash::Sha256).toHex());
    }

    // ---- orders ----------------------------------------------------------------------------------

    QJsonArray orders() { return state().value(kOrders).toArray(); }

    // An empty id is answered before the search, so it never matches a record. A found index stays
    // valid while orders are only appended.
    int orderIndex(const QString &orderId)
    {
        if (orderId.isEmpty())
            return -1;
        const QJsonArray all = orders();
        for (int i = 0; i < all.size(); ++i) {
            if (Ledger::text(all.at(i).toObject().value(key("orderId"))) == orderId)
                return i;
        }
        return -1;
    }

    // A copy of the record, or {} when the id is unknown; callers test isEmpty() for that. Changes
    // go through updateOrder().
    QJsonObject order(const QString &orderId)
    {
        const int index = orderIndex(orderId);
        return index < 0 ? QJsonObject() : orders().at(index).toObject();
    }

    // Merges the given fields into the stored order and keeps the others; an unknown id changes
    // nothing. It does not look at the status, so the rule that a paid order stays paid rests on
    // markPaid() and markUnpaid().
    void updateOrder(const QString &orderId, const QJsonObject &changes)
    {
        const int index = orderIndex(orderId);
        if (index < 0)
            return;
        QJsonArray all = orders();
        QJsonObject record = all.at(index).toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            record.insert(it.key(), it.value());
        // Both steps are needed: the first changes only the local array, the second puts it into
        // the state.
        all.replace(index, record);
        state().insert(kOrders, all);
    }

    // Stores a new order and returns it with its id, which callers need for signing or replying.
    // The id, creation time and status are set here and override whatever the caller passed.
    QJsonObject addOrder(QJsonObject record)
    {
        QJsonArray all = orders();
        const QString prefix = Ledger::text(record.value(key("channel"))) == QLatin1String("IAP")
                                   ? QStringLiteral("IAP")
                                   : QStringLiteral("CO");
        // The number is the count of all orders plus one, not a count per day: with 41 orders
        // stored the next id ends in 000042. Six is a minimum width, so larger numbers just get
        // longer. Removing orders from the array would make numbers repeat.
        record.insert(key("orderId"), prefix +
                                          QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd")) +
                                          QStringLiteral("%1").arg(all.size() + 1, 6, 10, QLatin1Char('0')));
        record.insert(key("createTime"), Ledger::now());
        record.insert(key("status"), kCreated);
        all.append(record);
        state().insert(kOrders, all);
        return record;
    }

    // Credits a paid order once: the first call adds its coins, later ones change nothing.
    void markPaid(const QString &orderId)
    {
        // An unknown order is skipped like a paid one, so the caller gets no sign of it.
        const QJsonObject record = order(orderId);
        if (record.isEmpty() || record.value(key("status")).toInt() == kPaid)
            return;
        // The status is written before the coins are added. The copy read above still serves for
        // the user and the coins, as this update touches neither.
        updateOrder(orderId, {{key("status"), kPaid}, {key("paidTime"), Ledger::now()}});
        ledger().addCoins(Ledger::text(record.value(key("userId"))),
                          static_cast<int>(record.value(key("coinNumber")).toDouble()),
                          QStringLiteral("充值"));
    }

    // Records a failed or cancelled payment. A result that arrives after success is ignored, so it
    // cannot take the paid status back; between failed and cancelled the last report wins.
    void markUnpaid(const QString &orderId, int status)
    {
        const QJsonObject record = order(orderId);
        if (!record.isEmpty() && record.value(key("status")).toInt() != kPaid)
            updateOrder(orderId, {{key("status"), status}});
    }

    // ---- paths -----------------------------------------------------------------------------------

    Reply balance(const Request &request, bool points)
    {
        // An empty user means the request has no valid session. The other handlers that act for a
        // user begin with the same test, before they read or change anything.
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        return Reply::ok(points ? ledger().points(user) : ledger().coins(user));
    }

    Reply advert()
    {
        const QJsonValue ad = state().value(key("walletAd"));
        // The advert's page may be one of the operator's own ("{web}/...").
        if (ad.isObject())
            return Reply::ok(expandWebBase(m_server, ad));
        // Without a configured advert the reply still has both members, as empty texts.
        return Reply::ok(QJsonObject{{key("pic"), QString()}, {key("url"), QString()}});
    }

    Reply productInfo(const Request &request)
    {
        if (ledger().sessionUser(request).isEmpty())
            return Ledger::sessionExpired();
        // The type may come as text or as a number. An unreadable one turns into 0 and is refused
        // with the unknown types, so products() is asked only for the two it knows.
        const qint64 type = positiveNumber(request.json().value(key("type")));
        if (type != 2 && type != 4)
            return Reply::fail(QStringLiteral("没有这类商品"), QStringLiteral("02-001-001"));
        return Reply::ok(products(static_cast<int>(type)));
    }

    Reply createCoinOrder(const Request &request)
    {
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        const QJsonObject body = request.json();
        const QString channel = Ledger::text(body.value(key("orderChannel")));
        const qint64 amount = positiveNumber(body.value(key("amount")));
        const qint64 coins = positiveNumber(body.value(key("coinNumber")));
        if (channel != QLatin1String("WX_APP") && channel != QLatin1String("ALI_APP"))
            return Reply::fail(QStringLiteral("不支持的支付方式"), QStringLiteral("02-002-001"));
        // The amount is in fen and 10 fen buy one coin: 600 fen must come with 60 coins. The
        // client's coin count is only compared with the result of the integer division, and the
        // upper limit keeps the credit at 10,000,000 coins or less, which fits the int markPaid()
        // casts to.
        if (amount <= 0 || amount > kMaxAmountFen || coins != amount / 10)
            return Reply::fail(QStringLiteral("充值金额不正确"), QStringLiteral("02-002-002"));
        if (Ledger::text(body.value(key("qomziPayId"))) != payAppId())
            return Reply::fail(QStringLiteral("支付配置错误"), QStringLiteral("02-002-003"));
        // This exact text is signed, stored and returned, because the pay server later compares
        // the client's copy with the stored one.
        const QString timestamp = QString::number(QDateTime::currentSecsSinceEpoch());
        QJsonObject record = addOrder({{key("userId"), user},
                                       {key("channel"), channel},
                                       {key("amount"), amount},
                                       {key("coinNumber"), coins},
                                       {key("title"), Ledger::text(body.value(key("title"))).left(64)},
                                       {key("timestamp"), timestamp}});
        const QString orderId = record.value(key("orderId")).toString();
        const QString signature = sign(orderId, amount, timestamp);
        // The signature covers the order id, which exists only after addOrder(), so it is added to
        // the stored order in a second step.
        updateOrder(orderId, {{key("sign"), signature}});
        return Reply::ok(
            QJsonObject{{key("orderId"), orderId}, {key("sign"), signature}, {key("timestamp"), timestamp}});
    }

    // The pay server: checks the order the back-end signed and opens a payment with the provider.
    // Its replies carry no envelope; a refusal is {"errDetail": ...}.
    Reply payServerOrder(const Request &request)
    {
        const QJsonObject body = request.json();
        auto refuse = [](const QString &detail) {
            return Reply::json(QJsonObject{{key("errDetail"), detail}});
        };
        // The order is looked up first, but the app id is the first thing judged. An unknown order
        // is an empty record, caught before its fields are compared.
        const QString orderId = Ledger::text(body.value(key("billNo")));
        const QJsonObject record = order(orderId);
        const QString channel = Ledger::text(body.value(key("channel")));
        if (Ledger::text(body.value(key("qomziAppId"))) != payAppId())
            return refuse(QStringLiteral("unknown app"));
        if (record.isEmpty() || Ledger::text(record.value(key("channel"))) != channel)
            return refuse(QStringLiteral("unknown order"));
        // Compared with the stored texts, not computed anew, so signature and timestamp have to
        // come back exactly as createCoinOrder() returned them.
        if (Ledger::text(body.value(key("appSign"))) != Ledger::text(record.value(key("sign"))) ||
            Ledger::text(body.value(key("timestamp"))) != Ledger::text(record.value(key("timestamp"))))
            return refuse(QStringLiteral("bad signature"));
        // The fee must match the stored amount in fen. An unreadable fee counts as 0 and so cannot
        // match an order from createCoinOrder(), whose amount is above zero.
        if (positiveNumber(body.value(key("totalFee"))) != qint64(record.value(key("amount")).toDouble()))
            return refuse(QStringLiteral("amount mismatch"));
        // Only a paid order is turned away; one that failed or was cancelled can be opened for
        // another try.
        if (record.value(key("status")).toInt() == kPaid)
            return refuse(QStringLiteral("order already paid"));

        // Each call makes a new token and leaves earlier ones in place, so several tokens can lead
        // to one order. markPaid() keeps that from crediting the order twice.
        const QString token = randomHex(12);
        QJsonObject sessions = state().value(kSessions).toObject();
        sessions.insert(token, orderId);
        state().insert(kSessions, sessions);
        const qint64 amount = qint64(record.value(key("amount")).toDouble());
        if (channel == QLatin1String("WX_APP")) {
            const QString timestamp = QString::number(QDateTime::currentSecsSinceEpoch());
            // The token travels as "wx" plus its 24 hex digits in prepayId, and payNotify() cuts
            // that prefix off again. The signature here is made over the token, not the order id.
            return Reply::json(QJsonObject{
                {key("partnerId"), QStringLiteral("1900000109")},
                {key("prepayId"), QStringLiteral("wx") + token},
                {key("packageInfo"), QStringLiteral("Sign=WXPay")},
                {key("nonceStr"), randomHex(8)},
                {key("timestamp"), timestamp},
                {key("paySign"), sign(token, amount, timestamp).left(32).toUpper()},
            });
        }
        // For the other channel the token travels as trade_token in a query string, where
        // payNotify() looks for it; renaming the item would break that lookup.
        QUrlQuery query;
        query.addQueryItem(key("app_id"), payAppId());
        query.addQueryItem(key("out_trade_no"), orderId);
        // Yuan with two decimals: 605 fen are written as "6.05".
        query.addQueryItem(key("total_amount"), QString::number(amount / 100.0, 'f', 2));
        query.addQueryItem(key("trade_token"), token);
        // The order id takes the timestamp's place in the signed message, as this reply carries no
        // timestamp.
        query.addQueryItem(key("sign"), sign(token, amount, orderId).left(32));
        return Reply::json(QJsonObject{{key("orderString"), query.toString(QUrl::FullyEncoded)}});
    }

    // A payment provider's result: {"prepayId"} (WeChat Pay) or {"orderString"} (Alipay) of a payment the
    // pay server opened, and "result" "SUCCESS", "FAIL" or "CANCEL". The token the pay server handed out
    // is what proves the call comes from the payment it opened.
    Reply payNotify(const Request &request)
    {
        const QJsonObject body = request.json();
        // Two forms are accepted: a prepayId with the "wx" prefix, or else the trade_token inside
        // orderString. A prepayId without the prefix is ignored.
        QString token = Ledger::text(body.value(key("prepayId")));
        if (token.startsWith(QLatin1String("wx")))
            token = token.mid(2);
        else
            token = QUrlQuery(Ledger::text(body.value(key("orderString"))))
                        .queryItemValue(key("trade_token"), QUrl::FullyDecoded);
        // The order comes only from the session the token opened; the request cannot name one
        // itself.
        const QString orderId = Ledger::text(state().value(kSessions).toObject().value(token));
        if (token.isEmpty() || orderId.isEmpty())
            return Reply::json(
                QJsonObject{{key("status"), key("FAIL")}, {key("message"), key("unknown payment")}});
        // Any text other than the two named results counts as a failure, including a missing
        // result.
        const QString result = Ledger::text(body.value(key("result")));
        if (result == QLatin1String("SUCCESS"))
            markPaid(orderId);
        else if (result == QLatin1String("CANCEL"))
            markUnpaid(orderId, kCancelled);
        else
            markUnpaid(orderId, kFailed);
        // The status is read again after the update, so it shows what was kept: a "FAIL" for an
        // order already paid still answers 2.
        return Reply::json(QJsonObject{{key("status"), key("OK")},
                                       {key("orderStatus"), order(orderId).value(key("status"))}});
    }

    // Turns points into coins at 10 points for one coin. The request gives the number of coins
    // wanted, so 5 coins cost 50 points.
    Reply exchange(const Request &request)
    {
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        // Besides refusing 0 and unreadable input, the upper limit keeps the points below at
        // 10,000,000, which fits the int they are cast to.
        const qint64 coins = positiveNumber(request.json().value(key("coin")));
        if (coins <= 0 || coins > 1000000)
            return Reply::fail(QStringLiteral("请输入正确的兑换数量"), QStringLiteral("02-003-001"));
        // Tested before either movement, so a user who is short of points keeps both balances
        // unchanged.
        if (ledger().points(user) < coins * 10)
            return Reply::fail(QStringLiteral("积分不足"), QStringLiteral("02-003-002"));
        // Two ledger movements make one exchange, and both must happen. The balances in the reply
        // are read afterwards and so include them.
        ledger().addPoints(user, static_cast<int>(-coins * 10), QStringLiteral("兑换娃娃币"));
        ledger().addCoins(user, static_cast<int>(coins), QStringLiteral("积分兑换"));
        return Reply::ok(
            QJsonObject{{key("coins"), ledger().coins(user)}, {key("scores"), ledger().points(user)}});
    }

    static QString weekday(const QDateTime &time)
    {
        static const char *const names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        // Qt counts Monday as 1 and Sunday as 7, hence the minus one; an invalid date gives 0 and
        // an empty text.
        const int day = time.date().dayOfWeek();
        return day >= 1 && day <= 7 ? QString::fromUtf8(names[day - 1]) : QString();
    }

    Reply orderHistory(const Request &request)
    {
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        QJsonArray mine;
        const QJsonArray all = orders();
        // Walks backwards, because addOrder() appends: the newest order comes first. The iterator
        // is moved before it is read, so end() is never dereferenced and an empty array skips the
        // loop.
        for (auto it = all.end(); it != all.begin();) {
            const QJsonObject record = (*--it).toObject();
            if (Ledger::text(record.value(key("userId"))) != user)
                continue;
            // The format has to match the stored createTime. A text that does not parse gives an
            // invalid time, and then both week and date come out empty.
            const QDateTime time = QDateTime::fromString(record.value(key("createTime")).toString(),
                                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            mine.append(QJsonObject{{key("orderId"), record.value(key("orderId"))},
                                    {key("createTime"), record.value(key("createTime"))},
                                    {key("channel"), record.value(key("channel"))},
                                    {key("amount"), record.value(key("amount"))},
                                    {key("coinNumber"), record.value(key("coinNumber"))},
                                    {key("status"), record.value(key("status"))},
                                    {key("week"), weekday(time)},
                                    {key("date"), time.toString(QStringLiteral("MM-dd"))}});
        }
        // Other users' orders are already left out, so paging works on this user's rows alone.
        return Reply::json(Ledger::pageReply(mine, request.json()));
    }

    Reply coinRecords(const Request &request)
    {
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        QJsonArray rows;
        for (const QJsonValue &value : ledger().records(key("coinRecords"), user)) {
            const QJsonObject record = value.toObject();
            // The ledger's amount and reason become value and message here. Type 2 marks a
            // negative movement, type 1 all others; the sign stays in the value.
            rows.append(QJsonObject{{key("id"), record.value(key("id"))},
                                    {key("message"), record.value(key("reason"))},
                                    {key("createTime"), record.value(key("createTime"))},
                                    {key("value"), record.value(key("amount"))},
                                    {key("userId"), user},
                                    {key("type"), record.value(key("amount")).toInt() < 0 ? 2 : 1}});
        }
        return Reply::json(Ledger::pageReply(rows, request.json()));
    }

    // Points earned (positive movements) or spent (negative ones).
    Reply scoreRecords(const Request &request, bool earned)
    {
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        QJsonArray rows;
        for (const QJsonValue &value : ledger().records(key("scoreRecords"), user)) {
            const QJsonObject record = value.toObject();
            const int amount = record.value(key("amount")).toInt();
            // A movement of zero is not above zero, so it is listed with the spent ones.
            if ((amount > 0) != earned)
                continue;
            // Earned values get a "+" added, as in "+5"; spent ones already carry their minus, as
            // in "-50". A record without a dollId reports 0, so the member is present in each row.
            rows.append(QJsonObject{
                {key("id"), record.value(key("id"))},
                {key("name"), record.value(key("reason"))},
                {key("dollId"),
                 record.value(key("dollId")).isUndefined() ? QJsonValue(0) : record.value(key("dollId"))},
                {key("date"), record.value(key("createTime"))},
                {key("pic"),
                 earned ? QStringLiteral("wallet/score_in.svg") : QStringLiteral("wallet/score_out.svg")},
                {key("operation"), earned ? QStringLiteral("获得") : QStringLiteral("支出")},
                {key("message"), record.value(key("reason"))},
                {key("value"), earned ? QStringLiteral("+%1").arg(amount) : QString::number(amount)},
                {key("type"), earned ? 1 : 2}});
        }
        return Reply::json(Ledger::pageReply(rows, request.json()));
    }

    // ---- in-app purchases ------------------------------------------------------------------------

    Reply createIapOrder(const Request &request)
    {
        // Only the product id and the title come from the request; price and coins are taken from
        // the operator's list. The order then waits as created until verifyReceipt() credits a
        // purchase for it.
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        const QJsonObject item = product(Ledger::text(request.json().value(key("productId"))));
        if (item.isEmpty())
            return Reply::fail(QStringLiteral("商品不存在"), QStringLiteral("37-001-001"));
        const QJsonObject record =
            addOrder({{key("userId"), user},
                      {key("channel"), key("IAP")},
                      {key("productId"), item.value(key("productId"))},
                      {key("amount"), priceFen(item.value(key("price")))},
                      {key("coinNumber"), positiveNumber(item.value(key("coins")))},
                      {key("title"), Ledger::text(request.json().value(key("title"))).left(64)}});
        return Reply::ok(QJsonObject{{key("orderId"), record.value(key("orderId"))}});
    }

    // There is no test for an empty id: storeBuy() refuses those, so no purchase it stored can
    // match one.
    int purchaseIndex(const QString &transactionId)
    {
        const QJsonArray all = state().value(kPurchases).toArray();
        for (int i = 0; i < all.size(); ++i) {
            if (Ledger::text(all.at(i).toObject().value(key("transactionId"))) == transactionId)
                return i;
        }
        return -1;
    }

    // The App Store charging a purchase for the store stand-in: one charge per transaction id, however
    // often it is asked; the receipt names the transaction.
    Reply storeBuy(const Request &request)
    {
        const QJsonObject body = request.json();
        const QString transactionId = Ledger::text(body.value(key("transactionId")));
        const QString productId = Ledger::text(body.value(key("productId")));
        // The product has to be on sale even when the transaction was charged before, so a repeat
        // after the product is withdrawn fails.
        if (transactionId.isEmpty() || transactionId.size() > 64 || product(productId).isEmpty())
            return Reply::json(QJsonObject{{key("status"), key("FAIL")}, {key("errorCode"), 5}});
        // A known transaction is left as it was first stored; a repeat cannot change its product
        // or its order. The "credited" flag starts false and is set by verifyReceipt().
        if (purchaseIndex(transactionId) < 0) {
            QJsonArray all = state().value(kPurchases).toArray();
            all.append(QJsonObject{
                {key("transactionId"), transactionId},
                {key("productId"), productId},
                {key("applicationUsername"), Ledger::text(body.value(key("applicationUsername")))},
                {key("purchaseDate"), Ledger::now()},
                {key("credited"), false}});
            state().insert(kPurchases, all);
        }
        // Read back from the state, so that a repeated call describes the first purchase and not
        // what the new request says.
        const QJsonObject purchase =
            state().value(kPurchases).toArray().at(purchaseIndex(transactionId)).toObject();
        const QJsonObject receipt{{key("transactionId"), transactionId},
                                  {key("productId"), purchase.value(key("productId"))},
                                  {key("applicationUsername"), purchase.value(key("applicationUsername"))},
                                  {key("purchaseDate"), purchase.value(key("purchaseDate"))}};
        // The receipt is the JSON above in Base64. verifyReceipt() uses only its transactionId and
        // takes the rest from the stored purchase.
        return Reply::json(QJsonObject{
            {key("status"), key("OK")},
            {key("receipt"),
             QString::fromLatin1(QJsonDocument(receipt).toJson(QJsonDocument::Compact).toBase64())}});
    }

    // Credits a stored purchase to the user. The checks come first and change nothing, so a
    // refused receipt can be sent again later.
    Reply verifyReceipt(const Request &request)
    {
        const QString user = ledger().sessionUser(request);
        if (user.isEmpty())
            return Ledger::sessionExpired();
        // A switch in the state that plays a store that cannot be reached; it answers before the
        // receipt is looked at.
        if (state().value(key("appStoreDown")).toBool())
            return Reply::fail(QStringLiteral("苹果服务器繁忙，请稍后再试"), QStringLiteral("37-002-208"));
        const QJsonObject body = request.json();
        // With this option malformed Base64 decodes to nothing, and text that is not a JSON object
        // gives an empty receipt. Neither needs an error path of its own: the lookup of the
        // transaction below refuses them.
        const QByteArray decoded = QByteArray::fromBase64(Ledger::text(body.value(key("receipt"))).toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        const QJsonObject receipt = QJsonDocument::fromJson(decoded).object();
        const int index = purchaseIndex(Ledger::text(receipt.value(key("transactionId"))));
        if (index < 0)
            return Reply::fail(QStringLiteral("无效的购买凭证"), QStringLiteral("37-002-201"));
        QJsonArray purchases = state().value(kPurchases).toArray();
        QJsonObject purchase = purchases.at(index).toObject();

        // The order the purchase was paid for, as the store recorded it; the request's only when the
        // payment carried none.
        QString orderId = Ledger::text(purchase.value(key("applicationUsername")));
        // An id that matches no order is not an error: the record stays empty, the comparisons
        // below are skipped, and a new order is made further down.
        if (orderId.isEmpty())
            orderId = Ledger::text(body.value(key("orderId")));
        QJsonObject record = order(orderId);
        if (!record.isEmpty() &&
            (Ledger::text(record.value(key("channel"))) != QLatin1String("IAP") ||
             Ledger::text(record.value(key("productId"))) != Ledger::text(purchase.value(key("productId")))))
            return Reply::fail(QStringLiteral("凭证与订单不符"), QStringLiteral("37-002-202"));
        if (!record.isEmpty() && Ledger::text(record.value(key("userId"))) != user)
            return Reply::fail(QStringLiteral("凭证与账户不符"), QStringLiteral("37-002-203"));
        // The same receipt sent again gets the order it was credited on and the current balance,
        // and adds nothing. This test must stay ahead of the new order below, since the purchase's
        // own order is paid by then and a repeat would be credited anew.
        if (purchase.value(key("credited")).toBool())
            return Reply::ok(QJsonObject{{key("orderId"), purchase.value(key("orderId"))},
                                         {key("coins"), ledger().coins(user)}});

        // A purchase without an order of its own (none named, or its order already paid by another
        // transaction) is credited on an order made for it.
        if (record.isEmpty() || record.value(key("status")).toInt() == kPaid) {
            // The purchase stores no price or coins, so both come from the product as it is listed
            // at this moment.
            const QJsonObject item = product(Ledger::text(purchase.value(key("productId"))));
            record = addOrder({{key("userId"), user},
                               {key("channel"), key("IAP")},
                               {key("productId"), item.value(key("productId"))},
                               {key("amount"), priceFen(item.value(key("price")))},
                               {key("coinNumber"), positiveNumber(item.value(key("coins")))},
                               {key("title"), QStringLiteral("苹果内支付")}});
            // From here on the new order replaces the one named before, both in the purchase
            // record and for markPaid().
            orderId = record.value(key("orderId")).toString();
        }
        // The array was copied before addOrder() ran, which is fine as that writes only the
        // orders. Any code added in between that changes the purchases would be overwritten here.
        purchase.insert(key("credited"), true);
        purchase.insert(key("orderId"), orderId);
        purchases.replace(index, purchase);
        state().insert(kPurchases, purchases);
        // The order is unpaid on both ways to this line, either found so or just made, so this
        // call adds the coins and the balance in the reply includes them.
        markPaid(orderId);
        return Reply::ok(QJsonObject{{key("orderId"), orderId}, {key("coins"), ledger().coins(user)}});
    }

private:
    // Not owned: the server has to outlive this object.
    BackendServer &m_server;
    const QByteArray m_secret;
};

} // namespace

// Connects the paths to one shared Wallet. Each handler holds a copy of the shared pointer, which
// keeps the Wallet alive after this function returns and gives all of them the same signing
// secret.
void registerWalletApi(BackendServer &server)
{
    auto wallet = std::make_shared<Wallet>(server);
    server.api(key("wallet/coin/get"), [wallet](const Request &r) { return wallet->balance(r, false); });
    // Coins and points share a handler; the flag selects the balance.
    server.api(key("wallet/score/get"), [wallet](const Request &r) { return wallet->balance(r, true); });
    server.api(key("coin/order/ad"), [wallet](const Request &) { return wallet->advert(); });
    server.api(key("coin/order/product/info"), [wallet](const Request &r) { return wallet->productInfo(r); });
    server.api(key("coin/order/create"), [wallet](const Request &r) { return wallet->createCoinOrder(r); });
    // The paths under payPrefix() belong to the pay server, the payment providers and the store.
    // Their handlers look up no user session and answer with plain JSON, so an order or
    // transaction is found by the ids, signature or token in the request.
    server.route(BackendServer::payPrefix() + key("pay/create/order"),
                 [wallet](const Request &r) { return wallet->payServerOrder(r); });
    server.route(BackendServer::payPrefix() + key("pay/notify"),
                 [wallet](const Request &r) { return wallet->payNotify(r); });
    server.api(key("wallet/score/to/coin"), [wallet](const Request &r) { return wallet->exchange(r); });
    server.api(key("coin/order/history"), [wallet](const Request &r) { return wallet->orderHistory(r); });
    server.api(key("record/coin/list"), [wallet](const Request &r) { return wallet->coinRecords(r); });
    server.api(key("record/score/detail"),
               [wallet](const Request &r) { return wallet->scoreRecords(r, true); });
    server.api(key("record/score/exchange"),
               [wallet](const Request &r) { return wallet->scoreRecords(r, false); });
    server.api(key("iap/order/create"), [wallet](const Request &r) { return wallet->createIapOrder(r); });
    server.api(key("iap/receipt/verify"), [wallet](const Request &r) { return wallet->verifyReceipt(r); });
    server.route(BackendServer::payPrefix() + key("appstore/buy"),
                 [wallet](const Request &r) { return wallet->storeBuy(r); });
}

} // namespace backend
