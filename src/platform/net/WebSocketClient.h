#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QQueue>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

class QWebSocket;

namespace clawplay {

// A WebSocket client over QWebSocket with the behaviour the sockets of the program rely on: open with a
// request time-out, text and binary frames, ping and pong, a ready state 0 to 3, and callbacks (signals)
// delivered one at a time in arrival order.
//
// Threads: create and use it on the main thread; every signal is emitted there. A handler that runs a
// nested event loop does not receive the next event until it returns (deliveries never nest).
// Lifetime: nothing is emitted once the object is destroyed; to stop callbacks earlier, disconnect its
// signals (what follows an owner's disconnect is never delivered to it).
class WebSocketClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebSocketClient)
public:
    enum ReadyState { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };
    Q_ENUM(ReadyState)

    // The result of a send: ok, or the reason it failed.
    class Result final
    {
    public:
        static Result success() { return Result(true, {}); }
        static Result failure(const QString &error) { return Result(false, error); }
        bool ok() const { return m_ok; }
        QString error() const { return m_error; }
        explicit operator bool() const { return m_ok; }

    private:
        Result(bool ok, const QString &error) : m_ok(ok), m_error(error) {}
        bool m_ok;
        QString m_error;
    };

    static inline const QString TimedOutError = QStringLiteral("The request timed out.");
    static inline const QString NotOpenError = QStringLiteral("The socket is not open.");
    static inline const QString InvalidUrlError = QStringLiteral("The address is not a valid WebSocket URL.");

    explicit WebSocketClient(QObject *parent = nullptr);
    ~WebSocketClient() override;

    // Starts a connection (dropping any current one without callbacks). Fails with TimedOutError when the
    // handshake has not completed within `timeoutMs` (0 or less: no time-out), and with InvalidUrlError
    // (reported after open() returns) when the address is not ws:// or wss://.
    void open(const QUrl &url, int timeoutMs);
    void open(const QNetworkRequest &request, int timeoutMs);
    Result sendText(const QString &message);
    Result sendBinary(const QByteArray &data);
    // A ping with at most 125 bytes of payload; its pong arrives through pong().
    Result sendPing(const QByteArray &payload = {});
    // Starts the closing handshake; closed() follows. Nothing happens when not connecting or open.
    void close(int code = 1000, const QString &reason = {});

    // The largest frame and message taken from the peer, in bytes (0: no limit of ours); a larger one
    // closes the connection (code 1009) before it is read whole. Used by the next open().
    void setMaxIncomingSize(qint64 frameBytes, qint64 messageBytes);

    int readyState() const { return m_state; }
    // The HTTP status with which the server refused the last opening handshake (403, 503, ...); 0 when the
    // open failed otherwise or has not failed.
    int refusalStatus() const { return m_refusalStatus; }
    QUrl url() const { return m_request.url(); }
    // TLS settings of wss:// connections; by default the system's authorities plus the certificate of the
    // setting "tls/caFile". Used by the next open().
    void setSslConfiguration(const QSslConfiguration &configuration);
    QSslConfiguration sslConfiguration() const;

signals:
    void opened();
    // The connection could not be opened (time-out included) or failed while open; no closed() follows.
    void failed(const QString &error);
    void textMessage(const QString &message);
    void binaryMessage(const QByteArray &data);
    // Closed by either side (a closing handshake) with its code and reason (1006 when the socket gives none).
    // No message or pong of the connection is delivered once it has begun to close: after a frame refused
    // for its size the rest of the same read is dropped.
    void closed(int code, const QString &reason);
    void pong(qint64 elapsedMs, const QByteArray &payload);

private:
    void drop();
    void retire(QWebSocket *socket);
    void finish(std::function<void()> emitter);
    void deliver(std::function<void()> emitter);
    void onConnected();
    void onError();
    void onDisconnected();

    QWebSocket *m_socket = nullptr; // the current connection; a child, replaced by each open()
    QNetworkRequest m_request;
    QSslConfiguration m_sslConfiguration;
    bool m_hasSslConfiguration = false;
    qint64 m_maxFrameBytes = 0;
    qint64 m_maxMessageBytes = 0;
    QTimer m_openTimer;
    ReadyState m_state = Closed;
    quint64 m_attempt = 0; // counts open() and drop() calls, so stale queued work can tell it is stale
    bool m_closingStarted = false; // the current connection has begun to close: no message of it is delivered
    int m_refusalStatus = 0;

    // Events waiting to be emitted, oldest first; m_delivering is set while one is being emitted.
    QQueue<std::function<void()>> m_pending;
    bool m_delivering = false;
};

} // namespace clawplay
