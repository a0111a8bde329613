#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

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
// Reached with GameServer::of(server); everything runs on the back-end's main thread.
class GameServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameServer)
public:
    struct Game
    {
        QString userId;
        QString gameId;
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
    // Takes a player out of one machine's queue; an offer made to them passes to the next in line.
    void leaveQueue(const QString &roomId, const QString &userId);
    void leaveQueues(const QString &userId);
    void endOffer(const QString &roomId);
    void offerLapsed(const QString &roomId, const QString &userId);
    void pushQueue(const QString &roomId);
    void reset();

    BackendServer &m_server;
    QHash<QString, Game> m_games;         // machine room id -> its running game
    QHash<QString, QStringList> m_queues; // machine room id -> waiting user ids
    qint64 m_nextGameId = 1;
    QHash<QString, QString> m_offers;       // machine room id -> the player offered its turn
    QHash<QString, QTimer *> m_offerTimers; // machine room id -> the offer's time limit
    int m_offerTimeoutMs = kDefaultOfferTimeoutMs;
};

void registerGameServer(BackendServer &server);

} // namespace backend
