/*
 * Exchanges JSON text frames with the chat service over one WebSocket and pairs each request with
 * its ack by a sequence number. The public operations build a frame and give it to request(),
 * which records it in m_pending, starts its timeout and queues its number until flushQueue() can
 * send it. An entry leaves m_pending through an ack in onText(), its timeout or failAll(), and
 * whichever takes it out calls its callback, so none is called twice. A ws or wss address must be
 * set before an operation can succeed, and a sign-in lasts no longer than its connection.
 */
#include "platform/sdk/CustomerServiceClient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

namespace clawplay {

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Turns an ack into the error code for a callback. No ack at all counts as kNetworkError, and so
// does a refusal whose code is missing or 0, so a failure is never reported as 0. For example,
// {"ok":false,"code":203} gives 203.
std::optional<int> errorOf(const std::optional<QJsonObject> &ack)
{
    if (!ack)
        return CustomerServiceClient::kNetworkError;
    if (ack->value(key("ok")).toBool())
        return std::nullopt;
    const int code = ack->value(key("code")).toInt();
    return code == 0 ? CustomerServiceClient::kNetworkError : code;
}

// Entries without text or sender are skipped, so the result can be shorter than the array. A value
// that is no array gives an empty list.
QList<CustomerServiceMessage> messagesOf(const QJsonValue &value, const QString &currentUser)
{
    QList<CustomerServiceMessage> messages;
    for (const QJsonValue &item : value.toArray()) {
        if (auto message = CustomerServiceMessage::fromJson(item.toObject(), currentUser))
            messages.append(*message);
    }
    return messages;
}

} // namespace

std::optional<CustomerServiceMessage> CustomerServiceMessage::fromJson(const QJsonObject &object,
                                                                       const QString &currentUser)
{
    CustomerServiceMessage message;
    message.text = object.value(key("text")).toString();
    message.from = object.value(key("from")).toString();
    if (message.text.isEmpty() || message.from.isEmpty())
        return std::nullopt;
    message.messageId = object.value(key("id")).toString();
    message.to = object.value(key("to")).toString();
    message.conversationId = object.value(key("conversationId")).toString();
    // The value is read as a double because milliseconds since the epoch exceed an int, for which
    // toInt() would return 0.
    message.timestamp = qint64(object.value(key("timestamp")).toDouble());
    message.ext = object.value(key("ext")).toObject();
    message.direction =
        !currentUser.isEmpty() && message.from == currentUser ? Direction::Send : Direction::Receive;
    return message;
}

CustomerServiceClient::CustomerServiceClient(QObject *parent) : QObject(parent) {}

CustomerServiceClient &CustomerServiceClient::instance()
{
    // Created on first use and not deleted, so its destructor does not run during static
    // destruction, when the Qt application object may already be gone.
    static CustomerServiceClient *client = new CustomerServiceClient;
    return *client;
}

std::optional<QString> CustomerServiceClient::initialize(const Options &options)
{
    if (options.appKey.trimmed().isEmpty())
        return QStringLiteral("The customer-service app key is missing.");
    // The new options replace the old ones whole, so an address set earlier through setImServer()
    // is carried over when they bring none.
    const QUrl imServer = m_options.imServer;
    m_options = options;
    if (m_options.imServer.isEmpty())
        m_options.imServer = imServer;
    m_initialized = true;
    return std::nullopt;
}

void CustomerServiceClient::bindDeviceToken(const QByteArray &token)
{
    m_deviceToken = token;
}

void CustomerServiceClient::applicationDidEnterBackground()
{
    m_background = true;
}

void CustomerServiceClient::applicationWillEnterForeground()
{
    m_background = false;
}

bool CustomerServiceClient::isLoggedInBefore() const
{
    return !m_currentUser.isEmpty() && m_connected;
}

void CustomerServiceClient::registerUser(const QString &username, const QString &password,
                                         ErrorCallback callback)
{
    request({{key("type"), key("register")}, {key("username"), username}, {key("password"), password}},
            [callback](const std::optional<QJsonObject> &ack) {
                if (callback)
                    callback(errorOf(ack));
            });
}

void CustomerServiceClient::login(const QString &username, const QString &password, ErrorCallback callback)
{
    request({{key("type"), key("login")}, {key("username"), username}, {key("password"), password}},
            [this, username, callback](const std::optional<QJsonObject> &ack) {
                const std::optional<int> error = errorOf(ack);
                // The name is set before the callback runs, so the callback already sees the
                // account as signed in. Signing in again under the same name keeps the unread
                // count.
                if (!error && m_currentUser != username) {
                    m_currentUser = username;
                    m_unread = 0;
                }
                if (callback)
                    callback(error);
            });
}

// Drops the account and its connection at once, without waiting for the service. The state is
// reset before failAll(), so the callbacks it runs already find nobody signed in.
void CustomerServiceClient::logout(bool unbindDeviceToken)
{
    if (unbindDeviceToken)
        m_deviceToken.clear();
    const bool wasSignedIn = !m_currentUser.isEmpty();
    m_currentUser.clear();
    m_polledConversation.clear();
    m_unread = 0;
    // Sent directly, with no entry in m_pending. Requests are numbered from 1, so an ack for 0
    // matches none of them.
    if (wasSignedIn && m_socket && m_connected)
        m_socket->sendTextMessage(QStringLiteral("{\"type\":\"logout\",\"seq\":0}"));
    // A new account starts on a new connection: nothing of this one reaches it.
    if (m_socket) {
        // The pointer is cleared and the signals are cut before close(). Otherwise the
        // disconnected handler could still run for this socket and clear the sign-in or fail the
        // requests of a newer connection.
        QWebSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    m_connected = false;
    failAll();
}

// Needs an earlier initialize(), and a blank key leaves the current one in place. Only the stored
// option changes; an open connection stays as it is.
bool CustomerServiceClient::changeAppKey(const QString &appKey)
{
    if (!m_initialized || appKey.trimmed().isEmpty())
        return false;
    m_options.appKey = appKey;
    return true;
}

void CustomerServiceClient::loadMessages(MessagesCallback callback)
{
    request({{key("type"), key("history")}}, [this, callback](const std::optional<QJsonObject> &ack) {
        if (!callback)
            return;
        // A failed request and an empty history look the same to the callback: both give an empty
        // list.
        callback(ack && !errorOf(ack) ? messagesOf(ack->value(key("messages")), m_currentUser)
                                      : QList<CustomerServiceMessage>());
    });
}

void CustomerServiceClient::sendTextMessage(
    const QString &to, const QString &text,
    std::function<void(std::optional<CustomerServiceMessage>)> callback)
{
    const QJsonObject message{{key("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {key("to"), to},
                              {key("text"), text}};
    request({{key("type"), key("send")}, {key("message"), message}},
            [this, callback](const std::optional<QJsonObject> &ack) {
                if (!callback)
                    return;
                // The message handed back is the first usable one in the ack, not the one built
                // above. A refusal, a timeout or an ack without such a message gives nullopt.
                const QList<CustomerServiceMessage> sent =
                    ack && !errorOf(ack) ? messagesOf(ack->value(key("messages")), m_currentUser)
                                         : QList<CustomerServiceMessage>();
                callback(sent.isEmpty() ? std::nullopt : std::optional(sent.first()));
            });
}

void CustomerServiceClient::deleteAllMessages(ErrorCallback callback)
{
    request({{key("type"), key("clear")}}, [callback](const std::optional<QJsonObject> &ack) {
        if (callback)
            callback(errorOf(ack));
    });
}

void CustomerServiceClient::markAllMessagesAsRead(const QString &conversationId)
{
    // A conversation carries the visitor's IM name, so another id leaves the count alone. The
    // service is not told.
    if (conversationId == m_currentUser)
        m_unread = 0;
}

void CustomerServiceClient::reset()
{
    // The options are emptied along with the address, so one must be set again before the next
    // request. m_nextSeq keeps counting, so numbers are not reused.
    logout(true);
    m_initialized = false;
    m_background = false;
    m_options = {};
}

void CustomerServiceClient::request(QJsonObject frame, Answer answer)
{
    const qint64 seq = m_nextSeq++;
    frame.insert(key("seq"), seq);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // The lambda keeps the number, not the entry, which may be gone by then; take() then returns
    // an empty Pending and nothing is called. Removing the number from m_queued keeps a request
    // that has already failed from waiting for a later connection.
    connect(timer, &QTimer::timeout, this, [this, seq] {
        const Pending pending = m_pending.take(seq);
        m_queued.removeAll(seq);
        if (pending.timer)
            pending.timer->deleteLater();
        if (pending.answer)
            pending.answer(std::nullopt);
    });
    m_pending.insert(seq, {frame, std::move(answer), timer});
    // Time spent connecting counts too: a frame still queued after 10000 ms fails like one that
    // was sent and not answered.
    timer->start(kOperationTimeoutMs);
    m_queued.append(seq);
    ensureSocket();
    if (m_connected)
        flushQueue();
}

// Does nothing while a socket exists, even one still connecting; its connected handler will flush
// the queue.
void CustomerServiceClient::ensureSocket()
{
    if (m_socket)
        return;
    const QUrl url = m_options.imServer;
    if (!url.isValid() || (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss"))) {
        // Reported on a later turn, as a connection failure would be.
        QTimer::singleShot(0, this, [this] {
            // If the address was corrected and a socket opened in the meantime, the waiting
            // requests are left to that connection.
            if (!m_socket)
                failAll();
        });
        return;
    }
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this] {
        // Must be set before flushQueue(), which returns early without it.
        m_connected = true;
        Q_EMIT connectionStateChanged(true);
        flushQueue();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // Cleared before failAll() runs the callbacks, so a request made from one of them opens a
        // new connection.
        if (m_socket == socket)
            m_socket = nullptr;
        socket->deleteLater();
        // An attempt that ends before connecting has not announced true, so it does not announce
        // false either.
        const bool wasConnected = m_connected;
        m_connected = false;
        // The service forgets a dropped connection's sign-in.
        m_currentUser.clear();
        failAll();
        if (wasConnected)
            Q_EMIT connectionStateChanged(false);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, &CustomerServiceClient::onText);
    socket->open(url);
}

void CustomerServiceClient::flushQueue()
{
    if (!m_socket || !m_connected)
        return;
    // Only the numbers leave the queue; the entries stay in m_pending until their ack, timeout or
    // failure. A number without an entry is skipped.
    const QList<qint64> queued = std::exchange(m_queued, {});
    for (qint64 seq : queued) {
        const auto it = m_pending.constFind(seq);
        if (it != m_pending.constEnd())
            m_socket->sendTextMessage(
                QString::fromUtf8(QJsonDocument(it->frame).toJson(QJsonDocument::Compact)));
    }
}

void CustomerServiceClient::failAll()
{
    // The table is swapped out before any callback runs, so a request made from a callback lands
    // in the new table and is not failed in this pass. A QHash has no fixed order, so callbacks
    // need not follow the order of the requests.
    const QHash<qint64, Pending> pending = std::exchange(m_pending, {});
    m_queued.clear();
    for (const Pending &entry : pending) {
        if (entry.timer)
            entry.timer->deleteLater();
        if (entry.answer)
            entry.answer(std::nullopt);
    }
}

// Text that is no JSON object yields an empty type and is ignored, like a frame of an unknown
// type.
void CustomerServiceClient::onText(const QString &text)
{
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = frame.value(key("type")).toString();
    if (type == QLatin1String("ack")) {
        const qint64 seq = qint64(frame.value(key("seq")).toDouble());
        // An ack that comes after its timeout finds no entry, and the empty Pending makes both
        // checks below fail.
        const Pending pending = m_pending.take(seq);
        if (pending.timer)
            pending.timer->deleteLater();
        if (pending.answer)
            pending.answer(frame);
    } else if (type == QLatin1String("message") && !m_currentUser.isEmpty()) {
        auto message =
            CustomerServiceMessage::fromJson(frame.value(key("message")).toObject(), m_currentUser);
        if (!message)
            return;
        ++m_unread;
        Q_EMIT messagesDidReceive({*message});
    }
}

} // namespace clawplay
