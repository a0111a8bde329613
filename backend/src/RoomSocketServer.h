#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>

class QTcpSocket;
class QWebSocket;

namespace backend {

class BackendServer;
struct Request;
struct SocketRefusal;

// The game server's room WebSocket: one long-lived connection per client at
// "<websocketPath><userId>/<roomId>/<uuid>/". It keeps the room groups ("roomGroups") and their machines
// ("rooms") in the back-end state, learns where each connection is from its "NONE" messages, pushes the
// lobby's and the machine lists' updates, relays chat inside a room and takes control messages from the
// player who holds a machine.
//
// Other modules reach it through RoomSocketServer::of(server) and its hooks; tests steer it through
// "/__control/roomsocket/...". Everything runs on the back-end's main thread.
class RoomSocketServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomSocketServer)
public:
    explicit RoomSocketServer(BackendServer &server);
    ~RoomSocketServer() override;

    // The instance registered on `server`, or null when the module is not registered.
    static RoomSocketServer *of(BackendServer &server);

    // A server message: {"op", "status": "OK", "error": null, "data"}.
    static QJsonObject message(const QString &op, const QJsonValue &data = QJsonValue());
    // A "FAIL" message; `error` is an error array or the number 777 (whole service under maintenance).
    static QJsonObject failMessage(const QString &op, const QJsonValue &error);
    // The usual error array: [{"errorMessage", "errorCode"}].
    static QJsonArray errorArray(const QString &message, const QString &code);

    // Sends to every connection of a user (wherever each one is: lobby, list or room) / every connection
    // whose current room is `roomId` / everybody. Each returns how many connections it reached.
    int sendToUser(const QString &userId, const QJsonObject &message);
    int sendToRoom(const QString &roomId, const QJsonObject &message);
    int sendToAll(const QJsonObject &message);
    // Sends to the connections of `userId` whose current room is `roomId`.
    int sendToUserInRoom(const QString &userId, const QString &roomId, const QJsonObject &message);

    // Who holds a machine and the id of the game they play on it: "WAWAJI_OPERATION" messages are taken
    // only from that player's connections in that room, naming that game and a known control code. An
    // empty user id frees the machine. The holder is also written to the machine's "inUsingUserId" when
    // the machine is in the model.
    void setMachineHolder(const QString &roomId, const QString &userId, const QString &gameId = {});
    QString machineHolder(const QString &roomId) const;
    QString machineGameId(const QString &roomId) const;

    // The control codes a player's pad sends.
    static const QStringList &controlCodes();

    // Changes fields of one machine and pushes the change: "CHILD_LIST_UPDATE" to the connections on its
    // group's list and "PARENT_LIST_UPDATE" (the group's recomputed figures) to the lobby connections.
    // False when the machine is not in the model.
    bool updateMachine(const QString &roomId, const QJsonObject &changes);
    QJsonObject machine(const QString &roomId) const;
    QJsonObject group(const QString &groupId) const;
    // A group row with its figures from its machines, as "PARENT_LIST_UPDATE" carries it.
    QJsonObject groupFigures(const QJsonObject &group) const;

    // Connections currently open: {"id", "userId", "roomId", "path", "paused"}.
    QJsonArray openConnections() const;
    // How many open connections of `userId` are in room `roomId`.
    int connectionsOf(const QString &userId, const QString &roomId) const;

    static QString lobbyRoomId() { return QStringLiteral("-1"); }

Q_SIGNALS:
    // A control message taken from the machine's holder.
    void operationReceived(const QString &userId, const QString &roomId, const QString &gameId,
                           const QString &controlMsg);
    // A chat line relayed to a room.
    void chatRelayed(const QString &userId, const QString &roomId, const QString &content);
    // A connection of `userId` left room `from` for room `to` (either empty: connected or gone).
    void userMoved(const QString &userId, const QString &from, const QString &to);
    // A machine's holder or fields changed.
    void machineChanged(const QString &roomId);

private:
    struct Connection
    {
        QPointer<QWebSocket> socket;
        QString userId;
        QString uuid;
        QString roomId;
        QString path;
        bool paused = false;
    };

    SocketRefusal verify(const Request &request);
    void accept(QWebSocket *socket, const Request &request);
    void onText(int id, const QString &frame);
    void onBinary(int id, const QByteArray &data);
    void record(const Connection &connection, const QJsonValue &received, const QString &op, bool accepted,
                const QString &refusal = {});
    QString operationRefusal(const Connection &connection, const QJsonObject &msg) const;
    // Why a chat line is refused (blank or too long), or empty when it may go out.
    static QString chatRefusal(const QJsonValue &content);
    // Relays a chat line with the sender's nickname to the sender's room, or answers a "FAIL" to the sender.
    void relayChat(const Connection &connection, const QJsonObject &msg);
    void announcePage(const Connection &connection);
    bool send(const Connection &connection, const QJsonObject &message);
    int sendWhere(const std::function<bool(const Connection &)> &wanted, const QJsonObject &message);
    void setPaused(Connection &connection, bool paused);
    void announceOversizedFrame(const Connection &connection);
    void sendUnaskedPongs();
    QString nickName(const QString &userId) const;
    void installControls();
    void reset();

    BackendServer &m_server;
    std::map<int, Connection> m_connections;
    int m_nextId = 1;
    struct Holder
    {
        QString userId;
        QString gameId;
    };
    QHash<QString, Holder> m_holders; // machine room id -> who plays on it

    // Test controls.
    QElapsedTimer m_refuseClock;
    qint64 m_refuseForMs = 0; // new connections are refused while the clock has not passed this
    // The refusal's reason phrase repeats the address asked for.
    bool m_refusalNamesAddress = false;
    bool m_answerPings = true;     // false: connections stop reading (no pongs, no messages)
    qint64 m_closeOnOpenForMs = 0; // new connections are closed as soon as they open until the clock passes
    // New connections get the header of one text frame this large (and nothing of it after) as soon as they
    // open, or m_oversizedAfterMs after that, until the clock passes m_oversizedOnOpenForMs.
    qint64 m_oversizedOnOpenForMs = 0;
    quint64 m_oversizedOnOpenBytes = 0;
    qint64 m_oversizedAfterMs = 0;
    QTimer *m_unaskedPongs = nullptr; // while running, every connection gets pongs it never asked for
    QHash<quint16, QPointer<QTcpSocket>> m_links; // client port -> the connection's TCP link
    QJsonArray m_received;                        // every frame received, in order
    QJsonArray m_attempts;                        // every upgrade attempt: path and outcome
};

// Registers the room WebSocket at BackendServer::socketPrefix() and its test controls.
void registerRoomSocket(BackendServer &server);

} // namespace backend
