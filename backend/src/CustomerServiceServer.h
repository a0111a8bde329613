#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QWebSocket;

namespace backend {

class BackendServer;

// The customer-service chat service: hands out each player's IM account ("user/easemob/account"), and on
// the WebSocket path "/ws/kefu" lets an IM account register, log in and chat with the service account, whose
// robot agent answers every visitor message. Frames are JSON text:
//   client: {"type": "register"|"login", "seq", "username", "password"}
//           {"type": "send", "seq", "message": {"id", "to", "text"}}
//           {"type": "history", "seq"}, {"type": "clear", "seq"}, {"type": "logout", "seq"}
//   server: {"type": "ack", "seq", "ok": bool, "code": int, "messages": [...]} for each of those, and
//           {"type": "message", "message": {...}} for each message to the signed-in account.
// A message: {"id", "from", "to", "conversationId" (the visitor), "timestamp" (ms), "text", "ext"}; the
// robot's carry "ext"."weichat"."agent"."avatar". Error codes: 203 the name exists, 204 no such user or a
// wrong password, 205 an invalid name or password, 401 not signed in.
//
// State keys: "kefuAccounts" (user id -> {"userName", "password"}, handed out), "kefuUsers" (IM name ->
// password, registered), "kefuConversations" (IM name -> array of messages), "kefuService" (the service
// account's name; "kefu01" when missing).
class CustomerServiceServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerServiceServer)
public:
    explicit CustomerServiceServer(BackendServer &server);
    ~CustomerServiceServer() override;

    static constexpr int kNameTaken = 203;
    static constexpr int kBadCredentials = 204;
    static constexpr int kInvalidAccount = 205;
    static constexpr int kNotSignedIn = 401;
    static constexpr int kMaxText = 1000;

private:
    void accept(QWebSocket *socket);
    void handle(QWebSocket *socket, const QJsonObject &frame);
    QJsonObject ack(const QJsonValue &seq, bool ok, int code = 0) const;
    void deliver(const QString &userName, const QJsonObject &message);
    QJsonObject storeMessage(const QString &visitor, QJsonObject message);
    void robotAnswer(const QString &visitor, const QString &question);
    QString serviceName() const;

    BackendServer &m_server;
    // Signed-in sockets and their IM names (main thread of the back-end).
    QHash<QWebSocket *, QString> m_signedIn;
    qint64 m_nextId = 1;
};

void registerCustomerService(BackendServer &server);

} // namespace backend
