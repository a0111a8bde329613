#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>

class QTimer;

namespace backend {

class BackendServer;
class RoomSocketServer;
struct Reply;
struct Request;

// Who plays on which machine and who waits for it. A free machine is granted to the player who asks
// for it ("room/intend/play"): the room's cost is charged through the ledger, a new game starts and the
// player becomes the machine's holder on the room socket. A busy machine puts the player in its queue
// instead (one booking per player: a new one replaces the old). "appointment/cancel" leaves a queue and
// "room/appointment/accept" answers the offer made to the first in line when the machine frees up.
// Every change of a machine is pushed to the lobby and the machine lists through the room socket.
//
// A granted game plays: the holder's "WAWAJI_OPERATION" messages (checked by the room socket) move the claw
// that the machine's cameras draw, "CLAW_KEYDOWN" or the game's time-out drops it, and where it drops
// decides the result (a doll under the claw wins; a test control can force the next result). The room hears
// "USER_CLAW_SUCCESS" or "USER_CLAW_FAILURE" with the game id, the player is offered another game for
// "waitingForUserTimeout" seconds ("room/keep/on/playing"), and a declined or lapsed offer frees the machine
// for the first in line. "room/playing/game/info" answers the player's running game for a client that
// comes back to the room.
//
// Reached with GameServer::of(server); everything runs on the back-end's main thread.
class GameServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameServer)
public:
    // Where a game on a machine stands.
    enum class Phase { Playing, Dropping, Offer };
    struct Game
    {
        QString userId;
        QString gameId;
        Phase phase = Phase::Playing;
        qint64 startMs = 0;    // the game's start, milliseconds since 1970
        qint64 deadlineMs = 0; // Playing: the time-out; Dropping: the end of the drop; Offer: its lapse
        int held = 0;          // direction buttons held down (bits of Direction)
        bool won = false;      // decided when the claw drops
    };
    // Timing and rewards of the games; tests shorten them through "/__control/game/config".
    struct Config
    {
        int gameTimeout = 30;           // seconds a game runs before the claw drops by itself
        int waitingForUserTimeout = 10; // seconds the player has to take another game
        int offerGraceMs = 2500;        // the server waits this much longer than the player's countdown
        int dropMs = 1600;              // the claw going down, closing and coming back up
        int rewardScore = 0;            // points given with each game
        double clawSpeed = 0.6;         // box widths per second while a direction is held
    };

    explicit GameServer(BackendServer &server);
    ~GameServer() override;

    // The instance registered on `server`, or null when the module is not registered.
    static GameServer *of(BackendServer &server);

    // The game running on a machine (empty ids when none).
    Game currentGame(const QString &roomId) const { return m_games.value(roomId); }
    // The machine a user plays on, or empty.
    QString roomPlayedBy(const QString &userId) const;
    // The players waiting for a machine, first in line first.
    QStringList queue(const QString &roomId) const { return m_queues.value(roomId); }
    // 1-based place of a user in a machine's queue; 0 when not queued there.
    int placeInQueue(const QString &roomId, const QString &userId) const;

    // Starts a game for `userId` on a free machine: charges the cost, sets the holder, pushes the change.
    // An empty result means success; otherwise the refusal to send.
    QString grant(const QString &roomId, const QString &userId, QJsonObject *data);
    // Ends the game on a machine: the machine is free again and the first in line is offered it.
    void endGame(const QString &roomId);
    // The fields of a game reply: "gameId", "gameTimeout", "waitingForUserTimeout", "gameStartTimestamp",
    // "serverNowTimestamp".
    QJsonObject gameFields(const QString &roomId) const;
    // Where the dolls lie in every machine (0..1 across and front to back), and how near the claw must
    // drop to one of them to catch it.
    static const QList<QPointF> &dollPositions();
    static constexpr double kCatchRadius = 0.08;
    // Offers a free machine to the first player in its queue: "USER_APPOINTMENT_NOTICE" {"roomId"} goes to
    // every connection of that player, wherever they are (lobby, a list, another room). An offer left
    // unanswered for offerTimeoutMs() passes to the next in line. Call it whenever a machine frees up.
    void offerTurn(const QString &roomId);
    // The player a machine is offered to, or empty.
    QString offeredTo(const QString &roomId) const { return m_offers.value(roomId); }
    int offerTimeoutMs() const { return m_offerTimeoutMs; }
    static constexpr int kDefaultOfferTimeoutMs = 15000;

    // A machine row as one user sees it: "userRoomStatus" 4 and "myQueuingNumber" (place in line) when
    // queued there; on a busy machine a non-zero "myQueuingNumber" means it can be booked.
    QJsonObject machineFor(const QJsonObject &row, const QString &userId) const;
    // A group's figures (as the room socket pushes them) with the user's own booking filled in.
    QJsonObject groupFor(const QJsonObject &figures, const QString &userId) const;

private:
    Reply intendPlay(const Request &request);
    Reply cancelAppointment(const Request &request);
    Reply acceptAppointment(const Request &request);
    Reply keepOnPlaying(const Request &request);
    Reply playingGameInfo(const Request &request);
    void installControls();
    // A game's play: steering, the drop, the result and the lapse of the offer.
    void onOperation(const QString &userId, const QString &roomId, const QString &gameId,
                     const QString &controlMsg);
    void onUserMoved(const QString &userId, const QString &from, const QString &to);
    void startGame(const QString &roomId, const QString &userId);
    void drop(const QString &roomId);
    void finishDrop(const QString &roomId);
    // Gives a decided game its result: the doll when won, the game record. Returns the result message's
    // data.
    QJsonObject giveResult(const QString &roomId, const Game &game);
    // Writes a machine's running game (or its end) into the state, for settleInterruptedGames().
    void journal(const QString &roomId);
    // Settles the games a stored state says were running (coins back or the result given) and ends its
    // bookings; the machines are free again.
    void settleInterruptedGames();
    void tick();
    void moveClaw(const QString &roomId, double seconds);
    QString machineIdOf(const QString &roomId) const;
    void placeClawHome(const QString &roomId);
    // Takes a player out of one machine's queue; an offer made to them passes to the next in line.
    void leaveQueue(const QString &roomId, const QString &userId);
    void leaveQueues(const QString &userId);
    void endOffer(const QString &roomId);
    void offerLapsed(const QString &roomId, const QString &userId);
    void pushQueue(const QString &roomId);
    void reset();

    BackendServer &m_server;
    QHash<QString, Game> m_games;            // machine room id -> its running game
    QHash<QString, QStringList> m_queues;    // machine room id -> waiting user ids
    QHash<QString, QString> m_forcedResults; // machine room id ("" any) -> "win" or "lose" for the next drop
    Config m_config;
    QJsonArray m_operations;   // the controls taken, with their arrival time, for the benchmark
    QTimer *m_clock = nullptr; // runs while a game exists: claw motion, drops and time-outs
    qint64 m_lastTickMs = 0;
    qint64 m_nextGameId = 1;
    QHash<QString, QString> m_offers;       // machine room id -> the player offered its turn
    QHash<QString, QTimer *> m_offerTimers; // machine room id -> the offer's time limit
    int m_offerTimeoutMs = kDefaultOfferTimeoutMs;
};

void registerGameServer(BackendServer &server);

} // namespace backend
