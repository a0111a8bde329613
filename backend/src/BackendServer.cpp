/*
 * Serves HTTP and WebSocket clients on loopback around one JSON state object. An HTTP request is
 * copied into a Request, logged, matched against the injected faults and then given to a stream
 * handler or to a route, whose Reply is written after the state is saved. WebSocket upgrades
 * arrive on a second listener, are judged by their raw head and only then reach the WebSocket
 * server for the handshake. Handlers and control paths share the state, the log and the faults
 * without locks, so all of it belongs in the server's own thread.
 */
#include "BackendServer.h"

#include "StateStore.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

namespace backend {

namespace {

// An unlisted status still gets a well-formed status line: a fault with 418 is sent as "418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Handlers compare these exact spellings, as the control paths do with "POST" and "DELETE".
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// Longest registered prefix of `path` in `map`, or end().
template <typename Map>
typename Map::const_iterator longestPrefix(const Map &map, const QString &path)
{
    // The match is on plain text, not on path segments. With "/a/" and "/a/b/" registered,
    // "/a/b/c" takes "/a/b/" and "/a/x" takes "/a/".
    auto best = map.end();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (path.startsWith(it->first) && (best == map.end() || it->first.size() > best->first.size()))
            best = it;
    }
    return best;
}

QJsonValue logBody(const Request &request)
{
    const QByteArray type = request.header("content-type");
    if (type.startsWith("multipart/")) {
        QJsonObject fields;
        for (const auto &part : request.multipart()) {
            fields.insert(part.name, part.fileName.isEmpty() ? QJsonValue(QString::fromUtf8(part.data))
                                                             : QJsonValue(QStringLiteral("<file %1 bytes>")
                                                                              .arg(part.data.size())));
        }
        return fields;
    }
    // JSON is tried whatever the content type says; a body that is neither an object nor an array
    // is logged as text.
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QString::fromUtf8(request.body);
}

} // namespace

QJsonObject Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Walks the body from one delimiter to the next. A part is added only once the delimiter after it
// is found, so a body cut short yields just the parts completed before the cut, and a header
// without a boundary yields none.
QList<Request::Part> Request::multipart() const
{
    QList<Part> parts;
    const QByteArray type = header("content-type");
    const int at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = type.mid(at + 9);
    // The boundary may be quoted: for "abc" in quotes the closing quote is at index 4, so 3
    // characters are taken from index 1.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    // An unquoted boundary ends where the header's next parameter begins.
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary.truncate(semicolon);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two more dashes after the delimiter mark the end of the whole form.
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        // A blank line separates the part's headers from its data; without one the rest cannot be
        // read as a part.
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter. Searching for both together
        // keeps it out of the data, while a line break that ends the file itself stays in.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            break;
        Part part;
        for (const QByteArray &line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const QByteArray lower = trimmed.toLower();
            if (lower.startsWith("content-disposition:")) {
                // The character in front of "name" keeps this pattern from matching inside
                // "filename", which may come first in the header.
                static const QRegularExpression nameRe(QStringLiteral("[; ]name=\"([^\"]*)\""));
                static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
                const QString text = QString::fromUtf8(trimmed);
                if (const auto m = nameRe.match(text); m.hasMatch())
                    part.name = m.captured(1);
                if (const auto m = fileRe.match(text); m.hasMatch())
                    part.fileName = m.captured(1);
            } else if (lower.startsWith("content-type:")) {
                // 13 is the length of "content-type:". The value is cut from the line as sent, not
                // from its lower-case copy.
                part.contentType = trimmed.mid(13).trimmed();
            }
        }
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Steps over the line break only, so that the search below finds the same delimiter again
        // and the loop can test for the closing dashes.
        pos = next + 2;
        pos = body.indexOf(delimiter, pos);
    }
    return parts;
}

Reply Reply::json(const QJsonObject &object, int status)
{
    return {status, "application/json;charset=UTF-8", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

Reply Reply::json(const QJsonArray &array, int status)
{
    return {status, "application/json;charset=UTF-8", QJsonDocument(array).toJson(QJsonDocument::Compact)};
}

// Without data the key is still present, as "data": null.
Reply Reply::ok(const QJsonValue &data)
{
    return json(QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("data"), data}});
}

// The HTTP status stays 200; a client learns of the failure from the envelope alone.
Reply Reply::fail(const QString &message, const QString &code)
{
    const QJsonObject error{{QStringLiteral("errorMessage"), message}, {QStringLiteral("errorCode"), code}};
    return json(QJsonObject{{QStringLiteral("status"), QStringLiteral("FAIL")},
                            {QStringLiteral("error"), QJsonArray{error}}});
}

Reply Reply::text(const QByteArray &text, int status, const QByteArray &contentType)
{
    return {status, contentType, text};
}

Reply Reply::notFound()
{
    return text("not found", 404);
}

// Missing keys and values of the wrong type end up as zero, false or empty, which dispatch() takes
// as leaving that aspect of the reply alone.
Fault Fault::fromJson(const QJsonObject &o)
{
    Fault f;
    f.delayMs = o.value(QStringLiteral("delayMs")).toInt();
    f.status = o.value(QStringLiteral("status")).toInt();
    f.badJson = o.value(QStringLiteral("badJson")).toBool();
    f.drop = o.value(QStringLiteral("drop")).toBool();
    f.dropAfter = o.value(QStringLiteral("dropAfter")).toBool();
    f.contentType = o.value(QStringLiteral("contentType")).toString().toUtf8();
    // A string is sent as it stands, which allows bodies that are not JSON. Anything else is read
    // as an object, so an array here becomes "{}".
    if (o.contains(QStringLiteral("body"))) {
        const QJsonValue body = o.value(QStringLiteral("body"));
        f.body = body.isString() ? body.toString().toUtf8()
                                 : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    }
    // At most 64 MiB: enough to go past any limit of the client, and never a danger to the test machine.
    const qint64 bodyBytes = qint64(o.value(QStringLiteral("bodyBytes")).toDouble());
    // A negative size becomes 0, which means no replacement body.
    f.bodyBytes = qBound<qint64>(0, bodyBytes, qint64(64) << 20);
    // Kept apart from an absent key, because 0 is a length of its own: absent declares the body's
    // real size, 0 declares an empty body and -1 leaves the length out.
    if (o.contains(QStringLiteral("declaredLength")))
        f.declaredLength = qint64(o.value(QStringLiteral("declaredLength")).toDouble());
    // Only a positive count runs down in dispatch(); zero or less keeps the fault until it is
    // cleared or replaced.
    f.times = o.value(QStringLiteral("times")).toInt(-1);
    return f;
}

// Works on the bytes before the blank line. A request line of fewer than two words leaves the
// method and path empty, and the caller then looks up an empty path.
Request parseRequestHead(const QByteArray &head)
{
    Request request;
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return request;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() >= 2) {
        request.method = first.at(0);
        const QUrl url(QString::fromUtf8(first.at(1)));
        request.path = url.path();
        request.query = QUrlQuery(url);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        // Only the first colon separates, so "Host: localhost:8080" keeps its port in the value.
        // Lines without a name before the colon are skipped, and a repeated header keeps its last
        // value. Names are stored in lower case because Request::header() looks them up that way.
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return request;
}

BackendServer::BackendServer(QObject *parent) : QAbstractHttpServer(parent)
{
    installCoreRoutes();
}

// Catches what changed since the last idle moment. Members are destroyed after this body, so the
// store is still there.
BackendServer::~BackendServer()
{
    saveState();
}

void BackendServer::keepStateIn(std::unique_ptr<StateStore> store)
{
    m_store = std::move(store);
    saveState();
    // Idle means every event of the last round has been handled: whatever a timer, a socket message or
    // a deferred call changed is saved before the loop sleeps.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &BackendServer::saveState);
}

// Runs before ordinary replies and whenever the loop goes idle, whether or not anything changed.
// Without a store it does nothing.
void BackendServer::saveState()
{
    if (m_store)
        m_store->save(m_state);
}

quint16 BackendServer::start(quint16 port, quint16 webSocketPort)
{
    m_port = listen(QHostAddress::LocalHost, port);
    if (!m_port)
        return 0;
    // This server never listens itself. It only performs the handshake on sockets that
    // verifyUpgrade() passes to it.
    m_wsServer = new QWebSocketServer(QStringLiteral("clawplay-backend"), QWebSocketServer::NonSecureMode, this);
    connect(m_wsServer, &QWebSocketServer::newConnection, this, &BackendServer::acceptWebSocketConnection);
    m_wsListener = new QTcpServer(this);
    // Upgrades are checked here before the handshake, so a refused session never sees an open socket.
    connect(m_wsListener, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Several connections may be waiting by the time the signal is handled, so the queue is
        // emptied each time.
        while (QTcpSocket *socket = m_wsListener->nextPendingConnection())
            verifyUpgrade(socket);
    });
    if (!m_wsListener->listen(QHostAddress::LocalHost, webSocketPort))
        return 0;
    return m_port;
}

// Zero until start() has made the listener, so the addresses built from it are of use only after
// that.
quint16 BackendServer::webSocketPort() const
{
    return m_wsListener ? m_wsListener->serverPort() : 0;
}

QString BackendServer::httpBase() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString BackendServer::webSocketBase() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(webSocketPort());
}

// The prefix brings its own slashes: on port 8080 the result ends in ":8080/api/", and a name is
// appended without a leading slash.
QString BackendServer::apiBase() const
{
    return httpBase() + apiPrefix();
}

QString BackendServer::imageBase() const
{
    return httpBase() + imagePrefix();
}

QString BackendServer::socketPath() const
{
    return webSocketBase() + socketPrefix();
}

QString BackendServer::payServerBase() const
{
    return httpBase() + payPrefix();
}

// Registering a path again replaces its earlier handler.
void BackendServer::route(const QString &path, Handler handler)
{
    m_exact[path] = std::move(handler);
}

void BackendServer::routePrefix(const QString &prefix, Handler handler)
{
    m_prefix[prefix] = std::move(handler);
}

void BackendServer::api(const QString &name, Handler handler)
{
    route(apiPrefix() + name, std::move(handler));
}

// Stream prefixes are looked up before exact routes, so one of these hides every ordinary route
// beneath it.
void BackendServer::streamRoute(const QString &prefix, StreamHandler handler)
{
    m_stream[prefix] = std::move(handler);
}

// An empty verifier accepts each upgrade whose path matches the prefix.
void BackendServer::webSocketRoute(const QString &prefix, SocketHandler handler, SocketVerifier verifier)
{
    m_sockets[prefix] = {std::move(handler), std::move(verifier)};
}

// There is one fault per path: a new one replaces the old along with what was left of its count.
// The path has to match exactly, not as a prefix.
void BackendServer::setFault(const QString &path, const Fault &fault)
{
    m_faults.insert(path, fault);
}

void BackendServer::clearFaults()
{
    m_faults.clear();
}

// The state and the remembered file name change only after the whole file has parsed as an object,
// so a failed load leaves both as they were.
bool BackendServer::loadSeed(const QString &fileName)
{
    // A seed is a few hundred kilobytes; anything far larger is not one.
    constexpr qint64 kMaxSeedBytes = 64 * 1024 * 1024;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSeedBytes)
        return false;
    QJsonParseError error;
    // The read has its own limit, since the size reported for a pipe or a growing file does not
    // bound what can be read.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxSeedBytes), &error);
    if (!doc.isObject())
        return false;
    m_seedFile = fileName;
    m_state = doc.object();
    return true;
}

// Goes back to the seed file, read anew, and not to a state loaded from a store. If the file can
// no longer be read, the state stays empty. The hooks come last so that they see the new state.
// Routes and open connections remain.
void BackendServer::resetState()
{
    m_faults.clear();
    m_requestLog = {};
    m_state = {};
    if (!m_seedFile.isEmpty())
        loadSeed(m_seedFile);
    for (const auto &hook : m_resetHooks)
        hook();
}

// Each user has one token, so a new session ends the user's earlier one. The token is a UUID
// without dashes, 32 hexadecimal digits, and lives in the state, which means a store keeps
// sessions over a restart.
QString BackendServer::createSession(const QString &userId)
{
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
    // This is a copy of the nested object; changes to it count only once it is inserted back.
    QJsonObject sessions = m_state.value(QStringLiteral("sessions")).toObject();
    sessions.insert(userId, token);
    m_state.insert(QStringLiteral("sessions"), sessions);
    return token;
}

bool BackendServer::isValidSession(const QString &userId, const QString &uuid) const
{
    // For an unknown user the lookup below gives an empty string, which an empty uuid would match
    // without this check.
    if (userId.isEmpty() || uuid.isEmpty())
        return false;
    return m_state.value(QStringLiteral("sessions")).toObject().value(userId).toString() == uuid;
}

void BackendServer::endSession(const QString &userId)
{
    QJsonObject sessions = m_state.value(QStringLiteral("sessions")).toObject();
    sessions.remove(userId);
    m_state.insert(QStringLiteral("sessions"), sessions);
}

// Builds the response by hand instead of through Qt's responder, because a fault may need a
// declared length that differs from the body's.
void BackendServer::writeReply(QTcpSocket *socket, const Reply &reply,
                               std::optional<qint64> declaredLength)
{
    // A delayed reply may find its client gone, with a null or closing socket; it is then dropped
    // silently.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    const qint64 length = declaredLength.value_or(reply.body.size());
    // Without a declared length the peer can tell the end of the body only by the connection
    // closing. disconnectFromHost() sends the pending bytes first, where abort() would discard
    // them.
    if (length < 0) {
        head += "Connection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
        return;
    }
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + reply.body);
}

// Returns true for every request, as dispatch() deals with unknown paths itself, and a delayed
// answer counts as taken too.
bool BackendServer::handleRequest(const QHttpServerRequest &qrequest, QTcpSocket *socket)
{
    Request request;
    request.method = methodName(qrequest.method());
    request.path = qrequest.url().path();
    request.query = QUrlQuery(qrequest.url());
    for (const auto &[name, value] : qrequest.headers())
        request.headers.insert(name.toLower(), value);
    request.body = qrequest.body();
    dispatch(request, socket);
    return true;
}

void BackendServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeReply(socket, Reply::notFound());
}

// The order is fixed: log, fault, stream, handler, save, then the write. requestHandled is emitted
// for ordinary replies, including delayed ones and those cut off by dropAfter, but not for a plain
// drop or a stream.
void BackendServer::dispatch(const Request &request, QTcpSocket *socket)
{
    // Control requests stay out of the log, so a test that reads it does not change it.
    if (!request.path.startsWith(QLatin1String("/__control/"))) {
        m_requestLog.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                                        {QStringLiteral("path"), request.path},
                                        {QStringLiteral("query"), request.query.toString()},
                                        {QStringLiteral("contentType"),
                                         QString::fromLatin1(request.header("content-type"))},
                                        {QStringLiteral("body"), logBody(request)}});
    }

    // An injected fault applies before the path's own handler.
    std::optional<Fault> fault;
    if (auto it = m_faults.find(request.path); it != m_faults.end()) {
        // Copied before the count goes down, because the last use erases the entry. With times 2,
        // the first request leaves 1, the second removes the fault but still gets it, and the
        // third sees none.
        fault = *it;
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(it);
    }
    // The request is in the log, but no handler has run and the state is untouched.
    if (fault && fault->drop) {
        socket->abort();
        return;
    }

    // From here on the stream handler has the socket, and nothing more is written or saved for
    // this request. A path with a fault skips its stream and is answered as an ordinary request,
    // since a fault can only alter a complete Reply.
    if (auto it = longestPrefix(m_stream, request.path); it != m_stream.end() && !fault) {
        it->second(request, socket);
        return;
    }

    // A reply put in place of the path's own is all the peer learns of its request: the path's handler
    // does not run, so the state changes nothing the peer was not told of (a sign-in reply that names a
    // session must not be undone by the session the real sign-in would have opened).
    const bool replaced = fault && (fault->badJson || !fault->body.isEmpty() || fault->bodyBytes > 0);
    Reply reply = replaced ? Reply::ok() : answer(request);
    // Stored before the peer hears of it: a killed back-end never forgets what it answered.
    saveState();
    const QString path = request.path;
    // The handler has run and its changes are saved, yet the client gets no answer: the case of a
    // request that took effect without the client knowing.
    if (fault && fault->dropAfter) {
        socket->abort();
        Q_EMIT requestHandled(path);
        return;
    }
    if (fault) {
        if (fault->status)
            reply.status = fault->status;
        // When several replacements are set, the later ones win: bodyBytes over body, and body
        // over badJson.
        if (fault->badJson)
            reply.body = "<html><body>this is not json";
        if (!fault->body.isEmpty())
            reply.body = fault->body;
        // For 10 bytes this is 2 for "[0", 7 blanks and 1 for "]". Sizes of 1 and 2 still give the
        // 3 bytes of "[0]".
        if (fault->bodyBytes > 0) // "[0", blanks, "]": JSON however long
            reply.body = "[0" + QByteArray(qMax<qint64>(0, fault->bodyBytes - 3), ' ') + ']';
        if (!fault->contentType.isEmpty())
            reply.contentType = fault->contentType;
    }
    const std::optional<qint64> declaredLength = fault ? fault->declaredLength : std::nullopt;
    if (fault && fault->delayMs > 0) {
        // The client may leave during the delay; the guarded pointer is then null and writeReply()
        // returns. The timer is bound to the server and dies with it.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(fault->delayMs, this, [this, guard, reply, path, declaredLength] {
            writeReply(guard, reply, declaredLength);
            Q_EMIT requestHandled(path);
        });
        return;
    }
    writeReply(socket, reply, declaredLength);
    Q_EMIT requestHandled(path);
}

// An exact route beats any prefix, however long.
Reply BackendServer::answer(const Request &request)
{
    if (auto it = m_exact.find(request.path); it != m_exact.end())
        return it->second(request);
    if (auto it = longestPrefix(m_prefix, request.path); it != m_prefix.end())
        return it->second(request);
    return Reply::notFound();
}

// Waits for the complete request head and decides on it once. The socket's parent doubles as the
// mark of an open decision: it is this server until the upgrade is accepted, and the timer below
// goes by it.
void BackendServer::verifyUpgrade(QTcpSocket *socket)
{
    socket->setParent(this);
    auto check = [this, socket] {
        // Only peeked at, so the bytes remain in the socket for the handshake that follows.
        const QByteArray head = socket->peek(16 * 1024);
        const qsizetype end = head.indexOf("\r\n\r\n");
        // The rest of the head may still be on its way, so the next readyRead tries again. A head
        // that fills 16384 bytes without ending is cut off.
        if (end < 0) {
            if (head.size() >= 16 * 1024)
                socket->abort();
            return;
        }
        // Stops further checks: data that arrives after the decision is not another upgrade
        // request.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        const Request request = parseRequestHead(head.left(end));
        auto route = longestPrefix(m_sockets, request.path);
        // No matching route refuses with 404 and calls no verifier; otherwise 0 accepts unless the
        // verifier returns another status.
        SocketRefusal refusal(route == m_sockets.end() ? 404 : 0);
        if (!refusal.status && route->second.verifier)
            refusal = route->second.verifier(request);
        if (refusal.status) {
            // A reason phrase is one line of text.
            QByteArray reason = refusal.reason.isEmpty() ? reasonPhrase(refusal.status) : refusal.reason;
            reason.replace('\r', ' ').replace('\n', ' ');
            socket->write("HTTP/1.1 " + QByteArray::number(refusal.status) + ' ' + reason +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            return;
        }
        // Has to come before the handover: a socket without a parent is one the timer leaves
        // alone.
        socket->setParent(nullptr);
        m_wsServer->handleConnection(socket);
    };
    connect(socket, &QTcpSocket::readyRead, this, check);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The timer is bound to the socket, so it does not fire for one already deleted.
    QTimer::singleShot(5000, socket, [socket] {
        // A client that never finishes its upgrade request is dropped.
        if (socket->parent())
            socket->abort();
    });
    // The head may have arrived before readyRead was connected, and a client waiting for its
    // answer sends nothing more that would raise the signal.
    if (socket->bytesAvailable())
        check();
}

// Runs after the handshake, for sockets that verifyUpgrade() let through. The route is looked up
// again because nothing carries the earlier result over.
void BackendServer::acceptWebSocketConnection()
{
    while (QWebSocket *ws = m_wsServer->nextPendingConnection()) {
        ws->setParent(this);
        // Only the method, path and query are filled in; headers and body are empty here, unlike
        // in the request the verifier saw.
        Request request;
        request.method = "GET";
        request.path = ws->requestUrl().path();
        request.query = QUrlQuery(ws->requestUrl());
        auto route = longestPrefix(m_sockets, request.path);
        if (route == m_sockets.end()) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated);
            ws->deleteLater();
            continue;
        }
        route->second.handler(ws, request);
    }
}

Reply BackendServer::servePicture(const Request &request) const
{
    const QString name = request.path.mid(imagePrefix().size());
    // Only plain relative names under the picture folders; no way out of them.
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.startsWith(QLatin1Char('/')))
        return Reply::notFound();
    // The seed's pictures come first and hide resources of the same name. For "cat.png" the order
    // is cat.png and cat.svg among the seed's, then the same two among the resources.
    const QStringList roots{QStringLiteral(CLAWPLAY_BACKEND_SEED_DIR "/images/"),
                            QStringLiteral(CLAWPLAY_RESOURCES_DIR "/images/")};
    // A picture named "x.png" may be kept as its drawing, "x.svg".
    QStringList names{name};
    if (name.endsWith(QLatin1String(".png")))
        names.append(name.chopped(4) + QStringLiteral(".svg"));
    for (const QString &root : roots) {
        for (const QString &candidate : names) {
            QFile file(root + candidate);
            if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
                continue;
            // The type follows the file found, not the name asked for, so a drawing served for a
            // ".png" name is still declared as SVG. Suffixes not listed are declared as JPEG.
            const QString suffix = QFileInfo(candidate).suffix().toLower();
            const QByteArray type = suffix == QLatin1String("png")   ? "image/png"
                                    : suffix == QLatin1String("svg") ? "image/svg+xml"
                                    : suffix == QLatin1String("gif") ? "image/gif"
                                                                     : "image/jpeg";
            return Reply::text(file.readAll(), 200, type);
        }
    }
    return Reply::notFound();
}

void BackendServer::installCoreRoutes()
{
    // The gateway: no envelope; it points every base at this server.
    route(QStringLiteral("/gateway/rest/notice"), [this](const Request &) {
        // A state without this key reports 0; any other value is passed on as it is.
        const QJsonValue maintaining = m_state.value(QStringLiteral("maintaining"));
        // Built anew for each request, because the routes are installed in the constructor, before
        // start() knows the ports.
        return Reply::json(QJsonObject{
            {QStringLiteral("maintaining"), maintaining.isUndefined() ? QJsonValue(0) : maintaining},
            {QStringLiteral("serverPath"), apiBase()},
            {QStringLiteral("websocketPath"), socketPath()},
            {QStringLiteral("imagePath"), imageBase()},
            {QStringLiteral("payServerPath"), payServerBase()},
        });
    });
    routePrefix(imagePrefix(), [this](const Request &request) { return servePicture(request); });

    // Test controls.
    route(QStringLiteral("/__control/fault"), [this](const Request &request) {
        // One object carries both the path and the fault's own fields.
        const QJsonObject body = request.json();
        const QString path = body.value(QStringLiteral("path")).toString();
        if (path.isEmpty())
            return Reply::text("path missing", 400);
        setFault(path, Fault::fromJson(body));
        return Reply::ok();
    });
    route(QStringLiteral("/__control/clear-faults"), [this](const Request &) {
        clearFaults();
        return Reply::ok();
    });
    route(QStringLiteral("/__control/state"), [this](const Request &request) {
        // The merge goes one level deep: posting {"a": {"x": 1}} over {"a": {"y": 2}} leaves {"x":
        // 1} under "a". Keys that are not posted stay, and other methods only read.
        if (request.method == "POST") {
            const QJsonObject patch = request.json();
            for (auto it = patch.begin(); it != patch.end(); ++it)
                m_state.insert(it.key(), it.value());
        }
        return Reply::json(m_state);
    });
    route(QStringLiteral("/__control/reset"), [this](const Request &) {
        resetState();
        return Reply::ok();
    });
    route(QStringLiteral("/__control/requests"), [this](const Request &request) {
        if (request.method == "DELETE" || request.query.queryItemValue(QStringLiteral("clear")) == "1") {
            // The copy is taken before the clearing, so one request both reads the log and empties
            // it.
            const QJsonArray log = m_requestLog;
            clearRequestLog();
            return Reply::json(log);
        }
        return Reply::json(m_requestLog);
    });
    route(QStringLiteral("/__control/session"), [this](const Request &request) {
        // Opens a session for a user id without a sign-in, for tests of signed-in paths.
        const QString userId = request.json().value(QStringLiteral("userId")).toString();
        if (userId.isEmpty())
            return Reply::text("userId missing", 400);
        // Like a real session this replaces the user's earlier one, whose token is then no longer
        // valid.
        return Reply::json(QJsonObject{{QStringLiteral("userId"), userId},
                                       {QStringLiteral("uuid"), createSession(userId)}});
    });
}

} // namespace backend
