#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace backend {

class StateStore;

// One HTTP request as the handlers see it; a copy, so it outlives the connection's parser.
struct Request
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // "/api/user/login"
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The body as a JSON object ({} when it is not one).
    QJsonObject json() const;
    // Form fields of a multipart/form-data body: name -> value (files keep their bytes).
    struct Part
    {
        QString name;
        QString fileName;
        QByteArray contentType;
        QByteArray data;
    };
    QList<Part> multipart() const;
};

struct Reply
{
    int status = 200;
    QByteArray contentType = "application/json;charset=UTF-8";
    QByteArray body;

    static Reply json(const QJsonObject &object, int status = 200);
    static Reply json(const QJsonArray &array, int status = 200);
    // The reply envelope of the API: {"status": "OK", "data": ...}.
    static Reply ok(const QJsonValue &data = QJsonValue());
    // {"status": "FAIL", "error": [{"errorMessage": ..., "errorCode": ...}]}.
    static Reply fail(const QString &message, const QString &code = QStringLiteral("01-000-001"));
    static Reply text(const QByteArray &text, int status = 200,
                      const QByteArray &contentType = "text/plain;charset=UTF-8");
    static Reply notFound();
};

// A fault injected by a test on one path: applied to the next `times` requests (-1: until cleared). A fault
// with `badJson`, `body` or `bodyBytes` answers in place of the path's handler, which then does not run.
struct Fault
{
    int delayMs = 0;          // answer only after this long
    int status = 0;           // answer with this HTTP status instead
    bool badJson = false;     // answer with a body that is not JSON
    bool drop = false;        // close the connection without an answer
    bool dropAfter = false;   // handle the request, then close the connection without an answer
    QByteArray contentType;   // answer with this content type instead
    QByteArray body;          // answer with this body instead
    qint64 bodyBytes = 0;     // answer with a JSON body of this many bytes instead (mostly blanks)
    // The length the head declares instead (-1: none, the body then ends with the connection); one
    // above the body's leaves the peer waiting for the rest.
    std::optional<qint64> declaredLength;
    int times = -1;

    static Fault fromJson(const QJsonObject &object);
};

// The answer to a WebSocket upgrade: status 0 accepts, an HTTP status refuses, with `reason` as the reason
// phrase when given (the status's own phrase otherwise).
struct SocketRefusal
{
    SocketRefusal(int refusalStatus = 0, QByteArray refusalReason = {})
        : status(refusalStatus), reason(std::move(refusalReason))
    {
    }
    int status;
    QByteArray reason;
};

// The local back-end: HTTP on one loopback port, WebSockets on a second one, state in memory.
// Feature modules register their paths on it; tests steer it through the "/__control/" paths.
class BackendServer final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackendServer)
public:
    using Handler = std::function<Reply(const Request &)>;
    // Takes over the connection (live streams): the handler writes the status line and headers itself.
    using StreamHandler = std::function<void(const Request &, QTcpSocket *)>;
    // Decides on a WebSocket upgrade before the handshake.
    using SocketVerifier = std::function<SocketRefusal(const Request &)>;
    // Given each accepted WebSocket; the server parents it, the handler may re-parent it.
    using SocketHandler = std::function<void(QWebSocket *, const Request &)>;

    explicit BackendServer(QObject *parent = nullptr);
    ~BackendServer() override;

    // Listens on 127.0.0.1 (HTTP on `port`, the WebSockets on `webSocketPort`); 0 picks a free port.
    // Returns the HTTP port, 0 on failure. A back-end started again on the ports of one that died is the
    // same address to its clients.
    quint16 start(quint16 port = 0, quint16 webSocketPort = 0);
    quint16 port() const { return m_port; }
    quint16 webSocketPort() const;
    QString httpBase() const;      // "http://127.0.0.1:<port>"
    QString webSocketBase() const; // "ws://127.0.0.1:<wsport>"
    QString apiBase() const;       // what the gateway hands out as "serverPath"
    QString imageBase() const;     // "imagePath"
    QString socketPath() const;    // "websocketPath"
    QString payServerBase() const; // "payServerPath"

    void route(const QString &path, Handler handler);
    // Longest registered prefix wins when no exact route matches.
    void routePrefix(const QString &prefix, Handler handler);
    // Shorthand for route(apiPrefix + name): the paths the client appends to "serverPath".
    void api(const QString &name, Handler handler);
    void streamRoute(const QString &prefix, StreamHandler handler);
    void webSocketRoute(const QString &prefix, SocketHandler handler, SocketVerifier verifier = {});

    void setFault(const QString &path, const Fault &fault);
    void clearFaults();

    // Whole state of the back-end, seeded from a JSON file; modules keep their data under their own keys.
    QJsonObject &state() { return m_state; }
    bool loadSeed(const QString &fileName);
    void resetState();
    // Keeps the state in `store` from now on: saved at once, then before every HTTP reply (what a client
    // was told is stored) and whenever the event loop goes idle (changes made by timers and sockets).
    // Without a store the state lives in memory only, as the tests want it.
    void keepStateIn(std::unique_ptr<StateStore> store);
    bool keepsState() const { return m_store != nullptr; }

    // Every request seen (path, method, query, body), for tests to read through "/__control/requests".
    const QJsonArray &requestLog() const { return m_requestLog; }
    void clearRequestLog() { m_requestLog = {}; }

    // Sessions: one token ("uuid") per user id.
    QString createSession(const QString &userId);
    bool isValidSession(const QString &userId, const QString &uuid) const;
    void endSession(const QString &userId);

    // Runs `reset` whenever a test asks for a fresh state, after the seed is reloaded.
    void onReset(std::function<void()> reset) { m_resetHooks.push_back(std::move(reset)); }

    static QString apiPrefix() { return QStringLiteral("/api/"); }
    static QString imagePrefix() { return QStringLiteral("/images/"); }
    static QString socketPrefix() { return QStringLiteral("/ws/"); }
    static QString payPrefix() { return QStringLiteral("/pay/"); }
    // `declaredLength`: see Fault.
    static void writeReply(QTcpSocket *socket, const Reply &reply,
                           std::optional<qint64> declaredLength = std::nullopt);

Q_SIGNALS:
    void requestHandled(const QString &path);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void installCoreRoutes();
    void dispatch(const Request &request, QTcpSocket *socket);
    Reply answer(const Request &request);
    void acceptWebSocketConnection();
    void verifyUpgrade(QTcpSocket *socket);
    Reply servePicture(const Request &request) const;
    void saveState();

    quint16 m_port = 0;
    std::unique_ptr<StateStore> m_store;
    QString m_seedFile;
    QJsonObject m_state;
    QJsonArray m_requestLog;
    std::map<QString, Handler> m_exact;
    std::map<QString, Handler> m_prefix;
    std::map<QString, StreamHandler> m_stream;
    struct SocketRoute
    {
        SocketHandler handler;
        SocketVerifier verifier;
    };
    std::map<QString, SocketRoute> m_sockets;
    QHash<QString, Fault> m_faults;
    std::vector<std::function<void()>> m_resetHooks;
    QTcpServer *m_wsListener = nullptr;
    QWebSocketServer *m_wsServer = nullptr;
};

// Parses a request from raw HTTP head bytes (request line and headers) for the WebSocket upgrade check.
Request parseRequestHead(const QByteArray &head);

} // namespace backend
