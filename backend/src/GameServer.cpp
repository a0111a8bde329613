#include "GameServer.h"

#include "BackendServer.h"
#include "Ledger.h"
#include "RoomApi.h"
#include "RoomSocketServer.h"

#include <QJsonArray>
#include <QTimer>

#include <algorithm>

namespace backend {

namespace {

const QString kInvalidSession = QStringLiteral("01-006-002");
// The player still has a game running on another machine (the client looks for "161").
const QString kGameRunning = QStringLiteral("01-161-001");
const QString kNotEnoughCoins = QStringLiteral("01-160-002");
const QString kMachineClosed = QStringLiteral("01-160-003");
const QString kNotQueued = QStringLiteral("01-162-001");

Reply sessionExpired()
{
    return Reply::fail(QStringLiteral("登录已失效，请重新登录"), kInvalidSession);
}

// The refusal for a player whose game still runs on another machine; "data" names that machine.
Reply gameRunningOn(const QString &roomId)
{
    return Reply::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("FAIL")},
                    {QStringLiteral("error"),
                     RoomSocketServer::errorArray(QStringLiteral("上局游戏进行中"), kGameRunning)},
                    {QStringLiteral("data"), QJsonObject{{QStringLiteral("roomId"), roomId}}}});
}

int statusOf(const QJsonObject &row)
{
    return row.value(QStringLiteral("userRoomStatus")).toInt();
}

} // namespace

GameServer::GameServer(BackendServer &server) : QObject(&server), m_server(server)
{
    setObjectName(QStringLiteral("GameServer"));
    server.api(QStringLiteral("room/intend/play"), [this](const Request &r) { return intendPlay(r); });
    server.api(QStringLiteral("appointment/cancel"),
               [this](const Request &r) { return cancelAppointment(r); });
    server.api(QStringLiteral("room/appointment/accept"),
               [this](const Request &r) { return acceptAppointment(r); });
    // Test and demo control: ends the game on a machine ({"roomId"}).
    server.route(QStringLiteral("/__control/game/end"), [this](const Request &request) {
        endGame(Ledger::text(request.json().value(QStringLiteral("roomId"))));
        return Reply::ok();
    });
    // Test and demo controls of bookings: {"roomId", "userId"} puts a player in a machine's queue as a
    // booking would; {"roomId"} offers a free machine to its first in line now; {"ms"} sets how long an
    // offer waits for its answer.
    server.route(QStringLiteral("/__control/game/book"), [this](const Request &request) {
        const QJsonObject body = request.json();
        const QString roomId = Ledger::text(body.value(QStringLiteral("roomId")));
        const QString userId = Ledger::text(body.value(QStringLiteral("userId")));
        RoomSocketServer *socket = RoomSocketServer::of(m_server);
        if (userId.isEmpty() || !socket || socket->machine(roomId).isEmpty())
            return Reply::fail(QStringLiteral("no such machine or player"));
        if (!m_queues.value(roomId).contains(userId)) {
            leaveQueues(userId);
            m_queues[roomId].append(userId);
            pushQueue(roomId);
        }
        return Reply::ok(QJsonObject{{QStringLiteral("place"), placeInQueue(roomId, userId)}});
    });
    server.route(QStringLiteral("/__control/game/offer"), [this](const Request &request) {
        const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
        offerTurn(roomId);
        return Reply::ok(QJsonObject{{QStringLiteral("offeredTo"), offeredTo(roomId)}});
    });
    server.route(QStringLiteral("/__control/game/offerTimeout"), [this](const Request &request) {
        const qint64 ms = request.json().value(QStringLiteral("ms")).toInteger();
        m_offerTimeoutMs = int(std::clamp<qint64>(ms, 1, 600000));
        return Reply::ok();
    });
    server.onReset([this] { reset(); });
    reset();
}

GameServer::~GameServer() = default;

GameServer *GameServer::of(BackendServer &server)
{
    return server.findChild<GameServer *>(QStringLiteral("GameServer"), Qt::FindDirectChildrenOnly);
}

void GameServer::reset()
{
    m_games.clear();
    m_queues.clear();
    for (const QString &roomId : m_offerTimers.keys())
        endOffer(roomId);
    m_offerTimeoutMs = kDefaultOfferTimeoutMs;
    // Rows as the room socket pushes them to everybody: a busy machine offers its booking.
    QJsonArray rows = m_server.state().value(QStringLiteral("rooms")).toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        const int waiting = row.value(QStringLiteral("queuingNumber")).toInt();
        row.insert(QStringLiteral("myQueuingNumber"), statusOf(row) == 2 ? waiting + 1 : 0);
        rows.replace(i, row);
    }
    m_server.state().insert(QStringLiteral("rooms"), rows);
}

QString GameServer::roomPlayedBy(const QString &userId) const
{
    for (auto it = m_games.begin(); it != m_games.end(); ++it) {
        if (it->userId == userId)
            return it.key();
    }
    return {};
}

int GameServer::placeInQueue(const QString &roomId, const QString &userId) const
{
    return int(m_queues.value(roomId).indexOf(userId)) + 1;
}

QJsonObject GameServer::machineFor(const QJsonObject &row, const QString &userId) const
{
    QJsonObject out = row;
    const QString roomId = Ledger::text(row.value(QStringLiteral("roomId")));
    const int place = placeInQueue(roomId, userId);
    const int waiting = row.value(QStringLiteral("queuingNumber")).toInt();
    if (place > 0) {
        out.insert(QStringLiteral("userRoomStatus"), 4);
        out.insert(QStringLiteral("myQueuingNumber"), place);
    } else if (statusOf(row) == 2) {
        // Somebody else plays: the place this player would get; the player's own game offers no booking.
        const bool own = m_games.value(roomId).userId == userId && !userId.isEmpty();
        out.insert(QStringLiteral("myQueuingNumber"), own ? 0 : waiting + 1);
    } else {
        out.insert(QStringLiteral("myQueuingNumber"), 0);
    }
    out.remove(QStringLiteral("inUsingUserId"));
    return out;
}

QJsonObject GameServer::groupFor(const QJsonObject &figures, const QString &userId) const
{
    const QString groupId = Ledger::text(figures.value(QStringLiteral("roomId")));
    QJsonObject out = figures;
    for (const QJsonValue &value : m_server.state().value(QStringLiteral("rooms")).toArray()) {
        const QJsonObject row = value.toObject();
        if (Ledger::text(row.value(QStringLiteral("parentRoomId"))) != groupId)
            continue;
        const int place = placeInQueue(Ledger::text(row.value(QStringLiteral("roomId"))), userId);
        if (place <= 0)
            continue;
        for (const QString &key : {QStringLiteral("pRoomStat"), QStringLiteral("sRoomStat")}) {
            if (!out.value(key).isObject())
                continue;
            QJsonObject stat = out.value(key).toObject();
            stat.insert(QStringLiteral("myQueuingNumber"), QString::number(place));
            stat.insert(QStringLiteral("myQueuingRoomIndex"), row.value(QStringLiteral("relativeIndex")));
            if (stat.value(QStringLiteral("status")).toInt() == 2)
                stat.insert(QStringLiteral("status"), 4);
            out.insert(key, stat);
        }
        break;
    }
    return out;
}

QString GameServer::grant(const QString &roomId, const QString &userId, QJsonObject *data)
{
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QJsonObject row = socket ? socket->machine(roomId) : QJsonObject();
    Ledger &ledger = Ledger::of(m_server);
    const int cost = row.value(QStringLiteral("roomCost")).toInt();
    if (!ledger.addCoins(userId, -cost, QStringLiteral("游戏消耗")))
        return QStringLiteral("娃娃币不足");
    leaveQueues(userId);
    const QString gameId = QString::number(m_nextGameId++);
    m_games.insert(roomId, {userId, gameId});
    socket->updateMachine(roomId,
                          {{QStringLiteral("userRoomStatus"), 2},
                           {QStringLiteral("inUsingUserId"), userId},
                           {QStringLiteral("queuingNumber"), int(m_queues.value(roomId).size())},
                           {QStringLiteral("myQueuingNumber"), int(m_queues.value(roomId).size()) + 1}});
    // After the machine's change, which names the holder without a game: the holder with this game.
    socket->setMachineHolder(roomId, userId, gameId);
    // Every player in the room sees the machine taken, each from their own side.
    if (RoomApi *room = RoomApi::of(m_server))
        room->announceRoomInfo(roomId);
    if (data) {
        *data = {{QStringLiteral("playing"), true},
                 {QStringLiteral("roomId"), roomId},
                 {QStringLiteral("gameId"), gameId},
                 {QStringLiteral("coins"), ledger.coins(userId)}};
    }
    return {};
}

Reply GameServer::intendPlay(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return sessionExpired();
    const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QJsonObject row = socket ? socket->machine(roomId) : QJsonObject();
    if (row.isEmpty())
        return Reply::fail(QStringLiteral("房间不存在"));
    const QString playing = roomPlayedBy(userId);
    if (!playing.isEmpty() && playing != roomId) {
        return gameRunningOn(playing);
    }
    const int status = statusOf(row);
    if (status == 3 || status == 5)
        return Reply::fail(QStringLiteral("当前设备暂停服务"), kMachineClosed);
    const bool free = status == 1 && m_games.value(roomId).userId.isEmpty();
    const QStringList waiting = m_queues.value(roomId);
    if (free && (waiting.isEmpty() || waiting.first() == userId)) {
        QJsonObject data;
        const QString refusal = grant(roomId, userId, &data);
        if (!refusal.isEmpty())
            return Reply::fail(refusal, kNotEnoughCoins);
        return Reply::ok(data);
    }
    if (playing == roomId)
        return Reply::ok(QJsonObject{{QStringLiteral("playing"), true}, {QStringLiteral("roomId"), roomId}});
    if (!waiting.contains(userId)) {
        leaveQueues(userId);
        m_queues[roomId].append(userId);
        pushQueue(roomId);
    }
    return Reply::ok(QJsonObject{{QStringLiteral("playing"), false},
                                 {QStringLiteral("roomId"), roomId},
                                 {QStringLiteral("myQueuingNumber"), placeInQueue(roomId, userId)},
                                 {QStringLiteral("queuingNumber"), int(m_queues.value(roomId).size())}});
}

Reply GameServer::cancelAppointment(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return sessionExpired();
    const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
    if (placeInQueue(roomId, userId) <= 0)
        return Reply::fail(QStringLiteral("您没有预约该房间"), kNotQueued);
    leaveQueue(roomId, userId);
    return Reply::ok();
}

Reply GameServer::acceptAppointment(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return sessionExpired();
    const QJsonObject body = request.json();
    const QString roomId = Ledger::text(body.value(QStringLiteral("roomId")));
    const int place = placeInQueue(roomId, userId);
    if (place <= 0)
        return Reply::fail(QStringLiteral("您没有预约该房间"), kNotQueued);
    if (!body.value(QStringLiteral("respond")).toBool()) {
        leaveQueue(roomId, userId);
        return Reply::ok(QJsonObject{{QStringLiteral("playing"), false}});
    }
    // One game at a time: a player whose game still runs on another machine keeps the booking.
    const QString playing = roomPlayedBy(userId);
    if (!playing.isEmpty() && playing != roomId) {
        return gameRunningOn(playing);
    }
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const bool free =
        socket && statusOf(socket->machine(roomId)) == 1 && m_games.value(roomId).userId.isEmpty();
    if (place != 1 || !free)
        return Reply::fail(QStringLiteral("还没有轮到您"), kNotQueued);
    QJsonObject data;
    const QString refusal = grant(roomId, userId, &data);
    if (!refusal.isEmpty())
        return Reply::fail(refusal, kNotEnoughCoins);
    endOffer(roomId);
    return Reply::ok(data);
}

void GameServer::endGame(const QString &roomId)
{
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    if (!socket || socket->machine(roomId).isEmpty())
        return;
    m_games.remove(roomId);
    socket->setMachineHolder(roomId, {});
    socket->updateMachine(roomId, {{QStringLiteral("userRoomStatus"), 1},
                                   {QStringLiteral("inUsingUserId"), QJsonValue()},
                                   {QStringLiteral("queuingNumber"), int(m_queues.value(roomId).size())},
                                   {QStringLiteral("myQueuingNumber"), 0}});
    if (RoomApi *room = RoomApi::of(m_server))
        room->announceRoomInfo(roomId);
    offerTurn(roomId);
}

void GameServer::offerTurn(const QString &roomId)
{
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QJsonObject row = socket ? socket->machine(roomId) : QJsonObject();
    const QStringList waiting = m_queues.value(roomId);
    endOffer(roomId);
    if (row.isEmpty() || waiting.isEmpty() || statusOf(row) != 1 || !m_games.value(roomId).userId.isEmpty())
        return;
    const QString userId = waiting.first();
    m_offers.insert(roomId, userId);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, roomId, userId] { offerLapsed(roomId, userId); });
    m_offerTimers.insert(roomId, timer);
    timer->start(m_offerTimeoutMs);
    // The machine's own id value, as the lists carry it.
    socket->sendToUser(userId, RoomSocketServer::message(QStringLiteral("USER_APPOINTMENT_NOTICE"),
                                                         QJsonObject{{QStringLiteral("roomId"),
                                                                      row.value(QStringLiteral("roomId"))}}));
}

void GameServer::endOffer(const QString &roomId)
{
    m_offers.remove(roomId);
    if (QTimer *timer = m_offerTimers.take(roomId))
        timer->deleteLater();
}

void GameServer::offerLapsed(const QString &roomId, const QString &userId)
{
    if (offeredTo(roomId) != userId)
        return;
    endOffer(roomId);
    // Not answered in time: the booking lapses and the next in line is offered the machine.
    if (m_queues[roomId].removeAll(userId) > 0)
        pushQueue(roomId);
    offerTurn(roomId);
}

void GameServer::leaveQueue(const QString &roomId, const QString &userId)
{
    m_queues[roomId].removeAll(userId);
    const bool wasOffered = offeredTo(roomId) == userId;
    if (wasOffered)
        endOffer(roomId);
    pushQueue(roomId);
    if (wasOffered)
        offerTurn(roomId); // the turn passes to the next in line
}

void GameServer::leaveQueues(const QString &userId)
{
    for (auto it = m_queues.begin(); it != m_queues.end(); ++it) {
        if (it->removeAll(userId) > 0)
            pushQueue(it.key());
    }
}

void GameServer::pushQueue(const QString &roomId)
{
    // Pushed rows are the same for every player: on a busy machine "myQueuingNumber" offers the booking.
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    if (!socket)
        return;
    const int waiting = int(m_queues.value(roomId).size());
    const bool busy = statusOf(socket->machine(roomId)) == 2;
    socket->updateMachine(roomId,
                          {{QStringLiteral("queuingNumber"), waiting},
                           {QStringLiteral("queue"), QJsonArray::fromStringList(m_queues.value(roomId))},
                           {QStringLiteral("myQueuingNumber"), busy ? waiting + 1 : 0}});
    if (RoomApi *room = RoomApi::of(m_server))
        room->announceRoomInfo(roomId);
    // The pushed row is everybody's; the players in the queue get their own after it.
    const QJsonObject row = socket->machine(roomId);
    const QString groupId = Ledger::text(row.value(QStringLiteral("parentRoomId")));
    for (const QString &userId : m_queues.value(roomId)) {
        socket->sendToUserInRoom(
            userId, groupId,
            RoomSocketServer::message(QStringLiteral("CHILD_LIST_UPDATE"), machineFor(row, userId)));
    }
}

void registerGameServer(BackendServer &server)
{
    new GameServer(server);
}

} // namespace backend
