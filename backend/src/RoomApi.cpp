/*
 * Answers the room paths and keeps the players in a room informed over the socket. A request
 * passes the session and room checks, then its handler combines the machine's row in the state,
 * the live holder and connections from RoomSocketServer, and profiles and balances from the
 * Ledger. The same roomInfoFor builds both the entry answer and the pushed updates, so the two
 * agree. Visitors added through the control paths live in this object rather than in the state,
 * and are listed beside the real connections. The socket server may be absent, so code that uses
 * it checks the pointer first.
 */
#include "RoomApi.h"

#include "BackendServer.h"
#include "Ledger.h"
#include "RoomSocketServer.h"
#include "video/VideoModule.h"

#include <QMap>

#include <algorithm>

namespace backend {

namespace {

const QString kMachines = QStringLiteral("rooms");
const QString kHistory = QStringLiteral("clawHistory");
const QString kControl = QStringLiteral("/__control/room/");

// Gives ids one form for comparing: the number 7 and the string "7" both become "7". Null,
// booleans and missing values become an empty string, which the callers read as nobody or no room.
QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

// Ids travel as numbers where they are numeric, as the operator's server sends them.
QJsonValue idValue(const QString &id)
{
    bool numeric = false;
    const qint64 number = id.toLongLong(&numeric);
    // "7" goes out as the number 7, while "guest1" or an empty id stays a string. Leading zeros
    // are lost: "007" becomes 7.
    return numeric ? QJsonValue(number) : QJsonValue(id);
}

} // namespace

// The server becomes the QObject parent and so owns this object. The socket server is looked up
// only here, so it has to be registered earlier; otherwise the pointer stays null and no updates
// are sent.
RoomApi::RoomApi(BackendServer &server) : QObject(&server), m_server(server)
{
    // of() finds the object by exactly this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("RoomApi"));
    m_socket = RoomSocketServer::of(server);
    installApi();
    installControls();
    // Visitors are not part of the state, so a reset has to clear them separately.
    server.onReset([this] { m_visitors.clear(); });
    if (m_socket) {
        // Moves between rooms become join and leave messages; a change to a machine sends its room
        // fresh room info.
        connect(m_socket, &RoomSocketServer::userMoved, this, &RoomApi::onMoved);
        connect(m_socket, &RoomSocketServer::machineChanged, this, &RoomApi::announceRoomInfo);
    }
    // A player's balance changes (a game, a payment, an exchange): every room connection of the player
    // shows the new figures.
    connect(&Ledger::of(server), &Ledger::userChanged, this, [this](const QString &userId) {
        if (!m_socket)
            return;
        const Ledger &ledger = Ledger::of(m_server);
        m_socket->sendToUser(userId, RoomSocketServer::message(
                                         QStringLiteral("USER_INFO_UPDATE"),
                                         QJsonObject{{QStringLiteral("coins"), ledger.coins(userId)},
                                                     {QStringLiteral("scores"), ledger.points(userId)}}));
    });
}

RoomApi::~RoomApi() = default;

// Returns null until registerRoomApi has run for this server.
RoomApi *RoomApi::of(BackendServer &server)
{
    return server.findChild<RoomApi *>(QStringLiteral("RoomApi"), Qt::FindDirectChildrenOnly);
}

// Scans the "rooms" array for the first row with this id and returns a copy, so editing the result
// changes nothing in the state. An unknown room gives an empty object, which callers use as their
// test for a room with a machine.
QJsonObject RoomApi::machineRow(const QString &roomId) const
{
    for (const QJsonValue &value : m_server.state().value(kMachines).toArray()) {
        if (text(value.toObject().value(QStringLiteral("roomId"))) == roomId)
            return value.toObject();
    }
    return {};
}

QJsonObject RoomApi::dollOf(const QJsonObject &row) const
{
    // The doll of a machine is its group's ("roomDolls" by group id).
    return m_server.state()
        .value(QStringLiteral("roomDolls"))
        .toObject()
        .value(text(row.value(QStringLiteral("parentRoomId"))))
        .toObject();
}

// Builds the short public record of a player. Without a stored nickname the id stands in for it,
// and without an avatar the picture name is derived from the id: player 7 gets "avatars/7.svg".
QJsonObject RoomApi::person(const QString &userId) const
{
    const QJsonObject user = Ledger::of(m_server).user(userId);
    return {{QStringLiteral("userId"), idValue(userId)},
            {QStringLiteral("nickName"), user.value(QStringLiteral("nickName")).toString(userId)},
            {QStringLiteral("avatar"),
             user.value(QStringLiteral("avatar")).toString(QStringLiteral("avatars/%1.svg").arg(userId))}};
}

// Describes the room as one particular player sees it, so the result must not be shared between
// players. Example: 7 holds the machine, the queue is 5, 9 and "queuingNumber" is 3. Player 9 gets
// status 4 with 1 person in front; player 8, who is not queued, gets status 2 and a waiting number
// of 3.
QJsonObject RoomApi::roomInfoFor(const QJsonObject &row, const QString &userId) const
{
    const QString roomId = text(row.value(QStringLiteral("roomId")));
    // The socket's live holder wins; the row's "inUsingUserId" is used only when the socket names
    // nobody.
    QString holder = m_socket ? m_socket->machineHolder(roomId) : QString();
    if (holder.isEmpty())
        holder = text(row.value(QStringLiteral("inUsingUserId")));
    QStringList queue;
    for (const QJsonValue &value : row.value(QStringLiteral("queue")).toArray())
        queue.append(text(value));
    int status = row.value(QStringLiteral("userRoomStatus")).toInt();
    if (!holder.isEmpty())
        status = 2;
    else if (status == 2)
        status = 1; // nobody holds it any more
    const qsizetype place = queue.indexOf(userId);
    // For someone outside the queue the larger of the listed queue and the stored number counts,
    // so a row may state a longer queue than it lists. The template argument is spelled out
    // because the two operands differ in type.
    int waiting = int(std::max<qsizetype>(queue.size(), row.value(QStringLiteral("queuingNumber")).toInt()));
    // Comes after the holder test on purpose: a queued player sees 4 even while someone else is
    // playing.
    if (place >= 0) {
        status = 4;
        waiting = int(place); // the people in front
    }
    QJsonObject info{{QStringLiteral("roomId"), row.value(QStringLiteral("roomId"))},
                     {QStringLiteral("roomName"), row.value(QStringLiteral("roomName"))},
                     {QStringLiteral("userRoomStatus"), status},
                     {QStringLiteral("playing"), !holder.isEmpty()},
                     {QStringLiteral("myQueuingNumber"), waiting},
                     {QStringLiteral("roomCost"), row.value(QStringLiteral("roomCost"))},
                     {QStringLiteral("sharePic"), dollOf(row).value(QStringLiteral("sharePic")).toString()},
                     {QStringLiteral("pic"), row.value(QStringLiteral("pic"))}};
    if (holder.isEmpty()) {
        // The key is sent as an explicit null when the machine is free; the nickname and avatar
        // keys are then left out.
        info.insert(QStringLiteral("inUsingUserId"), QJsonValue::Null);
    } else {
        const QJsonObject who = person(holder);
        info.insert(QStringLiteral("inUsingUserId"), who.value(QStringLiteral("userId")));
        info.insert(QStringLiteral("inUsingNickName"), who.value(QStringLiteral("nickName")));
        info.insert(QStringLiteral("inUsingUserAvatar"), who.value(QStringLiteral("avatar")));
    }
    return info;
}

QJsonArray RoomApi::peopleIn(const QString &roomId, const QString &asker) const
{
    // Connections in the order they came, then visitors; newest first in the answer.
    QStringList ids;
    if (m_socket) {
        for (const QJsonValue &value : m_socket->openConnections()) {
            const QJsonObject connection = value.toObject();
            if (connection.value(QStringLiteral("roomId")).toString() == roomId)
                ids.append(connection.value(QStringLiteral("userId")).toString());
        }
    }
    ids.append(visitorsOf(roomId));
    // The asker is listed even before a connection of theirs is open in the room.
    if (!asker.isEmpty())
        ids.append(asker);
    // Keeps the first occurrence, so someone already present keeps their place. With connections 5
    // and 9, visitor 3 and asker 9, the list 5, 9, 3, 9 shrinks to 5, 9, 3 and goes out as 3, 9,
    // 5.
    ids.removeDuplicates();
    QJsonArray out;
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        out.append(person(*it));
    return out;
}

// Sends every connected player in the room a message of their own, because status and waiting
// number depend on the receiver. Does nothing for an unknown room or without a socket server.
void RoomApi::announceRoomInfo(const QString &roomId)
{
    const QJsonObject row = machineRow(roomId);
    if (row.isEmpty() || !m_socket)
        return;
    QStringList users;
    for (const QJsonValue &value : m_socket->openConnections()) {
        const QJsonObject connection = value.toObject();
        if (connection.value(QStringLiteral("roomId")).toString() == roomId)
            users.append(connection.value(QStringLiteral("userId")).toString());
    }
    // A player may have several connections in the room; the message is built and sent once per
    // player.
    users.removeDuplicates();
    for (const QString &userId : users) {
        m_socket->sendToUserInRoom(
            userId, roomId,
            RoomSocketServer::message(QStringLiteral("ROOM_INFO_UPDATE"), roomInfoFor(row, userId)));
    }
}

// Tells a room that a player came or went. An empty `from` means a pure arrival, an empty `to` a
// pure departure. The connections and visitors must already reflect the move when this runs, or
// the player would still be found in the old room and the departure would go unannounced.
void RoomApi::onMoved(const QString &userId, const QString &from, const QString &to)
{
    if (!m_socket)
        return;
    // Another connection of the same player, such as a second window, keeps them in the room.
    auto stillThere = [this, &userId](const QString &roomId) {
        for (const QJsonValue &value : m_socket->openConnections()) {
            const QJsonObject connection = value.toObject();
            if (connection.value(QStringLiteral("userId")).toString() == userId &&
                connection.value(QStringLiteral("roomId")).toString() == roomId)
                return true;
        }
        return false;
    };
    // Only rooms with a machine have people; the lobby and the lists do not.
    if (!from.isEmpty() && !machineRow(from).isEmpty() && !stillThere(from) &&
        !visitorsOf(from).contains(userId))
        m_socket->sendToRoom(from,
                             RoomSocketServer::message(QStringLiteral("USER_OUT_ROOM"), person(userId)));
    if (!to.isEmpty() && !machineRow(to).isEmpty())
        m_socket->sendToRoom(to, RoomSocketServer::message(QStringLiteral("USER_IN_ROOM"), person(userId)));
}

QJsonArray RoomApi::recordsOf(const QString &roomId) const
{
    // Catches in this room, newest first: the seeded history and the dolls won since.
    QJsonArray out;
    const QJsonArray history = m_server.state().value(kHistory).toArray();
    for (const QJsonValue &value : history) {
        if (text(value.toObject().value(QStringLiteral("roomId"))) == roomId)
            out.append(value);
    }
    for (const QJsonValue &value : m_server.state().value(QStringLiteral("wonDolls")).toArray()) {
        const QJsonObject doll = value.toObject();
        if (text(doll.value(QStringLiteral("roomId"))) == roomId)
            out.append(QJsonObject{{QStringLiteral("roomId"), doll.value(QStringLiteral("roomId"))},
                                   {QStringLiteral("userId"), doll.value(QStringLiteral("userId"))},
                                   {QStringLiteral("clawedTime"), doll.value(QStringLiteral("createTime"))}});
    }
    QList<QJsonObject> rows;
    for (const QJsonValue &value : out)
        rows.append(value.toObject());
    // Times are compared as text, so both sources must write them in one zero-padded, year-first
    // format; as text "9:00" would rank above "10:00". Rows with equal times keep their order,
    // history before won dolls.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("clawedTime")).toString() >
               b.value(QStringLiteral("clawedTime")).toString();
    });
    QJsonArray sorted;
    for (const QJsonObject &row : rows)
        sorted.append(row);
    return sorted;
}

void RoomApi::installApi()
{
    // Every room path: a live session and a known room, else a refusal.
    using RoomHandler = std::function<Reply(const QString &userId, const QJsonObject &row)>;
    // Wraps a handler with the shared checks, session first and then room, so handlers can rely on
    // a valid user id and a non-empty row. The handler is captured by value because requests
    // arrive long after this function has returned.
    auto roomPath = [this](const QString &name, RoomHandler handler) {
        m_server.api(name, [this, handler](const Request &request) {
            const QString userId = Ledger::of(m_server).sessionUser(request);
            if (userId.isEmpty())
                return Ledger::sessionExpired();
            const QJsonObject row = machineRow(text(request.json().value(QStringLiteral("roomId"))));
            if (row.isEmpty())
                return Reply::fail(QStringLiteral("房间不存在"), QStringLiteral("02-001-001"));
            return handler(userId, row);
        });
    };

    // Only reports; it adds nobody to the room. Room, machine and player data are gathered into
    // one answer, including the video addresses that belong to the machine's id.
    roomPath(QStringLiteral("room/enter/check"), [this](const QString &userId, const QJsonObject &row) {
        // Read as text only, so a row has to store "machineId" as a string; a number would come
        // out empty.
        const QString machineId = row.value(QStringLiteral("machineId")).toString();
        const Ledger &ledger = Ledger::of(m_server);
        const QJsonObject user = ledger.user(userId);
        return Reply::ok(QJsonObject{
            {QStringLiteral("roomInfo"), roomInfoFor(row, userId)},
            {QStringLiteral("machineInfo"),
             QJsonObject{{QStringLiteral("machineId"), machineId},
                         {QStringLiteral("cdnPullAddress"), cdnPullAddresses(m_server, machineId)},
                         {QStringLiteral("mediaPullAddress"), mediaPullAddresses(m_server, machineId)}}},
            {QStringLiteral("userInfo"),
             QJsonObject{{QStringLiteral("userId"), idValue(userId)},
                         {QStringLiteral("nickName"), user.value(QStringLiteral("nickName"))},
                         {QStringLiteral("coins"), ledger.coins(userId)},
                         {QStringLiteral("scores"), ledger.points(userId)}}}});
    });

    roomPath(QStringLiteral("room/user/list"), [this](const QString &userId, const QJsonObject &row) {
        const QJsonArray people = peopleIn(text(row.value(QStringLiteral("roomId"))), userId);
        // The whole list is sent at once, so both totals equal its length.
        return Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")},
                                       {QStringLiteral("data"), people},
                                       {QStringLiteral("iTotalDisplayRecords"), people.size()},
                                       {QStringLiteral("iTotalRecords"), people.size()}});
    });

    roomPath(QStringLiteral("room/doll/info"), [this](const QString &, const QJsonObject &row) {
        const QJsonObject doll = dollOf(row);
        return Reply::ok(QJsonObject{{QStringLiteral("dollName"), doll.value(QStringLiteral("dollName"))},
                                     {QStringLiteral("pictures"), doll.value(QStringLiteral("pictures"))}});
    });

    // The latest catches: one row per catch, with its time.
    roomPath(QStringLiteral("room/last/clawed/record"), [this](const QString &, const QJsonObject &row) {
        QJsonArray out;
        const QString roomId = text(row.value(QStringLiteral("roomId")));
        for (const QJsonValue &value : recordsOf(roomId)) {
            const QJsonObject catchRow = value.toObject();
            QJsonObject line = person(text(catchRow.value(QStringLiteral("userId"))));
            line.insert(QStringLiteral("roomId"), row.value(QStringLiteral("roomId")));
            line.insert(QStringLiteral("clawedTime"), catchRow.value(QStringLiteral("clawedTime")));
            out.append(line);
            // Records arrive newest first, so stopping here keeps the 20 latest.
            if (out.size() == 20)
                break;
        }
        return Reply::ok(out);
    });

    // The top catchers: one row per player with the number of catches, most first.
    roomPath(QStringLiteral("room/clawed/master/record"), [this](const QString &, const QJsonObject &row) {
        // The map sorts by user id, so `order` separately remembers who appeared first. Since
        // records run newest first, a tie goes to the player with the more recent catch: records
        // A, B, B, A, C give A 2, B 2, C 1, in that order.
        QMap<QString, int> counts;
        QStringList order;
        for (const QJsonValue &value : recordsOf(text(row.value(QStringLiteral("roomId"))))) {
            const QString userId = text(value.toObject().value(QStringLiteral("userId")));
            if (!counts.contains(userId))
                order.append(userId);
            ++counts[userId];
        }
        std::stable_sort(order.begin(), order.end(),
                         [&counts](const QString &a, const QString &b) { return counts[a] > counts[b]; });
        QJsonArray out;
        // At most ten players are listed; mid() returns a shorter list as it is.
        for (const QString &userId : order.mid(0, 10)) {
            QJsonObject line = person(userId);
            line.insert(QStringLiteral("roomId"), row.value(QStringLiteral("roomId")));
            line.insert(QStringLiteral("minClawedTimes"), counts[userId]);
            out.append(line);
        }
        return Reply::ok(out);
    });
}

void RoomApi::installControls()
{
    // Visitors entering or leaving a room: {"roomId", "userId"}; the room hears of it.
    m_server.route(kControl + QStringLiteral("enter"), [this](const Request &request) {
        const QJsonObject body = request.json();
        const QString roomId = text(body.value(QStringLiteral("roomId")));
        const QString userId = text(body.value(QStringLiteral("userId")));
        if (machineRow(roomId).isEmpty() || userId.isEmpty())
            return Reply::fail(QStringLiteral("roomId and userId of a room wanted"));
        // Removing before appending keeps a visitor in the list once and moves a repeated entry to
        // the newest place.
        m_visitors[roomId].removeAll(userId);
        m_visitors[roomId].append(userId);
        onMoved(userId, QString(), roomId);
        return Reply::ok();
    });
    m_server.route(kControl + QStringLiteral("leave"), [this](const Request &request) {
        const QJsonObject body = request.json();
        const QString roomId = text(body.value(QStringLiteral("roomId")));
        const QString userId = text(body.value(QStringLiteral("userId")));
        // Must happen before onMoved, which stays silent about a departure while the player is
        // still listed as a visitor.
        m_visitors[roomId].removeAll(userId);
        onMoved(userId, roomId, QString());
        return Reply::ok();
    });
    // Puts a player on the machine or frees it: {"roomId", "userId"} ("" frees); every connection in the
    // room gets its own "ROOM_INFO_UPDATE".
    m_server.route(kControl + QStringLiteral("holder"), [this](const Request &request) {
        const QJsonObject body = request.json();
        const QString roomId = text(body.value(QStringLiteral("roomId")));
        if (machineRow(roomId).isEmpty() || !m_socket)
            return Reply::fail(QStringLiteral("no such room"));
        const QString userId = text(body.value(QStringLiteral("userId")));
        // Freeing stores status 1 and a null user; roomInfoFor reads the null as nobody, unless
        // the socket still reports a holder.
        m_socket->updateMachine(roomId,
                                QJsonObject{{QStringLiteral("userRoomStatus"), userId.isEmpty() ? 1 : 2},
                                            {QStringLiteral("inUsingUserId"),
                                             userId.isEmpty() ? QJsonValue() : idValue(userId)}});
        return Reply::ok();
    });
    // Puts a player in a room's queue or takes one out: {"roomId", "userId", "queued": bool}.
    m_server.route(kControl + QStringLiteral("queue"), [this](const Request &request) {
        const QJsonObject body = request.json();
        const QString roomId = text(body.value(QStringLiteral("roomId")));
        const QString userId = text(body.value(QStringLiteral("userId")));
        const QJsonObject row = machineRow(roomId);
        if (row.isEmpty() || !m_socket)
            return Reply::fail(QStringLiteral("no such room"));
        // The queue is rebuilt without the player first, so queueing again moves them to the end:
        // 5, 9 becomes 9, 5 when 5 is queued once more, and just 9 when 5 is taken out.
        QJsonArray queue;
        for (const QJsonValue &value : row.value(QStringLiteral("queue")).toArray()) {
            if (text(value) != userId)
                queue.append(value);
        }
        // A request without "queued" means joining the queue.
        if (body.value(QStringLiteral("queued")).toBool(true))
            queue.append(idValue(userId));
        // Both fields are written together because roomInfoFor takes the larger one; an old number
        // of 2 beside an empty queue would still be shown as 2 waiting.
        m_socket->updateMachine(roomId, QJsonObject{{QStringLiteral("queue"), queue},
                                                    {QStringLiteral("queuingNumber"), queue.size()}});
        // Everyone's place may have shifted, so each connected player in the room gets newly
        // computed figures.
        announceRoomInfo(roomId);
        return Reply::ok();
    });
}

void registerRoomApi(BackendServer &server)
{
    // The pointer is not kept: the server owns the object as its parent, and RoomApi::of() finds
    // it again.
    new RoomApi(server);
}

} // namespace backend
