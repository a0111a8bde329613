#include "platform/net/WebSocketClient.h"

#include "platform/core/AppConfig.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWebSocket>

#include <utility>

namespace clawplay {

namespace {
constexpr int kMaxPingPayload = 125;
constexpr int kAbnormalClosure = 1006;

// Main thread only. A handler of a connection's signal may run a nested event loop, and anything can
// happen inside it: the connection ends, its owner drops it, the client itself goes. The QWebSocket
// whose signal is on the stack resumes its own code once the handler returns, so no retired socket is
// deleted while any socket signal is being handled; they wait here until the outermost one returns.
int g_socketSignalDepth = 0;
QList<QPointer<QWebSocket>> g_retiredSockets;

class SocketSignalScope final
{
public:
    SocketSignalScope() { ++g_socketSignalDepth; }
    ~SocketSignalScope()
    {
        if (--g_socketSignalDepth > 0)
            return;
        const QList<QPointer<QWebSocket>> retired = std::exchange(g_retiredSockets, {});
        for (const QPointer<QWebSocket> &socket : retired) {
            if (socket)
                socket->deleteLater();
        }
    }
    Q_DISABLE_COPY_MOVE(SocketSignalScope)
};
} // namespace

WebSocketClient::WebSocketClient(QObject *parent) : QObject(parent)
{
    m_openTimer.setSingleShot(true);
    connect(&m_openTimer, &QTimer::timeout, this, [this] {
        if (m_state != Connecting)
            return;
        drop();
        finish([this] { emit failed(TimedOutError); });
    });
}

WebSocketClient::~WebSocketClient()
{
    drop();
}

void WebSocketClient::open(const QUrl &url, int timeoutMs)
{
    open(QNetworkRequest(url), timeoutMs);
}

void WebSocketClient::open(const QNetworkRequest &request, int timeoutMs)
{
    drop();
    m_request = request;
    m_state = Connecting;
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        // Reported later, as every other failure of an open, so the caller's set-up finishes first.
        QMetaObject::invokeMethod(
            this,
            [this, attempt = m_attempt] {
                if (attempt == m_attempt && m_state == Connecting)
                    finish([this] { emit failed(InvalidUrlError); });
            },
            Qt::QueuedConnection);
        return;
    }

    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_closingStarted = false;
    m_refusalStatus = 0;
    if (scheme == QLatin1String("wss"))
        m_socket->setSslConfiguration(sslConfiguration());
    // Every handler of the socket's signals runs inside a SocketSignalScope (see above).
    connect(m_socket, &QWebSocket::connected, this, [this] {
        SocketSignalScope scope;
        onConnected();
    });
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
        SocketSignalScope scope;
        onError();
    });
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        SocketSignalScope scope;
        onDisconnected();
    });
    // Once the connection starts closing (a close frame from the peer, our close, or a frame refused for its
    // size or shape) it is dead from that frame on: what the socket still parses from the same read is not
    // delivered.
    connect(m_socket, &QWebSocket::aboutToClose, this, [this] { m_closingStarted = true; });
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &message) {
        SocketSignalScope scope;
        if (!m_closingStarted)
            deliver([this, message] { emit textMessage(message); });
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) {
        SocketSignalScope scope;
        if (!m_closingStarted)
            deliver([this, data] { emit binaryMessage(data); });
    });
    connect(m_socket, &QWebSocket::pong, this, [this](quint64 elapsed, const QByteArray &payload) {
        SocketSignalScope scope;
        if (!m_closingStarted)
            deliver([this, elapsed, payload] { emit pong(qint64(elapsed), payload); });
    });
    if (m_maxFrameBytes > 0)
        m_socket->setMaxAllowedIncomingFrameSize(quint64(m_maxFrameBytes));
    if (m_maxMessageBytes > 0)
        m_socket->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageBytes));
    if (timeoutMs > 0)
        m_openTimer.start(timeoutMs);
    m_socket->open(request);
}

WebSocketClient::Result WebSocketClient::sendText(const QString &message)
{
    if (m_state != Open || !m_socket)
        return Result::failure(NotOpenError);
    if (m_socket->sendTextMessage(message) < 0 || !m_socket->isValid())
        return Result::failure(m_socket->errorString());
    return Result::success();
}

WebSocketClient::Result WebSocketClient::sendBinary(const QByteArray &data)
{
    if (m_state != Open || !m_socket)
        return Result::failure(NotOpenError);
    if (m_socket->sendBinaryMessage(data) < 0 || !m_socket->isValid())
        return Result::failure(m_socket->errorString());
    return Result::success();
}

WebSocketClient::Result WebSocketClient::sendPing(const QByteArray &payload)
{
    if (m_state != Open || !m_socket)
        return Result::failure(NotOpenError);
    if (payload.size() > kMaxPingPayload)
        return Result::failure(QStringLiteral("A ping payload holds at most 125 bytes."));
    m_socket->ping(payload);
    return Result::success();
}

void WebSocketClient::close(int code, const QString &reason)
{
    if (!m_socket || (m_state != Connecting && m_state != Open))
        return;
    m_openTimer.stop();
    m_state = Closing;
    // QWebSocket may report the disconnection inside its close(); closing on the next turn of the event
    // loop keeps closed() out of this call, as every other callback.
    QPointer<QWebSocket> socket(m_socket);
    QMetaObject::invokeMethod(
        this,
        [this, socket, code, reason] {
            if (socket && socket == m_socket && m_state == Closing)
                socket->close(QWebSocketProtocol::CloseCode(code), reason);
        },
        Qt::QueuedConnection);
}

void WebSocketClient::setMaxIncomingSize(qint64 frameBytes, qint64 messageBytes)
{
    m_maxFrameBytes = frameBytes;
    m_maxMessageBytes = messageBytes;
}

void WebSocketClient::setSslConfiguration(const QSslConfiguration &configuration)
{
    m_sslConfiguration = configuration;
    m_hasSslConfiguration = true;
}

QSslConfiguration WebSocketClient::sslConfiguration() const
{
    if (m_hasSslConfiguration)
        return m_sslConfiguration;
    // The system's authorities plus the one of the setting "tls/caFile" (a back-end with its own
    // certificate). Peers are always verified.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QString caFile = AppConfig::instance().value(QStringLiteral("tls/caFile"));
    if (!caFile.isEmpty() && !configuration.addCaCertificates(caFile, QSsl::Pem) &&
        !configuration.addCaCertificates(caFile, QSsl::Der))
        qWarning("WebSocketClient: no certificate in %s", qPrintable(caFile));
    return configuration;
}

// The owner leaves the current connection: nothing more of it is delivered, not even what is waiting.
void WebSocketClient::drop()
{
    ++m_attempt;
    m_pending.clear();
    m_openTimer.stop();
    retire(std::exchange(m_socket, nullptr));
    m_state = Closed;
}

// Ends the current connection's life: the connection's own later signals are ignored from now on.
void WebSocketClient::finish(std::function<void()> emitter)
{
    m_openTimer.stop();
    retire(std::exchange(m_socket, nullptr));
    m_state = Closed;
    deliver(std::move(emitter));
}

void WebSocketClient::retire(QWebSocket *socket)
{
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    // We may be inside one of the socket's own signals (a handler that drops or deletes this client),
    // perhaps in a nested event loop: the socket must outlive that emission, so it leaves our children and
    // goes once no socket signal is being handled, aborted first in case it is still connected.
    socket->setParent(nullptr);
    QMetaObject::invokeMethod(socket, &QWebSocket::abort, Qt::QueuedConnection);
    if (g_socketSignalDepth > 0)
        g_retiredSockets.append(socket);
    else
        socket->deleteLater();
}

void WebSocketClient::deliver(std::function<void()> emitter)
{
    m_pending.enqueue(std::move(emitter));
    if (m_delivering)
        return;
    // A handler may delete this object (guarded) or run a nested event loop (later events then wait here).
    QPointer<WebSocketClient> self(this);
    m_delivering = true;
    while (self && !m_pending.isEmpty())
        m_pending.dequeue()();
    if (self)
        m_delivering = false;
}

void WebSocketClient::onConnected()
{
    m_openTimer.stop();
    if (m_state != Connecting)
        return;
    m_state = Open;
    deliver([this] { emit opened(); });
}

void WebSocketClient::onError()
{
    if (!m_socket)
        return;
    // A close that the owner started ends as closed(), also when the socket reports an error on the way.
    if (m_state == Closing)
        return;
    const QString error = m_socket->errorString();
    if (m_state == Connecting) {
        // The socket tells a refused upgrade only in its words: "... status code: 403 (Forbidden)."
        static const QRegularExpression status(QStringLiteral("status code: (\\d{3}) \\("));
        const QRegularExpressionMatch match = status.match(error);
        m_refusalStatus = match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    finish([this, error] { emit failed(error); });
}

void WebSocketClient::onDisconnected()
{
    if (!m_socket)
        return;
    const int code = m_socket->closeCode();
    const QString reason = m_socket->closeReason();
    if (m_state == Connecting) {
        finish([this] { emit failed(QStringLiteral("The connection closed before it opened.")); });
        return;
    }
    finish([this, code, reason] { emit closed(code ? code : kAbnormalClosure, reason); });
}

} // namespace clawplay
