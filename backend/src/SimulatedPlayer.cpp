/*
 * Runs a chain of timers, HTTP replies and socket messages that plays one machine in a loop. A
 * rest timer leads to a request for a game, whose answer starts a round of key presses, books a
 * turn or leads to another rest. The result or the booking offer arrives over the socket and is
 * answered by a further post, which again ends in play or rest. The steps share the current game
 * id, the booked flag and the count of open requests, while a periodic watch restarts a stalled
 * loop. A generation number ties delayed steps and replies to the run that scheduled them.
 */
#include "SimulatedPlayer.h"

#include "BackendServer.h"
#include "GameServer.h"
#include "Ledger.h"
#include "RoomSocketServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>

#include <algorithm>

namespace backend {

namespace {

const QString kSeedKey = QStringLiteral("simulatedPlayer");
// Upper limit for both ends of a timing range, ten minutes in milliseconds.
constexpr int kMaxMs = 600000;
constexpr int kReconnectMs = 1000;
constexpr int kWatchMs = 2000;
// Coins bought at once when a game costs more than the player has.
constexpr int kTopUpCoins = 300;

// [min, max] from the settings, each kept within [0, `limit`] and in order; `fallback` when not given.
void readRange(const QJsonObject &settings, const char *name, int limit, int &low, int &high)
{
    // A missing pair, a wrong length or a non-number returns early, so the caller's defaults stay
    // in place.
    const QJsonArray pair = settings.value(QLatin1String(name)).toArray();
    if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
        return;
    // Low is settled first because it is the floor for high: [900, 200] becomes 900 to 900. pick()
    // relies on high never being below low.
    low = std::clamp(pair.at(0).toInt(), 0, limit);
    high = std::clamp(pair.at(1).toInt(), low, limit);
}

} // namespace

SimulatedPlayer::SimulatedPlayer(BackendServer &server) : QObject(&server), m_server(server)
{
    setObjectName(QStringLiteral("SimulatedPlayer"));
    m_network = new QNetworkAccessManager(this);
    // One rest gives one request; the timer runs again only when rest() starts it.
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, &SimulatedPlayer::askForGame);
    server.route(QStringLiteral("/__control/simulation"), [this](const Request &request) {
        QJsonObject body = request.json();
        // Taken out of the body, so that what remains can be passed to start() as overrides.
        const bool enabled = body.take(QStringLiteral("enabled")).toBool();
        // Stopping comes first whatever was asked, so a refused start also leaves the player
        // stopped.
        stop();
        if (enabled && !start(body))
            return Reply::fail(QStringLiteral("no such player or machine"));
        return Reply::ok(QJsonObject{{QStringLiteral("running"), m_running}});
    });
    server.onReset([this] { stop(); });
}

SimulatedPlayer::~SimulatedPlayer() = default;

SimulatedPlayer *SimulatedPlayer::of(BackendServer &server)
{
    // Finds the player by the object name set in the constructor; null when none was registered on
    // this server.
    return server.findChild<SimulatedPlayer *>(QStringLiteral("SimulatedPlayer"), Qt::FindDirectChildrenOnly);
}

bool SimulatedPlayer::start(const QJsonObject &overrides)
{
    stop();
    QJsonObject settings = m_server.state().value(kSeedKey).toObject();
    // An override replaces the whole value under its key, so a range must be given as a full pair.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        settings.insert(it.key(), it.value());
    // Settings go into a local copy, so a refused start leaves m_config as it was, though the
    // earlier run has already been stopped.
    Config config;
    config.userId = Ledger::text(settings.value(QStringLiteral("userId")));
    config.roomId = Ledger::text(settings.value(QStringLiteral("roomId")));
    // Seed 1 when none is given; a larger number keeps its low 32 bits.
    config.seed = quint32(settings.value(QStringLiteral("seed")).toInteger(1));
    readRange(settings, "restMs", kMaxMs, config.restMs.low, config.restMs.high);
    readRange(settings, "thinkMs", kMaxMs, config.thinkMs.low, config.thinkMs.high);
    readRange(settings, "holdMs", kMaxMs, config.holdMs.low, config.holdMs.high);
    readRange(settings, "pauseMs", kMaxMs, config.pauseMs.low, config.pauseMs.high);
    readRange(settings, "presses", 20, config.presses.low, config.presses.high);
    config.againChance =
        std::clamp(settings.value(QStringLiteral("againChance")).toDouble(config.againChance), 0.0, 1.0);
    const RoomSocketServer *socket = RoomSocketServer::of(m_server);
    if (!Ledger::of(m_server).hasUser(config.userId) || !socket || socket->machine(config.roomId).isEmpty())
        return false;
    m_config = config;
    // Seeding at every start makes the sequence of draws begin again from the same point.
    m_random.seed(config.seed);
    m_running = true;
    // The session must exist before connectSocket(), which puts its uuid into the socket address.
    m_uuid = m_server.createSession(config.userId);
    connectSocket();
    rest();
    watch();
    return true;
}

void SimulatedPlayer::watch()
{
    // A game ended or a booking dropped without a message for us (a test ended the game, the offer
    // lapsed): the player notices and goes back to resting.
    const GameServer *games = GameServer::of(m_server);
    // While a request is open, m_gameId and m_queued may be out of date, so this round changes
    // nothing.
    if (m_requests > 0) {
        // An answer on its way decides.
    } else if (games && !m_gameId.isEmpty() && games->currentGame(m_config.roomId).gameId != m_gameId) {
        // rest() also empties m_gameId, which makes a press still waiting in pressNext() end
        // without sending.
        rest();
    } else if (games && m_queued && games->placeInQueue(m_config.roomId, m_config.userId) == 0 &&
               games->offeredTo(m_config.roomId) != m_config.userId) {
        // Must be cleared before the rest ends, since askForGame() gives up while a booking is
        // marked.
        m_queued = false;
        rest();
    }
    // The watch schedules itself again; stop() ends the chain by changing the generation.
    after(kWatchMs, [this] { watch(); });
}

void SimulatedPlayer::stop()
{
    ++m_generation;
    // Replies from the old run return before counting down, so the count has to be reset here.
    m_requests = 0;
    m_running = false;
    m_rest.stop();
    m_gameId.clear();
    m_queued = false;
    if (m_socket) {
        // Disconnected before abort(), which can emit the disconnected signal and would otherwise
        // schedule a reconnect under the new generation.
        m_socket->disconnect(this);
        m_socket->abort();
        // Deletion is left to the event loop, so a stop reached from one of the socket's own
        // signals does not destroy the object still emitting it.
        m_socket.release()->deleteLater();
    }
}

void SimulatedPlayer::after(int ms, std::function<void()> action)
{
    // The generation is copied when the wait begins and compared when it ends: an action scheduled
    // in generation 3 is skipped once stop() has made it 4.
    QTimer::singleShot(ms, this, [this, generation = m_generation, action = std::move(action)] {
        if (generation == m_generation)
            action();
    });
}

int SimulatedPlayer::pick(const Range &range)
{
    // Both ends are included: for 250 to 900, bounded(651) gives 0 to 650, and equal ends give
    // that one value.
    return range.low + int(m_random.bounded(quint32(range.high - range.low + 1)));
}

void SimulatedPlayer::connectSocket()
{
    m_socket = std::make_unique<QWebSocket>();
    connect(m_socket.get(), &QWebSocket::connected, this, [this] {
        // In the machine's room, as a client announces the page it shows.
        m_socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("op"), QStringLiteral("NONE")},
                                                        {QStringLiteral("userId"), m_config.userId},
                                                        {QStringLiteral("uuid"), m_uuid},
                                                        {QStringLiteral("roomId"), m_config.roomId}})
                                  .toJson(QJsonDocument::Compact)));
    });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &SimulatedPlayer::onMessage);
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] {
        // Dropped by a test or a restart of the socket server: back in a moment, as a client would be.
        after(kReconnectMs, [this] {
            // Checked after the wait, so a socket that is already connecting or open is not opened
            // twice. Reopening the same object keeps its handlers, so the room is announced again.
            if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
                m_socket->open(
                    QUrl(m_server.socketPath() +
                         QStringLiteral("%1/%2/%3/").arg(m_config.userId, m_config.roomId, m_uuid)));
        });
    });
    m_socket->open(QUrl(m_server.socketPath() +
                        QStringLiteral("%1/%2/%3/").arg(m_config.userId, m_config.roomId, m_uuid)));
}

void SimulatedPlayer::onMessage(const QString &text)
{
    // Text that is not a JSON object gives an empty one, whose op matches nothing below.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = message.value(QStringLiteral("op")).toString();
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    if (op == QLatin1String("USER_CLAW_SUCCESS") || op == QLatin1String("USER_CLAW_FAILURE")) {
        // Results of other players or earlier games are ignored.
        if (Ledger::text(data.value(QStringLiteral("userId"))) == m_config.userId &&
            Ledger::text(data.value(QStringLiteral("gameId"))) == m_gameId) {
            // Cleared before the thinking time, so that watch() does not take the finished game
            // for a lost one and start a rest as well.
            m_gameId.clear();
            after(pick(m_config.thinkMs), [this] { answerResult(); });
        }
    } else if (op == QLatin1String("USER_APPOINTMENT_NOTICE")) {
        if (m_queued && Ledger::text(data.value(QStringLiteral("roomId"))) == m_config.roomId)
            after(pick(m_config.thinkMs), [this] { takeOffer(); });
    }
}

void SimulatedPlayer::post(const QString &path, QJsonObject body,
                           std::function<void(const QJsonObject &)> done)
{
    body.insert(QStringLiteral("userId"), m_config.userId);
    body.insert(QStringLiteral("uuid"), m_uuid);
    QNetworkRequest request(QUrl(m_server.apiBase() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Counted until the answer comes; watch() and askForGame() hold back while it is above zero.
    ++m_requests;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, generation = m_generation, done = std::move(done)] {
                reply->deleteLater();
                if (generation != m_generation)
                    return;
                --m_requests;
                // A failed request or an unreadable body reaches the handler as an empty object,
                // which the handlers treat as a refusal and answer with a rest.
                done(QJsonDocument::fromJson(reply->readAll()).object());
            });
}

// Leaves m_queued alone, so a caller that gives up a booking clears the flag itself.
void SimulatedPlayer::rest()
{
    // One rest at a time: a second reason to rest starts the same wait again.
    m_gameId.clear();
    m_rest.start(pick(m_config.restMs));
}

void SimulatedPlayer::askForGame()
{
    // Returns without starting the timer again; the pending reply, the game's result or watch()
    // leads to the next rest.
    if (!m_gameId.isEmpty() || m_queued || m_requests > 0)
        return; // a game or a booking came meanwhile
    const RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const int cost = socket ? socket->machine(m_config.roomId).value(QStringLiteral("roomCost")).toInt() : 0;
    Ledger &ledger = Ledger::of(m_server);
    if (ledger.coins(m_config.userId) < cost)
        ledger.addCoins(m_config.userId, kTopUpCoins, QStringLiteral("充值"));
    post(QStringLiteral("room/intend/play"), {{QStringLiteral("roomId"), m_config.roomId}},
         [this](const QJsonObject &reply) {
             const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
             // Three outcomes: a refusal rests, a started game is played, and an accepted request
             // without a game counts as a booking. A booking starts no timer and waits for the
             // offer notice or watch().
             if (reply.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                 rest();
             } else if (data.value(QStringLiteral("playing")).toBool()) {
                 play(data);
             } else {
                 // Booked: the turn comes with the offer.
                 m_queued = true;
             }
         });
}

void SimulatedPlayer::play(const QJsonObject &data)
{
    m_queued = false;
    m_gameId = Ledger::text(data.value(QStringLiteral("gameId")));
    // The number of presses is drawn after the thinking time, not before it; moving a draw changes
    // the choices a given seed produces.
    after(pick(m_config.thinkMs), [this] { pressNext(pick(m_config.presses)); });
}

void SimulatedPlayer::pressNext(int left)
{
    if (m_gameId.isEmpty())
        return; // the game ended on its own (its time ran out)
    // With 2 presses the calls run with left at 2, 1 and 0, and the last one drops the claw. The
    // game id stays set until the result arrives or watch() finds the game gone.
    if (left <= 0) {
        sendControl(QStringLiteral("CLAW_KEYDOWN"));
        return;
    }
    static const char *const directions[] = {"UP", "DOWN", "LEFT", "RIGHT"};
    const QString direction = QLatin1String(directions[m_random.bounded(4)]);
    // Hold and pause are both drawn before the first wait, which keeps the order of draws fixed
    // within a press.
    const int hold = pick(m_config.holdMs);
    const int pause = pick(m_config.pauseMs);
    sendControl(direction + QStringLiteral("_KEYDOWN"));
    after(hold, [this, direction, pause, left] {
        sendControl(direction + QStringLiteral("_KEYUP"));
        after(pause, [this, left] { pressNext(left - 1); });
    });
}

void SimulatedPlayer::sendControl(const QString &code)
{
    // Covers a key release that falls due after the game has ended: it is dropped.
    if (!m_socket || m_gameId.isEmpty())
        return;
    m_socket->sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("op"), QStringLiteral("WAWAJI_OPERATION")},
                                  {QStringLiteral("userId"), m_config.userId},
                                  {QStringLiteral("uuid"), m_uuid},
                                  {QStringLiteral("gameId"), m_gameId},
                                  {QStringLiteral("controlMsg"), code}})
            .toJson(QJsonDocument::Compact)));
}

void SimulatedPlayer::answerResult()
{
    // Another game now and then, never while somebody waits for the machine.
    const GameServer *games = GameServer::of(m_server);
    const bool nobodyWaits = !games || games->queue(m_config.roomId).isEmpty();
    // The draw stands before the queue check, so it uses up a number even when somebody waits. A
    // chance of 0 never accepts, because the draw can be 0 but not below it.
    const bool again = m_random.generateDouble() < m_config.againChance && nobodyWaits;
    // Declining is posted too, with respond set to false.
    post(QStringLiteral("room/keep/on/playing"),
         {{QStringLiteral("roomId"), m_config.roomId}, {QStringLiteral("respond"), again}},
         [this, again](const QJsonObject &reply) {
             const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
             if (again && data.value(QStringLiteral("playing")).toBool())
                 play(data);
             else
                 rest();
         });
}

void SimulatedPlayer::takeOffer()
{
    const RoomSocketServer *socket = RoomSocketServer::of(m_server);
    const int cost = socket ? socket->machine(m_config.roomId).value(QStringLiteral("roomCost")).toInt() : 0;
    Ledger &ledger = Ledger::of(m_server);
    // Coins are checked again here, as the balance may have changed since the booking was made.
    if (ledger.coins(m_config.userId) < cost)
        ledger.addCoins(m_config.userId, kTopUpCoins, QStringLiteral("充值"));
    post(QStringLiteral("room/appointment/accept"),
         {{QStringLiteral("roomId"), m_config.roomId}, {QStringLiteral("respond"), true}},
         [this](const QJsonObject &reply) {
             const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
             if (data.value(QStringLiteral("playing")).toBool()) {
                 play(data);
             } else {
                 // The offer did not lead to a game, so the booking is dropped and the next
                 // request starts afresh after a rest.
                 m_queued = false;
                 rest();
             }
         });
}

void registerSimulatedPlayer(BackendServer &server)
{
    // Owned by the server through the QObject parent, and idle until start() is called.
    new SimulatedPlayer(server);
}

} // namespace backend
