#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace backend {

class BackendServer;
class RoomSocketServer;
struct Request;

// What a room screen reads: the entry check with the player's own view of the machine, the people in the
// room, the doll and its catches; and the room's live messages on the room socket: people entering and
// leaving, the machine's state per player ("ROOM_INFO_UPDATE"), the player's balance ("USER_INFO_UPDATE").
//
// People in a room are the room-socket connections announced there plus visitors that tests (and the demo)
// let in through "/__control/room/enter". Everything runs on the back-end's main thread.
class RoomApi final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomApi)
public:
    explicit RoomApi(BackendServer &server);
    ~RoomApi() override;

    static RoomApi *of(BackendServer &server);

    // The machine row of a room ({} when there is none).
    QJsonObject machineRow(const QString &roomId) const;
    // The room as `userId` sees it: "roomInfo" of the entry reply and "data" of "ROOM_INFO_UPDATE".
    // Status 1 free, 2 somebody plays (also when it is `userId`: "playing" with "inUsingUserId" tells),
    // 4 `userId` waits in the queue, any other value as the machine has it (3 maintenance, ...).
    QJsonObject roomInfoFor(const QJsonObject &row, const QString &userId) const;
    // People in the room: {"userId", "nickName", "avatar"}, newest first. `asker`, when given, asks from
    // inside the room (a player asks for the list as it enters) and is counted even before its room
    // socket's announcement has been handled: the two come over different connections, in either order.
    QJsonArray peopleIn(const QString &roomId, const QString &asker = {}) const;
    // Sends every connection in the room its own "ROOM_INFO_UPDATE".
    void announceRoomInfo(const QString &roomId);

private:
    void installApi();
    void installControls();
    void onMoved(const QString &userId, const QString &from, const QString &to);
    QJsonObject person(const QString &userId) const;
    QJsonObject dollOf(const QJsonObject &row) const;
    QJsonArray recordsOf(const QString &roomId) const;
    QStringList visitorsOf(const QString &roomId) const { return m_visitors.value(roomId); }

    BackendServer &m_server;
    RoomSocketServer *m_socket = nullptr;
    QHash<QString, QStringList> m_visitors; // room id -> visitors' user ids, newest last
};

void registerRoomApi(BackendServer &server);

} // namespace backend
