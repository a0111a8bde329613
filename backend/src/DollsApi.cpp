/*
 * Serves the players' won dolls, shipping addresses, postage and game records, plus control routes
 * that create wins, past games and shipments. registerDollsApi binds each client call through
 * withSession, which resolves the user id before a handler runs. Won dolls and balances are
 * reached through Ledger, while addresses, records, the catalogue and postage rules sit in the
 * server's state as JSON that is copied out, changed and put back. A won doll starts as kept and
 * is then either exchanged for points or requested for shipping and later shipped; each step
 * checks the current status first.
 */
#include "DollsApi.h"

#include "BackendServer.h"
#include "Ledger.h"

#include <QJsonArray>
#include <QSet>

namespace backend {

namespace {

// Also returned for a doll that does not exist or belongs to another user, so the code alone does
// not tell those cases from a malformed field.
const QString kBadRequest = QStringLiteral("01-016-001");
const QString kNotEnough = QStringLiteral("01-016-002");
const QString kDollState = QStringLiteral("01-016-003");
const QString kNoAddress = QStringLiteral("01-016-004");

// Keys in the server's state: "addresses" is an object from user id to address, while
// "gameRecords" and "dollCatalogue" are arrays that are searched from end to end.
const QString kAddresses = QStringLiteral("addresses");
const QString kGameRecords = QStringLiteral("gameRecords");
const QString kCatalogue = QStringLiteral("dollCatalogue");

// Ledger statuses of a won doll; the client counts them from 1.
constexpr int kKept = 0;
// Exchanged and shipping requested are both reached from kept alone, so a doll cannot be turned
// into points and also posted.
constexpr int kExchanged = 1;
constexpr int kShippingRequested = 2;
constexpr int kShipped = 3;

// Used when neither the won doll nor its catalogue entry gives a value.
constexpr int kDefaultCoinValue = 20;
constexpr int kDefaultPostageCoins = 15;
constexpr int kDefaultPostagePoints = 150;
// From this many dolls on, one parcel ships free.
constexpr int kDefaultFreeFrom = 2;
// Measured in UTF-16 units after trimming, for each address field on its own.
constexpr int kMaxAddressField = 100;
constexpr int kMaxDollsPerRequest = 200;
// The most rows one page of the doll lists and the game records holds, whatever page size is asked for
// (the shipping request asks for every doll at once): a long list is served page by page.
constexpr int kMaxPageSize = 200;

// Scans the catalogue in order and returns the first entry with this id. An unknown id gives an
// empty object, on which the callers' lookups fall back to their own defaults.
QJsonObject catalogueEntry(BackendServer &server, const QString &dollId)
{
    for (const QJsonValue &value : server.state().value(kCatalogue).toArray()) {
        if (Ledger::text(value.toObject().value(key("dollId"))) == dollId)
            return value.toObject();
    }
    return {};
}

// The won doll's own number comes first, even when it is 0, then the catalogue's, then
// kDefaultCoinValue. A doll without a value whose entry says 35 is worth 35; one missing from the
// catalogue is worth 20. The same figure is shown in the lists and paid out by exchange.
int coinValueOf(BackendServer &server, const QJsonObject &won)
{
    if (won.value(key("coinValue")).isDouble())
        return won.value(key("coinValue")).toInt();
    const QJsonObject entry = catalogueEntry(server, Ledger::text(won.value(key("dollId"))));
    return entry.value(key("coinValue")).toInt(kDefaultCoinValue);
}

// Text that is not a number converts to 0, which is kKept.
int statusOf(const QJsonObject &won)
{
    return Ledger::text(won.value(key("status"))).toInt();
}

// A won doll as the client's lists show it.
QJsonObject clientDoll(BackendServer &server, const QJsonObject &won)
{
    QString pic = Ledger::text(won.value(key("pic")));
    if (pic.isEmpty())
        pic = Ledger::text(catalogueEntry(server, Ledger::text(won.value(key("dollId")))).value(key("pic")));
    // The client's "dollId" is the id of this won doll, not of its catalogue entry. exchange and
    // requestDelivery expect the same id back, so two dolls of one kind stay distinct.
    QJsonObject doll{{key("dollId"), won.value(key("id"))},
                     {key("dollName"), won.value(key("dollName"))},
                     {key("dollPic"), pic},
                     {key("coinValue"), coinValueOf(server, won)},
                     {key("createTime"), won.value(key("createTime"))},
                     {key("shippingStatus"), statusOf(won) + 1}};
    if (statusOf(won) == kShipped) {
        doll.insert(key("expressName"), won.value(key("expressName")));
        doll.insert(key("expressNumber"), won.value(key("expressNumber")));
    }
    return doll;
}

// The request's paging with the page size held to kMaxPageSize (none or less than 1: a full page) and the
// page counted from 1.
QJsonObject cappedPaging(QJsonObject body)
{
    // Text that is no number becomes 0 and so takes the defaults: page 0 turns into 1, and page
    // size 0 into 200. A size of 500 is cut to 200 and 20 stays 20. The other fields of the body
    // pass through unchanged.
    const int page = Ledger::text(body.value(key("page"))).toInt();
    const int size = Ledger::text(body.value(key("pageSize"))).toInt();
    body.insert(key("page"), QString::number(std::max(page, 1)));
    body.insert(key("pageSize"), QString::number(size < 1 ? kMaxPageSize : std::min(size, kMaxPageSize)));
    return body;
}

Reply dollList(BackendServer &server, const QString &userId, const QJsonObject &request)
{
    const QJsonObject body = cappedPaging(request);
    Ledger &ledger = Ledger::of(server);
    // Keeps the unfiltered list, because "catchCount" below reports all wins while the rows and
    // "totalPage" follow the status filter.
    const QJsonArray won = ledger.wonDolls(userId);
    const QString wanted = Ledger::text(body.value(key("shippingStatus")));
    QJsonArray dolls;
    for (const QJsonValue &value : won) {
        // The filter runs on the converted doll, so it compares the client's numbering: "1"
        // selects kept dolls and "3" those waiting for shipping.
        const QJsonObject doll = clientDoll(server, value.toObject());
        if (wanted.isEmpty() || Ledger::text(doll.value(key("shippingStatus"))) == wanted)
            dolls.append(doll);
    }
    QJsonObject page = Ledger::pageReply(dolls, body);
    const QJsonObject user = ledger.user(userId);
    const int size = Ledger::text(body.value(key("pageSize"))).toInt();
    const int total = static_cast<int>(dolls.size());
    // Rounds up: 41 dolls at 20 a page give (41 + 19) / 20 = 3 pages, and no dolls give 0.
    // cappedPaging keeps `size` at 1 or more, so the division is defined.
    page.insert(key("totalPage"), (total + size - 1) / size);
    // Wraps the rows that pageReply put in "data" into "dollList" and stores the wrapper under the
    // same key. The old value is read while the argument is built, before insert replaces it.
    page.insert(key("data"), QJsonObject{{key("avatar"), user.value(key("avatar")).toString()},
                                         {key("nickname"), user.value(key("nickName")).toString()},
                                         {key("catchCount"), static_cast<int>(won.size())},
                                         {key("dollList"), page.value(key("data"))}});
    return Reply::json(page);
}

// The price of one parcel in either currency; the player pays one of the two, not both. The zero
// defaults mean free.
struct Postage
{
    int coins = 0;
    int points = 0;
};

// The fee is flat, not per doll. With the defaults one doll costs 15 coins or 150 points and two
// or more cost nothing. Each rule missing from "postage" falls back separately, so the state may
// set just some of them.
Postage postageFor(BackendServer &server, int dollCount)
{
    const QJsonObject rules = server.state().value(key("postage")).toObject();
    if (dollCount >= rules.value(key("freeFrom")).toInt(kDefaultFreeFrom))
        return {};
    return {rules.value(key("coins")).toInt(kDefaultPostageCoins),
            rules.value(key("points")).toInt(kDefaultPostagePoints)};
}

// Gives an empty object when the user has no address, which callers test with isEmpty().
QJsonObject addressOf(BackendServer &server, const QString &userId)
{
    return server.state().value(kAddresses).toObject().value(userId).toObject();
}

Reply updateAddress(BackendServer &server, const QString &userId, const QJsonObject &body)
{
    static const QStringList required{key("realName"), key("phoneNumber"), key("province"), key("city"),
                                      key("detailedAddress")};
    static const QStringList optional{key("county"), key("remarks")};
    QJsonObject address;
    // Comparing `names` with the address of a list tells the two groups apart, so both share the
    // same checks.
    for (const QStringList *names : {&required, &optional}) {
        for (const QString &name : *names) {
            const QJsonValue value = body.value(name);
            // An optional field may be left out, but if it is present it has to be a string; even
            // null is refused.
            if (!value.isString() && !(value.isUndefined() && names == &optional))
                return Reply::fail(QStringLiteral("地址信息不完整"), kBadRequest);
            const QString text = value.toString().trimmed();
            if ((names == &required && text.isEmpty()) || text.size() > kMaxAddressField)
                return Reply::fail(QStringLiteral("地址信息不完整"), kBadRequest);
            // An optional field that was left out is stored as an empty string.
            address.insert(name, text);
        }
    }
    QJsonObject all = server.state().value(kAddresses).toObject();
    // Replaces the whole address, so remarks from an earlier one do not survive an update that
    // omits them.
    all.insert(userId, address);
    server.state().insert(kAddresses, all);
    return Reply::ok();
}

Reply exchange(BackendServer &server, const QString &userId, const QJsonObject &body)
{
    Ledger &ledger = Ledger::of(server);
    const QString id = Ledger::text(body.value(key("dollId")));
    const QJsonObject won = ledger.wonDoll(id);
    // Another user's doll gets the same answer as one that does not exist.
    if (id.isEmpty() || won.isEmpty() || Ledger::text(won.value(key("userId"))) != userId)
        return Reply::fail(QStringLiteral("娃娃不存在"), kBadRequest);
    if (statusOf(won) != kKept)
        return Reply::fail(QStringLiteral("该娃娃已兑换或已申请发货"), kDollState);
    // Points are credited before the status changes. If the ledger refuses, the doll stays kept
    // and can be exchanged later.
    if (!ledger.addPoints(userId, coinValueOf(server, won), QStringLiteral("娃娃兑换积分")))
        return Reply::fail(QStringLiteral("兑换失败"), kBadRequest);
    ledger.updateWonDoll(id, {{key("status"), kExchanged}, {key("exchangeTime"), Ledger::now()}});
    return Reply::ok();
}

Reply requestDelivery(BackendServer &server, const QString &userId, const QJsonObject &body)
{
    Ledger &ledger = Ledger::of(server);
    const QJsonValue idsValue = body.value(key("dollIds"));
    const QJsonArray ids = idsValue.toArray();
    if (!idsValue.isArray() || ids.isEmpty() || ids.size() > kMaxDollsPerRequest)
        return Reply::fail(QStringLiteral("请选择要发货的娃娃"), kBadRequest);
    // Checks the whole batch before anything is charged or changed, so one bad id rejects the
    // request and leaves the other dolls as they were.
    QSet<QString> seen;
    for (const QJsonValue &value : ids) {
        const QString id = Ledger::text(value);
        const QJsonObject won = ledger.wonDoll(id);
        // A repeated id has to be refused because the fee depends on the length of the list: one
        // doll sent twice would count as two and, by default, ship free.
        if (id.isEmpty() || seen.contains(id) || won.isEmpty() ||
            Ledger::text(won.value(key("userId"))) != userId)
            return Reply::fail(QStringLiteral("娃娃不存在"), kBadRequest);
        if (statusOf(won) != kKept)
            return Reply::fail(QStringLiteral("该娃娃已兑换或已申请发货"), kDollState);
        seen.insert(id);
    }
    // Tested before payment, so a player without an address is not charged.
    if (addressOf(server, userId).isEmpty())
        return Reply::fail(QStringLiteral("请先添加收货地址"), kNoAddress);
    // "1" pays with coins and "2" with points. The choice is checked and stored even when the
    // parcel is free.
    const QString payType = Ledger::text(body.value(key("payType")));
    if (payType != QLatin1String("1") && payType != QLatin1String("2"))
        return Reply::fail(QStringLiteral("付款方式有误"), kBadRequest);
    const Postage fee = postageFor(server, static_cast<int>(ids.size()));
    const QString reason = QStringLiteral("邮费");
    // A free parcel skips the ledger, so no zero booking is made. A refused debit returns before
    // any doll has been touched.
    if (payType == QLatin1String("1") && fee.coins > 0 && !ledger.addCoins(userId, -fee.coins, reason))
        return Reply::fail(QStringLiteral("娃娃币余额不足，请充值"), kNotEnough);
    if (payType == QLatin1String("2") && fee.points > 0 && !ledger.addPoints(userId, -fee.points, reason))
        return Reply::fail(QStringLiteral("积分余额不足"), kNotEnough);
    // Each doll gets its own copy of the address, so a later updateAddress does not redirect a
    // parcel already requested.
    const QJsonObject address = addressOf(server, userId);
    for (const QJsonValue &value : ids) {
        ledger.updateWonDoll(Ledger::text(value), {{key("status"), kShippingRequested},
                                                   {key("deliveryTime"), Ledger::now()},
                                                   {key("deliveryAddress"), address},
                                                   {key("payType"), payType}});
    }
    return Reply::ok();
}

QJsonArray gameRecordsOf(BackendServer &server, const QString &userId)
{
    QJsonArray mine;
    const QJsonArray all = server.state().value(kGameRecords).toArray();
    // recordGame appends, so walking backwards puts the newest game first, and paging then starts
    // with the latest ones.
    for (auto it = all.end(); it != all.begin();) {
        --it;
        if (Ledger::text((*it).toObject().value(key("userId"))) == userId)
            mine.append(*it);
    }
    return mine;
}

// Runs `handler` for a request with a live session, else the invalid-session "FAIL".
BackendServer::Handler withSession(BackendServer &server,
                                   std::function<Reply(const QString &, const QJsonObject &)> handler)
{
    // The closure owns `handler` but holds `server` by reference, so the server has to outlive the
    // routes. Without a session the handler is not run at all.
    return [&server, handler = std::move(handler)](const Request &request) {
        const QString userId = Ledger::of(server).sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        return handler(userId, request.json());
    };
}

// These routes write to the same ledger and state that the client calls read, so their effects
// show up in the next list or record request.
void registerControls(BackendServer &server)
{
    // A doll won in a game: {"userId", "dollId" (catalogue) or "dollName"/"pic"/"coinValue", "roomId"}.
    server.route(QStringLiteral("/__control/dolls/won"), [&server](const Request &request) {
        const QJsonObject body = request.json();
        const QString userId = Ledger::text(body.value(key("userId")));
        if (!Ledger::of(server).hasUser(userId))
            return Reply::text("unknown user", 400);
        QJsonObject doll = body;
        // The user id goes to addWonDoll as its own argument, so it is taken out of the doll's
        // fields.
        doll.remove(key("userId"));
        const QJsonObject entry = catalogueEntry(server, Ledger::text(body.value(key("dollId"))));
        for (const QString &name : {key("dollName"), key("pic"), key("coinValue")}) {
            // Fields given in the request win; the catalogue fills in just the missing ones.
            if (!doll.contains(name) && entry.contains(name))
                doll.insert(name, entry.value(name));
        }
        const QJsonObject won = Ledger::of(server).addWonDoll(userId, doll);
        // A win is also a game, so it is recorded with "catchStatus" "2". Name and picture come
        // from the stored doll, which already includes the values filled in from the catalogue.
        recordGame(server, userId,
                   {{key("dollName"), won.value(key("dollName"))},
                    {key("dollPic"), won.value(key("pic"))},
                    {key("catchStatus"), QStringLiteral("2")}});
        return Reply::json(won);
    });
    // Past games: {"userId", "count", "catchStatus" (default alternating "0"/"2")}.
    server.route(QStringLiteral("/__control/dolls/games"), [&server](const Request &request) {
        const QJsonObject body = request.json();
        const QString userId = Ledger::text(body.value(key("userId")));
        // A missing or non-numeric count becomes 0, which adds nothing and still returns the
        // user's total.
        const int count = std::clamp(body.value(key("count")).toInt(), 0, 1000);
        const QJsonArray catalogue = server.state().value(kCatalogue).toArray();
        for (int i = 0; i < count; ++i) {
            // Cycles through the catalogue: with three entries, games 0 to 3 use entries 0, 1, 2
            // and 0.
            const QJsonObject entry =
                catalogue.isEmpty() ? QJsonObject() : catalogue.at(i % catalogue.size()).toObject();
            // Without a given status, games 0, 3, 6 and so on get "2" and the two between them get
            // "0".
            const QJsonValue status = body.contains(key("catchStatus")) ? body.value(key("catchStatus"))
                                                                        : QJsonValue(i % 3 == 0 ? "2" : "0");
            recordGame(server, userId,
                       {{key("dollName"), entry.value(key("dollName")).toString(QStringLiteral("娃娃"))},
                        {key("dollPic"), entry.value(key("pic"))},
                        {key("catchStatus"), status}});
        }
        // Replies with the number of records the user now has, older ones included, not the number
        // just added.
        return Reply::ok(static_cast<int>(gameRecordsOf(server, userId).size()));
    });
    // The operator ships a requested doll: {"id", "expressName", "expressNumber"}.
    server.route(QStringLiteral("/__control/dolls/ship"), [&server](const Request &request) {
        const QJsonObject body = request.json();
        const QString id = Ledger::text(body.value(key("id")));
        // Just a requested doll can be shipped, so a second call is refused and the first express
        // number stays.
        if (statusOf(Ledger::of(server).wonDoll(id)) != kShippingRequested)
            return Reply::text("not waiting for shipping", 400);
        Ledger::of(server).updateWonDoll(id, {{key("status"), kShipped},
                                              {key("expressName"), body.value(key("expressName"))},
                                              {key("expressNumber"), body.value(key("expressNumber"))}});
        return Reply::ok();
    });
}

} // namespace

// Appends one game for the user; any "userId" or "id" in `game` is overwritten, while a given
// "createTime" is kept.
void recordGame(BackendServer &server, const QString &userId, QJsonObject game)
{
    QJsonArray records = server.state().value(kGameRecords).toArray();
    game.insert(key("userId"), userId);
    // Numbers run over the records of all users, starting at 1, so one user's ids can have gaps.
    // They stay unique as long as no record is taken out of the array.
    game.insert(key("id"), static_cast<int>(records.size()) + 1);
    if (!game.contains(key("createTime")))
        game.insert(key("createTime"), Ledger::now());
    records.append(game);
    server.state().insert(kGameRecords, records);
}

void registerDollsApi(BackendServer &server)
{
    server.api(QStringLiteral("doll/list/mine"),
               withSession(server, [&server](const QString &userId, const QJsonObject &body) {
                   return dollList(server, userId, body);
               }));
    server.api(QStringLiteral("doll/list/other"),
               withSession(server, [&server](const QString &, const QJsonObject &body) {
                   // The caller needs a session, but the list is built for the other user, with
                   // the caller's paging and status filter.
                   const QString other = Ledger::text(body.value(key("otherUserId")));
                   if (!Ledger::of(server).hasUser(other))
                       return Reply::fail(QStringLiteral("该用户不存在"), kBadRequest);
                   return dollList(server, other, body);
               }));
    server.api(QStringLiteral("doll/postage/fee"),
               withSession(server, [&server](const QString &userId, const QJsonObject &body) {
                   // A missing, unreadable or negative count becomes 0, which is quoted like a
                   // single doll under the default rules.
                   const int count = std::max(0, Ledger::text(body.value(key("dollCount"))).toInt());
                   const Postage fee = postageFor(server, count);
                   Ledger &ledger = Ledger::of(server);
                   // Quotes both prices next to both balances, using the postageFor that
                   // requestDelivery charges by, so quote and charge agree while the rules and the
                   // doll count stay the same.
                   return Reply::ok(QJsonObject{{key("needCoin"), fee.coins},
                                                {key("needScore"), fee.points},
                                                {key("userCoin"), ledger.coins(userId)},
                                                {key("userScore"), ledger.points(userId)}});
               }));
    server.api(QStringLiteral("doll/exchange/score"),
               withSession(server, [&server](const QString &userId, const QJsonObject &body) {
                   return exchange(server, userId, body);
               }));
    server.api(QStringLiteral("address/get"),
               withSession(server, [&server](const QString &userId, const QJsonObject &) {
                   const QJsonObject address = addressOf(server, userId);
                   // With no address saved the reply is a plain success without an address object,
                   // not an error.
                   return address.isEmpty() ? Reply::ok() : Reply::ok(address);
               }));
    server.api(QStringLiteral("address/update"),
               withSession(server, [&server](const QString &userId, const QJsonObject &body) {
                   return updateAddress(server, userId, body);
               }));
    server.api(QStringLiteral("doll/request/delivery/batch"),
               withSession(server, [&server](const QString &userId, const QJsonObject &body) {
                   return requestDelivery(server, userId, body);
               }));
    server.api(QStringLiteral("record/game/list"),
               withSession(server, [&server](const QString &userId, const QJsonObject &body) {
                   // The page size is capped here as well, so a long game history is served in
                   // pages of at most 200.
                   return Reply::json(Ledger::pageReply(gameRecordsOf(server, userId), cappedPaging(body)));
               }));
    registerControls(server);
}

} // namespace backend
