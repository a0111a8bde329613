/*
 * Keeps one player's socket and its incoming messages, and stamps outgoing ones with the player's
 * identity. Set userId and uuid before open() and send(), which read them at the call. Messages
 * arrive only while the event loop runs.
 */
#include "RoomSocketClient.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrl>

RoomSocketClient::RoomSocketClient()
{
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString &text) {
        // Text that is not a JSON object is kept as an empty object, so it still counts as
        // received.
        received.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
}

bool RoomSocketClient::open(const QString &socketPath, const QString &page, bool expectOpen)
{
    // Both spies exist before the socket opens, so neither signal can be missed.
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy gone(&socket, &QWebSocket::disconnected);
    socket.open(
        QUrl(socketPath + userId + QLatin1Char('/') + page + QLatin1Char('/') + uuid + QLatin1Char('/')));
    return expectOpen ? connected.wait(5000) : gone.wait(5000);
}

void RoomSocketClient::send(const QJsonObject &message)
{
    QJsonObject full{{QStringLiteral("userId"), userId}, {QStringLiteral("uuid"), uuid}};
    // Inserted last, the message's own keys win: one holding "uuid" replaces the player's.
    for (auto it = message.begin(); it != message.end(); ++it)
        full.insert(it.key(), it.value());
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(full).toJson(QJsonDocument::Compact)));
}

void RoomSocketClient::send(const QString &op, const QString &roomId, const QJsonObject &extra)
{
    QJsonObject message{{QStringLiteral("op"), op}, {QStringLiteral("roomId"), roomId}};
    // Likewise, extra can replace op and roomId.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        message.insert(it.key(), it.value());
    send(message);
}

QList<QJsonObject> RoomSocketClient::withOp(const QString &op) const
{
    QList<QJsonObject> matching;
    for (const QJsonObject &message : received) {
        if (message.value(QStringLiteral("op")).toString() == op)
            matching.append(message);
    }
    return matching;
}
