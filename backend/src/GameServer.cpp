/*
 * Runs the claw machine games: who may play, who waits, how the claw moves and what a drop
 * catches. A request to play is charged and started through grant(), or joins the machine's queue.
 * Room-socket controls steer the claw, and one shared clock carries a game through playing,
 * dropping and the offer of another round. endGame() then frees the machine and offers it to the
 * first in line. Games, queues and offers are held in tables keyed by room id, and running games
 * are also journalled in the server state, from which reset() settles those left behind by an
 * earlier run.
 */
#include "GameServer.h"

#include "BackendServer.h"
#include "DollsApi.h"
#include "Ledger.h"
#include "RoomApi.h"
#include "RoomSocketServer.h"
#include "video/MachineScene.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace backend {

namespace {

// The player still has a game running on another machine (the client looks for "161").
const QString kGameRunning = QStringLiteral("01-161-001");
// Sent when Ledger::addCoins refuses the charge, whether for a first game, an accepted booking or
// another round.
const QString kNotEnoughCoins = QStringLiteral("01-160-002");
const QString kMachineClosed = QStringLiteral("01-160-003");
// Covers two cases: the player has no booking on the machine, or has one whose turn has not come.
const QString kNotQueued = QStringLiteral("01-162-001");
const QString kNoOffer = QStringLiteral("01-163-001");
// The state key of the running games (see GameServer::journal).
const QString kJournal = QStringLiteral("gameJournal");

// Direction buttons as bits of Game::held.
enum Direction { Up = 1, Down = 2, Left = 4, Right = 8 };

// Period of the shared game clock, and also the length of the single step a key-down makes before
// the next tick: 20 ms, so 0.02 s of movement.
constexpr int kTickMs = 20;
// Claw coordinates run from 0 to 1 on both axes, the range moveClaw() clamps to.
const QPointF kClawHome(0.5, 0.2);

// Wall-clock time, used for the phase deadlines and for the timestamps sent to the client. The
// operations log uses the steady clock instead, so its values can't be compared with these.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The refusal for a player whose game still runs on another machine; "data" names that machine.
Reply gameRunningOn(const QString &roomId)
{
    // Built by hand with Reply::json because this refusal carries a "data" object, which the
    // client needs to learn the other machine's id.
    return Reply::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("FAIL")},
                    {QStringLiteral("error"),
                     RoomSocketServer::errorArray(QStringLiteral("上局游戏进行中"), kGameRunning)},
                    {QStringLiteral("data"), QJsonObject{{QStringLiteral("roomId"), roomId}}}});
}

// Here 1 is free and 2 is in play; 3 and 5 are refused as out of service. 4 is written only into
// one player's own view, for a machine that player is queued on. A missing row or a non-numeric
// status reads as 0, which matches none of these, so an unknown machine does not count as free.
int statusOf(const QJsonObject &row)
{
    return row.value(QStringLiteral("userRoomStatus")).toInt();
}

} // namespace

// The order matters: the clock must exist before reset() runs, because reset() stops it, and the
// room socket must already be registered, because its signals are connected once, here. The server
// is the QObject parent and so deletes this object.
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
        // Ends the game in whatever phase it is, with no result and no refund, and then offers the
        // machine to the queue.
        endGame(Ledger::text(request.json().value(QStringLiteral("roomId"))));
        return Reply::ok();
    });
    server.api(QStringLiteral("room/keep/on/playing"), [this](const Request &r) { return keepOnPlaying(r); });
    server.api(QStringLiteral("room/playing/game/info"),
               [this](const Request &r) { return playingGameInfo(r); });
    m_clock = new QTimer(this);
    m_clock->setInterval(kTickMs);
    // Qt's default coarse timer may drift by about 5 percent. The precise type keeps the 20 ms
    // steps even, so the claw moves smoothly.
    m_clock->setTimerType(Qt::PreciseTimer);
    connect(m_clock, &QTimer::timeout, this, &GameServer::tick);
    // Without a room socket no controls arrive and no machine rows can be read, so requests to
    // play are answered as if the room did not exist.
    if (RoomSocketServer *socket = RoomSocketServer::of(server)) {
        connect(socket, &RoomSocketServer::operationReceived, this, &GameServer::onOperation);
        connect(socket, &RoomSocketServer::userMoved, this, &GameServer::onUserMoved);
    }
    installControls();
    // Test and demo controls of bookings: {"roomId", "userId"} puts a player in a machine's queue as a
    // booking would; {"roomId"} offers a free machine to its first in line now; {"ms"} sets how long an
    // offer waits for its answer.
    server.route(QStringLiteral("/__control/game/book"), [this](const Request &request) {
        // No session is needed and no coins are taken here; the charge comes when the turn is
        // accepted, as with a real booking.
        const QJsonObject body = request.json();
        const QString roomId = Ledger::text(body.value(QStringLiteral("roomId")));
        const QString userId = Ledger::text(body.value(QStringLiteral("userId")));
        RoomSocketServer *socket = RoomSocketServer::of(m_server);
        if (userId.isEmpty() || !socket || socket->machine(roomId).isEmpty())
            return Reply::fail(QStringLiteral("no such machine or player"));
        // A player already in this queue keeps their place. Anyone else first leaves all other
        // queues, since a player holds one booking at a time.
        if (!m_queues.value(roomId).contains(userId)) {
            leaveQueues(userId);
            m_queues[roomId].append(userId);
            pushQueue(roomId);
        }
        return Reply::ok(QJsonObject{{QStringLiteral("place"), placeInQueue(roomId, userId)}});
    });
    server.route(QStringLiteral("/__control/game/offer"), [this](const Request &request) {
        const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
        // Calling this while an offer stands withdraws it and makes a new one to the first in
        // line, with the full waiting time again.
        offerTurn(roomId);
        return Reply::ok(QJsonObject{{QStringLiteral("offeredTo"), offeredTo(roomId)}});
    });
    server.route(QStringLiteral("/__control/game/offerTimeout"), [this](const Request &request) {
        // Clamped as a 64-bit value before narrowing to int. A missing or non-numeric "ms" reads
        // as 0 and becomes 1 ms; 700000 becomes 600000. Offers already running keep their old
        // time.
        const qint64 ms = request.json().value(QStringLiteral("ms")).toInteger();
        m_offerTimeoutMs = int(std::clamp<qint64>(ms, 1, 600000));
        return Reply::ok();
    });
    // Registered for later resets and then run once directly, so a fresh start and a reset take
    // the same path, including the settling of journalled games.
    server.onReset([this] { reset(); });
    reset();
}

GameServer::~GameServer() = default;

// Relies on the object name set in the constructor and on being a direct child of the server.
// Returns null when no game server was registered.
GameServer *GameServer::of(BackendServer &server)
{
    return server.findChild<GameServer *>(QStringLiteral("GameServer"), Qt::FindDirectChildrenOnly);
}

// Clears the tables without touching the journal, which settleInterruptedGames() still has to read
// from the state. The room rows are read after that step, because settling can free machines and
// empty queues. m_nextGameId is not set back, so ids keep rising across resets.
void GameServer::reset()
{
    m_games.clear();
    m_queues.clear();
    m_forcedResults.clear();
    m_operations = {};
    m_config = Config();
    m_clock->stop();
    // keys() returns a copy, which is needed because endOffer() removes entries from m_offerTimers
    // during the loop.
    for (const QString &roomId : m_offerTimers.keys())
        endOffer(roomId);
    m_offerTimeoutMs = kDefaultOfferTimeoutMs;
    settleInterruptedGames();
    // Rows as the room socket pushes them to everybody: a busy machine offers its booking.
    QJsonArray rows = m_server.state().value(QStringLiteral("rooms")).toArray();
    // A row in play with "queuingNumber" 3 gets "myQueuingNumber" 4, the place the next booking
    // would take. Any other row gets 0, meaning there is nothing to book.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        const int waiting = row.value(QStringLiteral("queuingNumber")).toInt();
        row.insert(QStringLiteral("myQueuingNumber"), statusOf(row) == 2 ? waiting + 1 : 0);
        rows.replace(i, row);
    }
    m_server.state().insert(QStringLiteral("rooms"), rows);
    for (const QJsonValue &row : rows)
        placeClawHome(Ledger::text(row.toObject().value(QStringLiteral("roomId"))));
}

// Finds a game in any phase, so a player whose claw is dropping or who has yet to answer the offer
// still counts as playing. The first match is enough because intendPlay() and acceptAppointment()
// refuse a second game elsewhere. Empty means no game.
QString GameServer::roomPlayedBy(const QString &userId) const
{
    for (auto it = m_games.begin(); it != m_games.end(); ++it) {
        if (it->userId == userId)
            return it.key();
    }
    return {};
}

// Places count from 1. indexOf() gives -1 for a player who is not queued, so 0 means no booking.
int GameServer::placeInQueue(const QString &roomId, const QString &userId) const
{
    return int(m_queues.value(roomId).indexOf(userId)) + 1;
}

// Turns the shared row into one player's view. Being queued wins over the machine's real status:
// the second in line sees status 4 and place 2 whether the machine is busy or free.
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
        // The empty-id test is needed because a room without a game yields an empty userId, which
        // would otherwise equal that of a viewer who has no id.
        out.insert(QStringLiteral("myQueuingNumber"), own ? 0 : waiting + 1);
    } else {
        out.insert(QStringLiteral("myQueuingNumber"), 0);
    }
    // The player at the machine is not named in rows meant for other players.
    out.remove(QStringLiteral("inUsingUserId"));
    return out;
}

// Adds a player's own booking to the figures of a group of machines. The group's "roomId" is
// matched against each row's "parentRoomId"; if the player is queued on none of them, the figures
// come back unchanged.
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
        // Either block may be absent or not an object, in which case it is left as it is rather
        // than created.
        for (const QString &key : {QStringLiteral("pRoomStat"), QStringLiteral("sRoomStat")}) {
            if (!out.value(key).isObject())
                continue;
            QJsonObject stat = out.value(key).toObject();
            // The place is sent as text here, while machineFor() sends it as a number.
            stat.insert(QStringLiteral("myQueuingNumber"), QString::number(place));
            stat.insert(QStringLiteral("myQueuingRoomIndex"), row.value(QStringLiteral("relativeIndex")));
            // Only a group shown as in play turns into 4 (booked); any other status stays visible.
            if (stat.value(QStringLiteral("status")).toInt() == 2)
                stat.insert(QStringLiteral("status"), 4);
            out.insert(key, stat);
        }
        // The first match ends the search, as a player is queued on one machine at a time.
        break;
    }
    return out;
}

// Charges the player and hands over the machine; returns an empty string on success, otherwise the
// refusal text. Callers must already have checked that the machine exists and is free, because the
// socket is used below without a null test and neither status nor queue order is looked at again.
QString GameServer::grant(const QString &roomId, const QString &userId, QJsonObject *data)
{
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QJsonObject row = socket ? socket->machine(roomId) : QJsonObject();
    Ledger &ledger = Ledger::of(m_server);
    const int cost = row.value(QStringLiteral("roomCost")).toInt();
    // The charge comes first, so a refusal leaves queue, machine and games untouched and a booked
    // player keeps the place.
    if (!ledger.addCoins(userId, -cost, QStringLiteral("游戏消耗")))
        return QStringLiteral("娃娃币不足");
    // Must come before the row update below, or the queue length pushed there would still count
    // the player who has just left it.
    leaveQueues(userId);
    startGame(roomId, userId);
    const QString gameId = m_games.value(roomId).gameId;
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
    // Filled after the start so that it carries the new game id and the balance left after the
    // charge and any reward points step.
    if (data) {
        *data = gameFields(roomId);
        data->insert(QStringLiteral("playing"), true);
        data->insert(QStringLiteral("roomId"), roomId);
        data->insert(QStringLiteral("coins"), ledger.coins(userId));
        data->insert(QStringLiteral("rewardScore"), m_config.rewardScore);
    }
    return {};
}

// Also used for another round: the insert replaces the finished game on this machine with a fresh
// one under a new id. The coins must have been taken before, since nothing is charged here.
void GameServer::startGame(const QString &roomId, const QString &userId)
{
    Game game;
    game.userId = userId;
    game.gameId = QString::number(m_nextGameId++);
    game.startMs = nowMs();
    // The deadline is reused by each phase. With a gameTimeout of 30 the claw drops by itself
    // 30000 ms after the start; drop() and finishDrop() then set it anew.
    game.deadlineMs = game.startMs + qint64(m_config.gameTimeout) * 1000;
    m_games.insert(roomId, game);
    // Written after the id was taken, so the stored "nextGameId" already points past this game.
    journal(roomId);
    if (m_config.rewardScore > 0)
        Ledger::of(m_server).addPoints(userId, m_config.rewardScore, QStringLiteral("游戏奖励"));
    placeClawHome(roomId);
    // m_lastTickMs is refreshed only when the clock was idle, so that the first tick doesn't count
    // the idle time as movement. While other games run it must stay, or they would lose the time
    // since their last tick.
    if (!m_clock->isActive()) {
        m_lastTickMs = nowMs();
        m_clock->start();
    }
}

// Both timestamps come from the server's clock, so the client can work out the elapsed time from
// their difference even if its own clock is wrong. For a room without a game the id comes out as
// 0.
QJsonObject GameServer::gameFields(const QString &roomId) const
{
    const Game game = m_games.value(roomId);
    return {{QStringLiteral("gameId"), game.gameId.toLongLong()},
            {QStringLiteral("gameTimeout"), m_config.gameTimeout},
            {QStringLiteral("waitingForUserTimeout"), m_config.waitingForUserTimeout},
            {QStringLiteral("gameStartTimestamp"), double(game.startMs)},
            {QStringLiteral("serverNowTimestamp"), double(nowMs())}};
}

// One list serves every machine. placeClawHome() puts it in the scene and drop() measures against
// it, so what is drawn and what can be caught stay the same.
const QList<QPointF> &GameServer::dollPositions()
{
    // Away from the claw's home position, so a drop without steering catches nothing.
    static const QList<QPointF> dolls{{0.15, 0.55}, {0.35, 0.85}, {0.55, 0.5}, {0.8, 0.7}, {0.9, 0.25}};
    return dolls;
}

// The scene is keyed by machine id, the games by room id. A missing, empty or non-text "machineId"
// falls back to the room id, so the lookup never has an empty key for a named room.
QString GameServer::machineIdOf(const QString &roomId) const
{
    const RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QString machineId =
        socket ? socket->machine(roomId).value(QStringLiteral("machineId")).toString() : QString();
    return machineId.isEmpty() ? roomId : machineId;
}

// Reads the state, changes it and writes it back, so that fields not set here keep their values.
// Run at reset and at the start and end of a game, which also opens the claw that a drop left
// closed.
void GameServer::placeClawHome(const QString &roomId)
{
    MachineScene &scene = MachineScene::of(m_server);
    const QString machineId = machineIdOf(roomId);
    MachineState state = scene.state(machineId);
    state.claw = kClawHome;
    state.drop = 0.0;
    state.closed = false;
    state.dolls = dollPositions();
    scene.setState(machineId, state);
}

void GameServer::onOperation(const QString &userId, const QString &roomId, const QString &gameId,
                             const QString &controlMsg)
{
    // The room socket has checked the holder, the game id and the code; a game between its drop and the
    // player's answer to the offer takes no steering.
    // When each control arrived (steady clock, as the video module stamps its pictures), for benchmarks.
    m_operations.append(
        QJsonArray{controlMsg, QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count())});
    // Keeps the newest 1024 controls. They are logged before the checks below, so controls that
    // are then ignored appear in the log too.
    while (m_operations.size() > 1024)
        m_operations.removeFirst();
    // Checked again here because the phase is known only to this class, and a control may belong
    // to a game that has ended or been replaced since.
    const auto it = m_games.find(roomId);
    if (it == m_games.end() || it->userId != userId || it->gameId != gameId || it->phase != Phase::Playing)
        return;
    static const QHash<QString, int> directions{{QStringLiteral("UP"), Up},
                                                {QStringLiteral("DOWN"), Down},
                                                {QStringLiteral("LEFT"), Left},
                                                {QStringLiteral("RIGHT"), Right}};
    // The drop acts on the key-down, and drop() clears the held keys itself. It is handled before
    // the direction lookup, which has no entry for "CLAW".
    if (controlMsg == QLatin1String("CLAW_KEYDOWN")) {
        drop(roomId);
        return;
    }
    // "LEFT_KEYDOWN" is cut to "LEFT" and gives bit 4. An unknown name gives 0 and is ignored.
    const qsizetype cut = controlMsg.indexOf(QLatin1Char('_'));
    const int bit = directions.value(controlMsg.left(cut));
    if (!bit)
        return;
    if (controlMsg.endsWith(QLatin1String("_KEYDOWN"))) {
        // The bit must be set before moveClaw(), which reads the held keys from the table. Several
        // bits can be set together, for example Up and Right as 1 | 8 = 9.
        it->held |= bit;
        // The first step at once: the next picture the cameras draw shows the claw moving.
        moveClaw(roomId, kTickMs / 1000.0);
    } else {
        // Any ending other than "_KEYDOWN" counts as a release. The other held directions keep
        // moving the claw.
        it->held &= ~bit;
    }
}

void GameServer::onUserMoved(const QString &userId, const QString &from, const QString &to)
{
    // The holder's last connection in the room is gone (dropped, or moved to another page): the keys it
    // held are released, as a machine does when its controller goes quiet. Whatever the player still holds
    // steers again only with a new key-down over the next connection.
    if (from.isEmpty() || from == to)
        return;
    const auto it = m_games.find(from);
    if (it == m_games.end() || it->userId != userId || !it->held)
        return;
    // A player may have the room open on more than one connection; while one is left, the keys
    // stay held.
    const RoomSocketServer *socket = RoomSocketServer::of(m_server);
    if (socket && socket->connectionsOf(userId, from) > 0)
        return;
    // Only the steering stops. The game goes on, and its deadline still drops the claw if the
    // player does not return.
    it->held = 0;
}

// Moves the claw by speed times time along each held direction. At a clawSpeed of 0.5 one 0.02 s
// step is 0.01 of the field. Opposite keys cancel out, and the clamp stops the claw at the edges.
void GameServer::moveClaw(const QString &roomId, double seconds)
{
    const Game game = m_games.value(roomId);
    if (!game.held)
        return;
    const double step = m_config.clawSpeed * seconds;
    double dx = 0, dy = 0;
    dx += (game.held & Right) ? step : 0;
    dx -= (game.held & Left) ? step : 0;
    dy += (game.held & Up) ? step : 0; // up on the pad pushes the claw towards the back
    dy -= (game.held & Down) ? step : 0;
    MachineScene &scene = MachineScene::of(m_server);
    const QString machineId = machineIdOf(roomId);
    MachineState state = scene.state(machineId);
    state.claw =
        QPointF(std::clamp(state.claw.x() + dx, 0.0, 1.0), std::clamp(state.claw.y() + dy, 0.0, 1.0));
    scene.setState(machineId, state);
}

// Reached from the player's button and from the deadline in tick(). The phase test makes whichever
// comes second do nothing, so a game is decided once.
void GameServer::drop(const QString &roomId)
{
    const auto it = m_games.find(roomId);
    if (it == m_games.end() || it->phase != Phase::Playing)
        return;
    it->phase = Phase::Dropping;
    it->held = 0;
    // From here the deadline marks the end of the claw's movement. With dropMs 0 it has passed at
    // once, and the next tick finishes the drop.
    it->deadlineMs = nowMs() + m_config.dropMs;
    // Where the claw goes down decides the catch, unless a test fixed the result.
    const QPointF claw = MachineScene::of(m_server).state(machineIdOf(roomId)).claw;
    // A doll is caught when its straight-line distance to the claw is at most kCatchRadius. From
    // the home position (0.5, 0.2) the nearest doll, (0.55, 0.5), is about 0.304 away.
    bool won = std::any_of(dollPositions().begin(), dollPositions().end(), [&claw](const QPointF &doll) {
        return std::hypot(doll.x() - claw.x(), doll.y() - claw.y()) <= kCatchRadius;
    });
    // take() removes the entry, so a fixed result serves one drop. One set for this room goes
    // first; the one under the empty key, meant for any machine, is used only if there is none and
    // otherwise waits for a later drop.
    QString forced = m_forcedResults.take(roomId);
    if (forced.isEmpty())
        forced = m_forcedResults.take(QString());
    if (!forced.isEmpty())
        won = forced == QLatin1String("win");
    it->won = won;
    // The outcome is stored while the claw is still moving, so that a restart during the drop can
    // hand out exactly this result.
    journal(roomId);
}

// Gives the result, tells the room and opens the wait for the player's answer. The machine stays
// taken until keepOnPlaying() or the deadline in tick() settles it.
void GameServer::finishDrop(const QString &roomId)
{
    const auto it = m_games.find(roomId);
    if (it == m_games.end())
        return;
    it->phase = Phase::Offer;
    // The grace time comes on top of the wait the client is told about. With a wait of 10 s and a
    // grace of 2000 ms the offer ends after 12000 ms, so an answer sent in the last moment is
    // still accepted.
    it->deadlineMs = nowMs() + qint64(m_config.waitingForUserTimeout) * 1000 + m_config.offerGraceMs;
    const Game game = *it;
    const QJsonObject data = giveResult(roomId, game);
    // Journalled after the result is given: the phase "offer" tells a restart that nothing is owed
    // any more.
    journal(roomId);
    if (RoomSocketServer *socket = RoomSocketServer::of(m_server)) {
        socket->sendToRoom(roomId, RoomSocketServer::message(game.won ? QStringLiteral("USER_CLAW_SUCCESS")
                                                                      : QStringLiteral("USER_CLAW_FAILURE"),
                                                             data));
    }
}

// Books the outcome in the ledger and the game records and returns the message for the room. Must
// run once per game. settleInterruptedGames() calls it with a Game holding just userId, gameId and
// won, so nothing else of the game may be relied on here.
QJsonObject GameServer::giveResult(const QString &roomId, const Game &game)
{
    const QJsonObject user = Ledger::of(m_server).user(game.userId);
    // The user id stands in for a missing nickname.
    QJsonObject data{
        {QStringLiteral("userId"), game.userId},
        {QStringLiteral("nickName"), user.value(QStringLiteral("nickName")).toString(game.userId)},
        {QStringLiteral("gameId"), game.gameId.toLongLong()},
        {QStringLiteral("roomId"), roomId}};
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QJsonObject row = socket ? socket->machine(roomId) : QJsonObject();
    const QJsonObject doll = m_server.state()
                                 .value(QStringLiteral("roomDolls"))
                                 .toObject()
                                 .value(Ledger::text(row.value(QStringLiteral("parentRoomId"))))
                                 .toObject();
    const QString dollName = doll.value(QStringLiteral("dollName")).toString(QStringLiteral("娃娃"));
    // QJsonArray::at() gives an undefined value when out of range, so a doll without pictures ends
    // up with an empty text.
    const QString pic = doll.value(QStringLiteral("pictures")).toArray().at(0).toString();
    if (game.won) {
        Ledger::of(m_server).addWonDoll(game.userId,
                                        {{QStringLiteral("dollName"), dollName},
                                         {QStringLiteral("pic"), pic},
                                         {QStringLiteral("roomId"), row.value(QStringLiteral("roomId"))},
                                         {QStringLiteral("gameId"), game.gameId}});
        data.insert(QStringLiteral("dollName"), dollName);
    }
    // Losses are recorded as well, with the doll the player was trying for.
    recordGame(m_server, game.userId,
               {{QStringLiteral("dollName"), dollName},
                {QStringLiteral("dollPic"), pic},
                {QStringLiteral("catchStatus"), game.won ? QStringLiteral("2") : QStringLiteral("0")}});
    return data;
}

// Copies one machine's entry from m_games into the state and must follow each change of phase or
// removal there, since a restart knows only what stands here. A room without a game has its entry
// removed, which is why endGame() clears the table first.
void GameServer::journal(const QString &roomId)
{
    // The running games as the state keeps them, so that a back-end started again on a stored state can
    // settle a game it did not see end: what was charged, and where the game stood.
    QJsonObject record = m_server.state().value(kJournal).toObject();
    QJsonObject inPlay = record.value(QStringLiteral("inPlay")).toObject();
    const auto it = m_games.constFind(roomId);
    if (it == m_games.cend()) {
        inPlay.remove(roomId);
    } else {
        // Indexed by the numeric value of Phase, so the order must match the enum, and
        // settleInterruptedGames() compares these same words. A new phase needs an entry here,
        // there and in the state control.
        static const char *const phases[] = {"playing", "dropping", "offer"};
        RoomSocketServer *socket = RoomSocketServer::of(m_server);
        inPlay.insert(roomId, QJsonObject{{QStringLiteral("userId"), it->userId},
                                          {QStringLiteral("gameId"), it->gameId},
                                          {QStringLiteral("cost"),
                                           socket ? socket->machine(roomId).value(QStringLiteral("roomCost"))
                                                  : QJsonValue(0)},
                                          {QStringLiteral("phase"), QLatin1String(phases[int(it->phase)])},
                                          {QStringLiteral("won"), it->won}});
    }
    record.insert(QStringLiteral("inPlay"), inPlay);
    record.insert(QStringLiteral("nextGameId"), m_nextGameId);
    m_server.state().insert(kJournal, record);
}

// A game stored as "playing" with cost 20 gives 20 coins back; one stored as "dropping" with won
// true gives the doll; "offer" leads to no payment. Relies on m_games being empty, as reset()
// leaves it.
void GameServer::settleInterruptedGames()
{
    // Games the journal holds were running when the last back-end stopped. A game still steered is
    // refunded; a claw that had dropped gets the result it had decided; a game whose result was given
    // needs nothing. Either way the machine is free again.
    QJsonObject record = m_server.state().value(kJournal).toObject();
    // Takes the higher of the two counters, so an id from the earlier run is not given out again
    // and an older stored state can't turn the counter back.
    m_nextGameId = std::max(m_nextGameId, record.value(QStringLiteral("nextGameId")).toInteger(1));
    const QJsonObject inPlay = record.value(QStringLiteral("inPlay")).toObject();
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    for (auto it = inPlay.begin(); it != inPlay.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        Game game;
        game.userId = Ledger::text(entry.value(QStringLiteral("userId")));
        game.gameId = Ledger::text(entry.value(QStringLiteral("gameId")));
        game.won = entry.value(QStringLiteral("won")).toBool();
        const QString phase = entry.value(QStringLiteral("phase")).toString();
        // A negative stored cost becomes 0, so a refund can't turn into a charge.
        const int cost = std::max(0, entry.value(QStringLiteral("cost")).toInt());
        if (phase == QLatin1String("playing") && cost > 0)
            Ledger::of(m_server).addCoins(game.userId, cost, QStringLiteral("游戏中断退还"));
        else if (phase == QLatin1String("dropping"))
            giveResult(it.key(), game);
        // The machine is freed only if the socket still names this player as its holder; another
        // holder is left alone.
        if (socket && socket->machineHolder(it.key()) == game.userId) {
            socket->setMachineHolder(it.key(), {});
            socket->updateMachine(it.key(), {{QStringLiteral("userRoomStatus"), 1},
                                             {QStringLiteral("inUsingUserId"), QJsonValue()}});
        }
    }
    // Removing the entries keeps the next reset from paying them out again. A state that had no
    // journal doesn't gain one here.
    if (m_server.state().contains(kJournal)) {
        record.remove(QStringLiteral("inPlay"));
        m_server.state().insert(kJournal, record);
    }
    // Bookings do not outlive the back-end that took them: their players were cut off with it.
    if (!socket)
        return;
    for (const QJsonValue &value : m_server.state().value(QStringLiteral("rooms")).toArray()) {
        const QJsonObject row = value.toObject();
        if (!row.value(QStringLiteral("queue")).toArray().isEmpty()) {
            socket->updateMachine(
                Ledger::text(row.value(QStringLiteral("roomId"))),
                {{QStringLiteral("queue"), QJsonArray()}, {QStringLiteral("queuingNumber"), 0}});
        }
    }
}

// Advances all running games by one step. Time is measured from the previous tick rather than
// taken as 20 ms, so the claw's speed doesn't depend on how punctual the timer is.
void GameServer::tick()
{
    const qint64 now = nowMs();
    // After a stall the claw moves by at most 0.2 s of travel instead of jumping, and a system
    // clock set back gives 0 rather than a reverse movement.
    const double seconds = std::clamp((now - m_lastTickMs) / 1000.0, 0.0, 0.2);
    m_lastTickMs = now;
    MachineScene &scene = MachineScene::of(m_server);
    // Work on a copy of the keys: a result or a lapse edits the table.
    const QStringList rooms = m_games.keys();
    for (const QString &roomId : rooms) {
        if (!m_games.contains(roomId))
            continue;
        // A copy, because drop(), finishDrop() and endGame() change or remove the table entry
        // while this pass still works on it.
        const Game game = m_games.value(roomId);
        switch (game.phase) {
        case Phase::Playing:
            if (now >= game.deadlineMs)
                drop(roomId);
            else
                moveClaw(roomId, seconds);
            break;
        case Phase::Dropping: {
            // Down for the first half, closed from the middle, back up for the second half.
            const QString machineId = machineIdOf(roomId);
            MachineState state = scene.state(machineId);
            // The lower bound of 1 avoids a division by zero, as the config control allows dropMs
            // 0.
            const double left = double(game.deadlineMs - now) / std::max(1, m_config.dropMs);
            // With dropMs 1000 and 400 ms left, done is 0.6: the claw is closed and at depth 0.8
            // on its way up. At 0.25 it is open and at depth 0.5 going down.
            const double done = std::clamp(1.0 - left, 0.0, 1.0);
            state.drop = done < 0.5 ? done * 2 : (1.0 - done) * 2;
            state.closed = done >= 0.5;
            scene.setState(machineId, state);
            // Tested after the state is written, so the claw is back up in the scene before the
            // room hears the result.
            if (now >= game.deadlineMs)
                finishDrop(roomId);
            break;
        }
        case Phase::Offer:
            // No answer counts as a no: the machine is freed and passes to the queue.
            if (now >= game.deadlineMs)
                endGame(roomId);
            break;
        }
    }
    // The clock is stopped here, once the pass is over; startGame() starts it again.
    if (m_games.isEmpty())
        m_clock->stop();
}

// Answers the offer after a result. It is valid only for the player of that game and only in the
// Offer phase, so a repeated yes finds the new game playing and is refused without a second
// charge.
Reply GameServer::keepOnPlaying(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return Ledger::sessionExpired();
    const QJsonObject body = request.json();
    const QString roomId = Ledger::text(body.value(QStringLiteral("roomId")));
    const auto it = m_games.constFind(roomId);
    if (it == m_games.cend() || it->userId != userId || it->phase != Phase::Offer)
        return Reply::fail(QStringLiteral("没有等待您的下一局"), kNoOffer);
    // Takes a JSON true, the text "true" or a value that Ledger::text renders as "1". Anything
    // else, a missing field included, is a no.
    const QJsonValue respond = body.value(QStringLiteral("respond"));
    const bool again = respond.isBool() ? respond.toBool()
                                        : Ledger::text(respond) == QLatin1String("1") ||
                                              respond.toString() == QLatin1String("true");
    // The machine is not released in between, so a player who goes on stays ahead of those waiting
    // in the queue.
    if (again) {
        RoomSocketServer *socket = RoomSocketServer::of(m_server);
        const int cost = socket ? socket->machine(roomId).value(QStringLiteral("roomCost")).toInt() : 0;
        if (!Ledger::of(m_server).addCoins(userId, -cost, QStringLiteral("游戏消耗"))) {
            // A player who can't pay loses the machine at once, and the next in line is offered
            // it.
            endGame(roomId);
            return Reply::fail(QStringLiteral("娃娃币不足"), kNotEnoughCoins);
        }
        startGame(roomId, userId);
        // The new round has a new game id. The socket checks controls against the id it holds, so
        // without this step the player could not steer.
        if (socket)
            socket->setMachineHolder(roomId, userId, m_games.value(roomId).gameId);
        QJsonObject data = gameFields(roomId);
        data.insert(QStringLiteral("playing"), true);
        data.insert(QStringLiteral("roomId"), roomId);
        data.insert(QStringLiteral("rewardScore"), m_config.rewardScore);
        return Reply::ok(data);
    }
    // Must come before the reply is built, so that the room view shows the machine after its
    // release.
    endGame(roomId);
    RoomApi *room = RoomApi::of(m_server);
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    if (!room || !socket)
        return Reply::ok(QJsonObject{{QStringLiteral("userRoomStatus"), 1}});
    return Reply::ok(room->roomInfoFor(socket->machine(roomId), userId));
}

// Lets a client pick up its running game again. Having none is a normal answer, sent as a null
// success rather than as a failure.
Reply GameServer::playingGameInfo(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return Ledger::sessionExpired();
    const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
    const auto it = m_games.constFind(roomId);
    // Only a game still steered is resumed; a dropped claw's result is on its way to the room.
    if (it == m_games.cend() || it->userId != userId || it->phase != Phase::Playing)
        return Reply::ok(QJsonValue::Null);
    return Reply::ok(gameFields(roomId));
}

void GameServer::installControls()
{
    // The result of the next drop on a machine: {"roomId" (missing: any machine), "result": "win"|"lose"};
    // "auto" (or anything else) lets the claw's position decide again.
    m_server.route(QStringLiteral("/__control/game/result"), [this](const Request &request) {
        // A missing room id is stored under the empty key, the one drop() falls back to for any
        // machine.
        const QJsonObject body = request.json();
        const QString roomId = Ledger::text(body.value(QStringLiteral("roomId")));
        const QString result = body.value(QStringLiteral("result")).toString();
        if (result == QLatin1String("win") || result == QLatin1String("lose"))
            m_forcedResults.insert(roomId, result);
        else
            m_forcedResults.remove(roomId);
        return Reply::ok();
    });
    // Timing and rewards: {"gameTimeout", "waitingForUserTimeout", "offerGraceMs", "dropMs", "rewardScore",
    // "clawSpeed"}; each only when given. Back to the defaults at the next reset.
    m_server.route(QStringLiteral("/__control/game/config"), [this](const Request &request) {
        const QJsonObject body = request.json();
        // The value is converted to the field's type and then clamped, so a gameTimeout of 0.5
        // becomes 0 and then 1. low and high must have the field's own type, because std::clamp
        // takes a single type; hence 0.0 and 10.0 for clawSpeed.
        auto take = [&body](const char *key, auto &field, auto low, auto high) {
            const QJsonValue value = body.value(QLatin1String(key));
            if (value.isDouble())
                field = std::clamp(static_cast<std::decay_t<decltype(field)>>(value.toDouble()), low, high);
        };
        // Affects games started from now on, since the deadline is fixed at the start. clawSpeed
        // is read at each step and so changes running games too.
        take("gameTimeout", m_config.gameTimeout, 1, 600);
        take("waitingForUserTimeout", m_config.waitingForUserTimeout, 0, 600);
        take("offerGraceMs", m_config.offerGraceMs, 0, 60000);
        take("dropMs", m_config.dropMs, 0, 10000);
        take("rewardScore", m_config.rewardScore, 0, 100000);
        take("clawSpeed", m_config.clawSpeed, 0.0, 10.0);
        return Reply::ok();
    });
    // The controls taken since the last ask: [[code, steady-clock ns as text], ...].
    m_server.route(QStringLiteral("/__control/game/operations"), [this](const Request &) {
        // Copied out before the list is cleared, so each control is reported once.
        const QJsonArray out = m_operations;
        m_operations = {};
        return Reply::json(out);
    });
    // What a machine's game looks like now: {"roomId"} -> the game fields, "phase", "userId", the claw.
    m_server.route(QStringLiteral("/__control/game/state"), [this](const Request &request) {
        const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
        // Works for a machine without a game too; the reply then has just the claw and the queue.
        const MachineState state = MachineScene::of(m_server).state(machineIdOf(roomId));
        QJsonObject out{{QStringLiteral("clawX"), state.claw.x()},
                        {QStringLiteral("clawY"), state.claw.y()},
                        {QStringLiteral("drop"), state.drop},
                        {QStringLiteral("queue"), QJsonArray::fromStringList(m_queues.value(roomId))}};
        const auto it = m_games.constFind(roomId);
        if (it != m_games.cend()) {
            out.insert(QStringLiteral("game"), gameFields(roomId));
            out.insert(QStringLiteral("userId"), it->userId);
            static const char *const phases[] = {"playing", "dropping", "offer"};
            out.insert(QStringLiteral("phase"), QLatin1String(phases[int(it->phase)]));
            out.insert(QStringLiteral("held"), it->held);
        }
        return Reply::ok(out);
    });
}

// Starts a game if the machine is free for this player, returns the one already running here, or
// books a place. Nothing is charged for a booking.
Reply GameServer::intendPlay(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return Ledger::sessionExpired();
    const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QJsonObject row = socket ? socket->machine(roomId) : QJsonObject();
    if (row.isEmpty())
        return Reply::fail(QStringLiteral("房间不存在"));
    const QString playing = roomPlayedBy(userId);
    // A game on another machine blocks booking as well as playing; one on this machine is handled
    // further down.
    if (!playing.isEmpty() && playing != roomId) {
        return gameRunningOn(playing);
    }
    const int status = statusOf(row);
    if (status == 3 || status == 5)
        return Reply::fail(QStringLiteral("当前设备暂停服务"), kMachineClosed);
    // Both the pushed status and the game table must agree, so a machine whose row lags behind is
    // not given away twice.
    const bool free = status == 1 && m_games.value(roomId).userId.isEmpty();
    const QStringList waiting = m_queues.value(roomId);
    // A free machine with a queue is kept for its first in line; anyone else joins the end of the
    // queue.
    if (free && (waiting.isEmpty() || waiting.first() == userId)) {
        QJsonObject data;
        const QString refusal = grant(roomId, userId, &data);
        if (!refusal.isEmpty())
            return Reply::fail(refusal, kNotEnoughCoins);
        return Reply::ok(data);
    }
    // Asking again for the machine one is playing on returns the running game without a charge.
    // The reward is 0 because it was credited when the game started.
    if (playing == roomId) {
        QJsonObject data = gameFields(roomId);
        data.insert(QStringLiteral("playing"), true);
        data.insert(QStringLiteral("roomId"), roomId);
        data.insert(QStringLiteral("rewardScore"), 0);
        return Reply::ok(data);
    }
    // A repeated request keeps the place already held. A booking elsewhere is dropped first.
    if (!waiting.contains(userId)) {
        leaveQueues(userId);
        m_queues[roomId].append(userId);
        pushQueue(roomId);
    }
    // The room as the queued player now sees it (the badge of the player at the machine included), the
    // same view the room's next "ROOM_INFO_UPDATE" brings.
    RoomApi *room = RoomApi::of(m_server);
    QJsonObject data = room ? room->roomInfoFor(socket->machine(roomId), userId) : QJsonObject();
    data.insert(QStringLiteral("playing"), false);
    // The row's own id value replaces the text form, so the client gets the type it knows from the
    // lists.
    data.insert(QStringLiteral("roomId"), row.value(QStringLiteral("roomId")));
    data.insert(QStringLiteral("queuingNumber"), int(m_queues.value(roomId).size()));
    if (!room)
        data.insert(QStringLiteral("myQueuingNumber"), placeInQueue(roomId, userId));
    return Reply::ok(data);
}

Reply GameServer::cancelAppointment(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return Ledger::sessionExpired();
    const QString roomId = Ledger::text(request.json().value(QStringLiteral("roomId")));
    if (placeInQueue(roomId, userId) <= 0)
        return Reply::fail(QStringLiteral("您没有预约该房间"), kNotQueued);
    // Also passes on the turn if this player was being offered the machine.
    leaveQueue(roomId, userId);
    return Reply::ok();
}

// Answers the offer made by offerTurn(). A standing offer is not required: being first in line on
// a free machine is enough.
Reply GameServer::acceptAppointment(const Request &request)
{
    const QString userId = Ledger::of(m_server).sessionUser(request);
    if (userId.isEmpty())
        return Ledger::sessionExpired();
    const QJsonObject body = request.json();
    const QString roomId = Ledger::text(body.value(QStringLiteral("roomId")));
    const int place = placeInQueue(roomId, userId);
    if (place <= 0)
        return Reply::fail(QStringLiteral("您没有预约该房间"), kNotQueued);
    // toBool() is true only for a JSON true, so a missing or textual "respond" gives up the
    // booking.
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
    // If the coins don't suffice, both booking and offer stay, and the player can try again until
    // the offer's timer runs out.
    const QString refusal = grant(roomId, userId, &data);
    if (!refusal.isEmpty())
        return Reply::fail(refusal, kNotEnoughCoins);
    // grant() has already taken the player out of the queue; this stops the timer of the answered
    // offer.
    endOffer(roomId);
    return Reply::ok(data);
}

// The one way a machine is released. The game must leave the table and the status must be 1 before
// offerTurn(), which otherwise finds the machine busy and offers nothing. Does nothing for an
// unknown machine, and neither result nor refund is given here.
void GameServer::endGame(const QString &roomId)
{
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    if (!socket || socket->machine(roomId).isEmpty())
        return;
    m_games.remove(roomId);
    journal(roomId);
    placeClawHome(roomId);
    socket->setMachineHolder(roomId, {});
    socket->updateMachine(roomId, {{QStringLiteral("userRoomStatus"), 1},
                                   {QStringLiteral("inUsingUserId"), QJsonValue()},
                                   {QStringLiteral("queuingNumber"), int(m_queues.value(roomId).size())},
                                   {QStringLiteral("myQueuingNumber"), 0}});
    if (RoomApi *room = RoomApi::of(m_server))
        room->announceRoomInfo(roomId);
    offerTurn(roomId);
}

// Offers a free machine to the first in line, who stays in the queue until accepting, declining or
// letting the time run out. At most one offer stands per machine.
void GameServer::offerTurn(const QString &roomId)
{
    RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const QJsonObject row = socket ? socket->machine(roomId) : QJsonObject();
    const QStringList waiting = m_queues.value(roomId);
    // Done before the checks, so an old offer is withdrawn even when no new one can be made.
    endOffer(roomId);
    if (row.isEmpty() || waiting.isEmpty() || statusOf(row) != 1 || !m_games.value(roomId).userId.isEmpty())
        return;
    const QString userId = waiting.first();
    m_offers.insert(roomId, userId);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // The timer carries the player's id so that offerLapsed() can tell whether the offer it
    // belongs to still stands.
    connect(timer, &QTimer::timeout, this, [this, roomId, userId] { offerLapsed(roomId, userId); });
    m_offerTimers.insert(roomId, timer);
    timer->start(m_offerTimeoutMs);
    // The machine's own id value, as the lists carry it.
    socket->sendToUser(userId, RoomSocketServer::message(QStringLiteral("USER_APPOINTMENT_NOTICE"),
                                                         QJsonObject{{QStringLiteral("roomId"),
                                                                      row.value(QStringLiteral("roomId"))}}));
}

// Harmless without an offer, as take() then returns null. deleteLater() is needed because this can
// run inside the timer's own timeout, through offerLapsed().
void GameServer::endOffer(const QString &roomId)
{
    m_offers.remove(roomId);
    if (QTimer *timer = m_offerTimers.take(roomId))
        timer->deleteLater();
}

void GameServer::offerLapsed(const QString &roomId, const QString &userId)
{
    // A late timeout of an offer already answered or passed to someone else is ignored.
    if (offeredTo(roomId) != userId)
        return;
    endOffer(roomId);
    // Not answered in time: the booking lapses and the next in line is offered the machine.
    if (m_queues[roomId].removeAll(userId) > 0)
        pushQueue(roomId);
    // With a queue of A, B the lapse of A's offer leaves B first, and B gets a new offer with the
    // full time.
    offerTurn(roomId);
}

// Removes one booking. The shorter queue is pushed before the next offer goes out, so the next
// player already sees place 1 when the notice arrives.
void GameServer::leaveQueue(const QString &roomId, const QString &userId)
{
    m_queues[roomId].removeAll(userId);
    // Read before endOffer(), which erases the answer.
    const bool wasOffered = offeredTo(roomId) == userId;
    if (wasOffered)
        endOffer(roomId);
    pushQueue(roomId);
    if (wasOffered)
        offerTurn(roomId); // the turn passes to the next in line
}

// Ends a player's bookings on all machines. An offer held at one of them is not withdrawn here;
// its timer runs out and offerLapsed() then passes the turn on.
void GameServer::leaveQueues(const QString &userId)
{
    for (auto it = m_queues.begin(); it != m_queues.end(); ++it) {
        // pushQueue() reads m_queues through value(), which adds no keys. Using operator[] there
        // could insert one and break this iteration.
        if (it->removeAll(userId) > 0)
            pushQueue(it.key());
    }
}

// Must follow a change to a queue, to bring the machine's row and the players' screens up to date.
// With two waiting on a busy machine the shared row shows 3 as the next place, while the two then
// get rows of their own with places 1 and 2.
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
    // The personal rows go to the players' connections in the parent room, where the list of its
    // machines is shown.
    const QString groupId = Ledger::text(row.value(QStringLiteral("parentRoomId")));
    for (const QString &userId : m_queues.value(roomId)) {
        socket->sendToUserInRoom(
            userId, groupId,
            RoomSocketServer::message(QStringLiteral("CHILD_LIST_UPDATE"), machineFor(row, userId)));
    }
}

// The server owns the new object through the QObject parent, so the pointer is not kept;
// GameServer::of() finds it again. Call it after the room socket is registered, since the
// constructor looks that up once.
void registerGameServer(BackendServer &server)
{
    new GameServer(server);
}

} // namespace backend
