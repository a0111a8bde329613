#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWebSocket>

// One player's connection to the back-end's room WebSocket, as the back-end suites drive it: every text
// message received is kept, parsed, in arrival order.
struct RoomSocketClient
{
    QWebSocket socket;
    QList<QJsonObject> received;
    QString userId;
    QString uuid;

    RoomSocketClient();
    RoomSocketClient(const RoomSocketClient &) = delete;
    RoomSocketClient &operator=(const RoomSocketClient &) = delete;

    // Opens "<socketPath><userId>/<page>/<uuid>/" and waits for the handshake (or, with expectOpen false,
    // for the refusal) up to five seconds; returns whether the wait ended as expected.
    bool open(const QString &socketPath, const QString &page, bool expectOpen = true);
    // Sends `message` with this player's "userId" and "uuid" added.
    void send(const QJsonObject &message);
    void send(const QString &op, const QString &roomId, const QJsonObject &extra = {});
    // The received messages whose "op" is `op`.
    QList<QJsonObject> withOp(const QString &op) const;
};
