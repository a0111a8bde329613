/*
 * Runs the chat between players and a robot agent, and hands each signed-in player a name and
 * password for it. The constructor hooks up an API route, a WebSocket route and a reset handler;
 * accepted sockets then pass their JSON frames to handle, which answers with an ack. A sent
 * message goes through storeMessage into the visitor's history, and a timer later has robotAnswer
 * store a reply and deliver push it. Accounts, registrations and histories live in the server's
 * state, while m_signedIn ties open sockets to names. A socket has to log in before it can send,
 * read or clear.
 */
#include "CustomerServiceServer.h"

#include "BackendServer.h"
#include "Ledger.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

namespace backend {

namespace {

const QString kRobotName = QStringLiteral("机器人客服");
constexpr int kRobotDelayMs = 150;
// Counts questions and answers together, so a visitor keeps about 100 exchanges.
constexpr int kMaxHistory = 200;

// IM names and passwords: letters, digits, "_" and "-", 1 to 64 characters.
bool validAccountText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(text).hasMatch();
}

// Rules are tried from the top and the first keyword found wins: a question with both "充值" and
// "人工" gets the top-up answer. Without a match the general greeting is returned, so the robot has
// a reply for any text.
QString answerFor(const QString &question)
{
    struct Rule
    {
        const char *word;
        const char *answer;
    };
    static const Rule rules[] = {
        {"充值", "充值后娃娃币会立即到账；如未到账，请在“娃娃币账单”中查看订单状态。"},
        {"发货", "申请邮寄后，我们会在 48 小时内为您发货，请耐心等待。"},
        {"邮寄", "申请邮寄后，我们会在 48 小时内为您发货，请耐心等待。"},
        {"积分", "积分可以在“我的积分”中兑换娃娃币。"},
        {"人工", "人工客服工作时间为每天 9:00-21:00，请留言，我们会尽快回复您。"},
    };
    for (const Rule &rule : rules) {
        if (question.contains(QString::fromUtf8(rule.word)))
            return QString::fromUtf8(rule.answer);
    }
    return QStringLiteral("您好，机器人客服已收到您的问题，人工客服稍后会为您解答。");
}

} // namespace

CustomerServiceServer::CustomerServiceServer(BackendServer &server) : QObject(&server), m_server(server)
{
    setObjectName(QStringLiteral("CustomerServiceServer"));

    // Each signed-in player's IM account, made on the first request and kept.
    server.api(key("user/easemob/account"), [this](const Request &request) {
        Ledger &ledger = Ledger::of(m_server);
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        QJsonObject accounts = m_server.state().value(key("kefuAccounts")).toObject();
        QJsonObject account = accounts.value(userId).toObject();
        // The account is made once and later requests return the same one. It is not added to
        // "kefuUsers" here, so a login with it gets kBadCredentials until the name has been
        // registered there.
        if (account.isEmpty()) {
            static QRandomGenerator random(20260917);
            account = {{key("userName"), QStringLiteral("cp%1").arg(userId)},
                       {key("password"),
                        QString::number(random.generate64(), 16) + QString::number(random.generate(), 16)}};
            accounts.insert(userId, account);
            // `accounts` is a copy of the stored object, so the new entry is lost unless the whole
            // object is put back.
            m_server.state().insert(key("kefuAccounts"), accounts);
        }
        return Reply::ok(account);
    });

    server.webSocketRoute(BackendServer::socketPrefix() + key("kefu"),
                          [this](QWebSocket *socket, const Request &) { accept(socket); });
    server.onReset([this] {
        // keys() returns a separate list, so the loop stays valid even if closing a socket runs
        // the disconnected handler, which removes entries from m_signedIn.
        for (QWebSocket *socket : m_signedIn.keys())
            socket->close();
        m_signedIn.clear();
    });
}

CustomerServiceServer::~CustomerServiceServer() = default;

QString CustomerServiceServer::serviceName() const
{
    const QString name = m_server.state().value(key("kefuService")).toString();
    return name.isEmpty() ? key("kefu01") : name;
}

void CustomerServiceServer::accept(QWebSocket *socket)
{
    // Ownership moves to this object, which deletes any socket still open when it is destroyed
    // itself.
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        // Text that is not JSON gives a null document and an array gives one that is no object.
        // Both get a 400 ack with a null "seq", and the socket stays open.
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject())
            handle(socket, document.object());
        else
            socket->sendTextMessage(QString::fromUtf8(
                QJsonDocument(ack(QJsonValue(), false, 400)).toJson(QJsonDocument::Compact)));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // The map entry has to go with the socket, or deliver would later send through a dangling
        // pointer. deleteLater waits for the event loop because the socket is still emitting this
        // signal.
        m_signedIn.remove(socket);
        socket->deleteLater();
    });
}

// Echoes `seq` as received so the client can pair the ack with its frame. If the frame had none,
// the value is undefined and QJsonObject leaves the key out.
QJsonObject CustomerServiceServer::ack(const QJsonValue &seq, bool ok, int code) const
{
    return {{key("type"), key("ack")}, {key("seq"), seq}, {key("ok"), ok}, {key("code"), code}};
}

void CustomerServiceServer::handle(QWebSocket *socket, const QJsonObject &frame)
{
    const QString type = frame.value(key("type")).toString();
    const QJsonValue seq = frame.value(key("seq"));
    // This default stands when a signed-in socket sends an unknown type; before a login the same
    // frame gets kNotSignedIn.
    QJsonObject reply = ack(seq, false, 400);
    QJsonObject users = m_server.state().value(key("kefuUsers")).toObject();
    const QString signedIn = m_signedIn.value(socket);
    if (type == QLatin1String("register") || type == QLatin1String("login")) {
        const QString name = frame.value(key("username")).toString();
        const QString password = frame.value(key("password")).toString();
        if (!validAccountText(name) || !validAccountText(password)) {
            reply = ack(seq, false, kInvalidAccount);
        } else if (type == QLatin1String("register")) {
            if (users.contains(name)) {
                reply = ack(seq, false, kNameTaken);
            } else {
                // Registering does not sign the socket in; a login frame has to follow.
                users.insert(name, password);
                m_server.state().insert(key("kefuUsers"), users);
                reply = ack(seq, true);
            }
        } else if (users.value(name).toString() != password) {
            // An unknown name ends here too: it reads as an empty string, which cannot equal the
            // password because validAccountText has already refused empty ones.
            reply = ack(seq, false, kBadCredentials);
        } else {
            // A second login on the same socket replaces its name, and several sockets may be
            // signed in under one name.
            m_signedIn.insert(socket, name);
            reply = ack(seq, true);
        }
    } else if (signedIn.isEmpty()) {
        reply = ack(seq, false, kNotSignedIn);
    } else if (type == QLatin1String("send")) {
        const QJsonObject message = frame.value(key("message")).toObject();
        const QString text = message.value(key("text")).toString();
        // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
        // uses two of the kMaxText units.
        if (text.isEmpty() || text.size() > kMaxText) {
            reply = ack(seq, false, 400);
        } else {
            // The sender is the signed-in account, whatever the frame claims.
            const QJsonObject stored =
                storeMessage(signedIn, {{key("id"), message.value(key("id")).toString()},
                                        {key("from"), signedIn},
                                        {key("to"), serviceName()},
                                        {key("text"), text},
                                        {key("ext"), QJsonObject()}});
            reply = ack(seq, true);
            reply.insert(key("messages"), QJsonArray{stored});
            // The timer fires from the event loop, so the ack below is sent before the robot's
            // answer. With `this` as context the call is dropped if the server object is gone by
            // then.
            QTimer::singleShot(kRobotDelayMs, this, [this, signedIn, text] { robotAnswer(signedIn, text); });
        }
    } else if (type == QLatin1String("history")) {
        reply = ack(seq, true);
        reply.insert(key("messages"),
                     m_server.state().value(key("kefuConversations")).toObject().value(signedIn).toArray());
    } else if (type == QLatin1String("clear")) {
        QJsonObject conversations = m_server.state().value(key("kefuConversations")).toObject();
        conversations.remove(signedIn);
        m_server.state().insert(key("kefuConversations"), conversations);
        reply = ack(seq, true);
    } else if (type == QLatin1String("logout")) {
        m_signedIn.remove(socket);
        reply = ack(seq, true);
    }
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

QJsonObject CustomerServiceServer::storeMessage(const QString &visitor, QJsonObject message)
{
    // A client's own id is kept; messages without one, the robot's among them, are numbered "s1",
    // "s2" and so on.
    if (message.value(key("id")).toString().isEmpty())
        message.insert(key("id"), QStringLiteral("s%1").arg(m_nextId++));
    message.insert(key("conversationId"), visitor);
    message.insert(key("timestamp"), QDateTime::currentMSecsSinceEpoch());
    QJsonObject conversations = m_server.state().value(key("kefuConversations")).toObject();
    QJsonArray history = conversations.value(visitor).toArray();
    history.append(message);
    // Drops from the front, where the oldest messages are: the 201st message pushes out the first.
    while (history.size() > kMaxHistory)
        history.removeFirst();
    conversations.insert(visitor, history);
    m_server.state().insert(key("kefuConversations"), conversations);
    return message;
}

// Stores the answer before delivering it, so a visitor who logs out or disconnects during the
// delay can still read it through "history" later. Both directions are filed under the visitor's
// name.
void CustomerServiceServer::robotAnswer(const QString &visitor, const QString &question)
{
    const QJsonObject agent{{key("avatar"), m_server.imageBase() + key("kefu_robot.svg")},
                            {key("userNickname"), kRobotName}};
    const QJsonObject message = storeMessage(
        visitor, {{key("from"), kRobotName},
                  {key("to"), visitor},
                  {key("text"), answerFor(question)},
                  {key("ext"), QJsonObject{{key("weichat"), QJsonObject{{key("agent"), agent}}}}}});
    deliver(visitor, message);
}

void CustomerServiceServer::deliver(const QString &userName, const QJsonObject &message)
{
    const QByteArray frame =
        QJsonDocument(QJsonObject{{key("type"), key("message")}, {key("message"), message}})
            .toJson(QJsonDocument::Compact);
    // Looks up by name rather than by socket, so each connection signed in to the account gets the
    // message; with none, nothing is sent.
    for (auto it = m_signedIn.cbegin(); it != m_signedIn.cend(); ++it) {
        if (it.value() == userName)
            it.key()->sendTextMessage(QString::fromUtf8(frame));
    }
}

void registerCustomerService(BackendServer &server)
{
    // The constructor makes `server` the QObject parent, which owns and deletes this object.
    new CustomerServiceServer(server);
}

} // namespace backend
