#include "RoomSocketServer.h"

#include "BackendServer.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace backend {

namespace {

const QString kGroups = QStringLiteral("roomGroups");
const QString kMachines = QStringLiteral("rooms");
const QString kControl = QStringLiteral("/__control/roomsocket/");
const QString kChatRefused = QStringLiteral("01-170-001");
constexpr int kChatMaxLength = 25;

QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// "/ws/<userId>/<roomId>/<uuid>/" -> the three segments; empty when the path has another shape.
QStringList addressParts(const QString &path)
{
    if (!path.startsWith(BackendServer::socketPrefix()))
        return {};
    QString rest = path.mid(BackendServer::socketPrefix().size());
    if (!rest.endsWith(QLatin1Char('/')))
        return {};
    rest.chop(1);
    const QStringList parts = rest.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    return parts;
}

} // namespace

RoomSocketServer::RoomSocketServer(BackendServer &server) : QObject(&server), m_server(server)
{
    setObjectName(QStringLiteral("RoomSocketServer"));
    m_refuseClock.start();
    m_unaskedPongs = new QTimer(this);
    connect(m_unaskedPongs, &QTimer::timeout, this, &RoomSocketServer::sendUnaskedPongs);
    server.webSocketRoute(
        BackendServer::socketPrefix(),
        [this](QWebSocket *socket, const Request &request) { accept(socket, request); },
        [this](const Request &request) { return verify(request); });
    server.onReset([this] { reset(); });
    installControls();
    reset();
}

RoomSocketServer::~RoomSocketServer() = default;

RoomSocketServer *RoomSocketServer::of(BackendServer &server)
{
    return server.findChild<RoomSocketServer *>(QStringLiteral("RoomSocketServer"),
                                                Qt::FindDirectChildrenOnly);
}

QJsonObject RoomSocketServer::message(const QString &op, const QJsonValue &data)
{
    return {{QStringLiteral("op"), op},
            {QStringLiteral("status"), QStringLiteral("OK")},
            {QStringLiteral("error"), QJsonValue::Null},
            {QStringLiteral("data"), data}};
}

QJsonObject RoomSocketServer::failMessage(const QString &op, const QJsonValue &error)
{
    return {{QStringLiteral("op"), op},
            {QStringLiteral("status"), QStringLiteral("FAIL")},
            {QStringLiteral("error"), error},
            {QStringLiteral("data"), QJsonValue::Null}};
}

QJsonArray RoomSocketServer::errorArray(const QString &message, const QString &code)
{
    return {QJsonObject{{QStringLiteral("errorMessage"), message}, {QStringLiteral("errorCode"), code}}};
}

SocketRefusal RoomSocketServer::verify(const Request &request)
{
    // The TCP links of upgrades being checked are still the back-end's children here; the unasked-pong
    // control writes onto them later (by the client's port).
    m_links.removeIf([](const auto &entry) { return entry.value().isNull(); });
    for (QTcpSocket *link : m_server.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly))
        m_links.insert(link->peerPort(), link);
    const QStringList parts = addressParts(request.path);
    int refusal = 0;
    if (parts.isEmpty())
        refusal = 404;
    else if (!m_server.isValidSession(parts.at(0), parts.at(2)))
        refusal = 403;
    else if (m_refuseClock.elapsed() < m_refuseForMs)
        refusal = 503;
    m_attempts.append(QJsonObject{{QStringLiteral("path"), request.path},
                                  {QStringLiteral("status"), refusal ? refusal : 101}});
    if (refusal == 503 && m_refusalNamesAddress)
        return {refusal, "Service Unavailable for ws://" + request.header("host") + request.path.toUtf8()};
    return refusal;
}

void RoomSocketServer::accept(QWebSocket *socket, const Request &request)
{
    const QStringList parts = addressParts(request.path);
    if (parts.isEmpty()) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return;
    }
    const int id = m_nextId++;
    socket->setParent(this);
    Connection &connection = m_connections[id];
    connection.socket = socket;
    connection.userId = parts.at(0);
    connection.roomId = parts.at(1);
    connection.uuid = parts.at(2);
    connection.path = request.path;
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, id](const QString &text) { onText(id, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray &data) { onBinary(id, data); });
    connect(socket, &QWebSocket::disconnected, this, [this, id] {
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        if (it->second.socket)
            it->second.socket->deleteLater();
        const QString userId = it->second.userId;
        const QString roomId = it->second.roomId;
        m_connections.erase(it);
        Q_EMIT userMoved(userId, roomId, QString());
    });
    if (!m_answerPings)
        setPaused(connection, true);
    Q_EMIT userMoved(connection.userId, QString(), connection.roomId);
    if (m_refuseClock.elapsed() < m_closeOnOpenForMs)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("closing at once"));
    else if (m_refuseClock.elapsed() < m_oversizedOnOpenForMs && m_oversizedAfterMs == 0)
        announceOversizedFrame(connection);
    else if (m_refuseClock.elapsed() < m_oversizedOnOpenForMs)
        QTimer::singleShot(m_oversizedAfterMs, this, [this, id] {
            const auto it = m_connections.find(id);
            if (it != m_connections.end() && it->second.socket)
                announceOversizedFrame(it->second);
        });
}

void RoomSocketServer::announceOversizedFrame(const Connection &connection)
{
    // Only the header of a final, unmasked text frame with a 64-bit length: a client with a size limit
    // refuses it there, before any of it would have to be sent. Written straight onto the TCP link, as
    // QWebSocket would send the whole frame.
    const QPointer<QTcpSocket> link = m_links.value(connection.socket->peerPort());
    if (!link || link->localPort() != connection.socket->localPort())
        return;
    QByteArray header("\x81\x7f", 2);
    for (int shift = 56; shift >= 0; shift -= 8)
        header.append(char((m_oversizedOnOpenBytes >> shift) & 0xff));
    link->write(header);
}

void RoomSocketServer::sendUnaskedPongs()
{
    // QWebSocket only ever answers pings, so the frame goes straight onto the connection's TCP socket
    // (the WebSocket server keeps those): an unmasked pong with no payload, between two whole frames.
    for (const auto &[id, connection] : m_connections) {
        if (!connection.socket)
            continue;
        const QPointer<QTcpSocket> link = m_links.value(connection.socket->peerPort());
        if (link && link->localPort() == connection.socket->localPort())
            link->write(QByteArray("\x8a\x00", 2));
    }
}

void RoomSocketServer::setPaused(Connection &connection, bool paused)
{
    // QWebSocket answers pings itself while it parses frames; silencing its frame parser makes the
    // connection half-open as seen from the client: no pongs, no messages, but the TCP link stays up.
    // Frames that arrive meanwhile are lost, also after reading resumes.
    if (!connection.socket)
        return;
    for (QObject *child : connection.socket->children()) {
        if (qstrcmp(child->metaObject()->className(), "QWebSocketDataProcessor") == 0)
            child->blockSignals(paused);
    }
    connection.paused = paused;
}

void RoomSocketServer::record(const Connection &connection, const QJsonValue &received, const QString &op,
                              bool accepted, const QString &refusal)
{
    QJsonObject entry{{QStringLiteral("userId"), connection.userId},
                      {QStringLiteral("roomId"), connection.roomId},
                      {QStringLiteral("op"), op},
                      {QStringLiteral("accepted"), accepted},
                      {QStringLiteral("message"), received}};
    if (!refusal.isEmpty())
        entry.insert(QStringLiteral("refusal"), refusal);
    m_received.append(entry);
}

const QStringList &RoomSocketServer::controlCodes()
{
    // Press and release of the four directions, and the claw (which has no release).
    static const QStringList codes{
        QStringLiteral("UP_KEYDOWN"),    QStringLiteral("UP_KEYUP"),     QStringLiteral("DOWN_KEYDOWN"),
        QStringLiteral("DOWN_KEYUP"),    QStringLiteral("LEFT_KEYDOWN"), QStringLiteral("LEFT_KEYUP"),
        QStringLiteral("RIGHT_KEYDOWN"), QStringLiteral("RIGHT_KEYUP"),  QStringLiteral("CLAW_KEYDOWN")};
    return codes;
}

QString RoomSocketServer::operationRefusal(const Connection &connection, const QJsonObject &msg) const
{
    // The room is the one this connection announced, whatever the message claims.
    const auto holder = m_holders.constFind(connection.roomId);
    if (holder == m_holders.cend() || holder->userId != connection.userId)
        return QStringLiteral("not the holder");
    const QString gameId = text(msg.value(QStringLiteral("gameId")));
    if (holder->gameId.isEmpty() || gameId != holder->gameId)
        return QStringLiteral("not the current game");
    const QJsonValue code = msg.value(QStringLiteral("controlMsg"));
    if (!code.isString() || !controlCodes().contains(code.toString()))
        return QStringLiteral("unknown control code");
    return {};
}

void RoomSocketServer::onBinary(int id, const QByteArray &data)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    record(it->second, QString::fromLatin1(data.toBase64()), QStringLiteral("<binary>"), false);
}

void RoomSocketServer::onText(int id, const QString &frame)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection &connection = it->second;
    const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8());
    if (!doc.isObject()) {
        record(connection, frame, QString(), false);
        return;
    }
    const QJsonObject msg = doc.object();
    const QString op = msg.value(QStringLiteral("op")).toString();
    // The connection was checked at the handshake; a message must still speak for that same session.
    const bool sameSession = text(msg.value(QStringLiteral("userId"))) == connection.userId &&
                             msg.value(QStringLiteral("uuid")).toString() == connection.uuid;
    if (!sameSession) {
        record(connection, msg, op, false);
        return;
    }
    if (op == QLatin1String("NONE")) {
        // The page announcement is what moves a connection from room to room; every other message is
        // taken as coming from the room its connection is in.
        const QString from = connection.roomId;
        if (msg.contains(QStringLiteral("roomId")))
            connection.roomId = text(msg.value(QStringLiteral("roomId")));
        record(connection, msg, op, true);
        const Connection announced = connection; // the table may change under the handlers below
        if (from != announced.roomId)
            Q_EMIT userMoved(announced.userId, from, announced.roomId);
        announcePage(announced);
        return;
    }
    const QString roomId = connection.roomId;
    if (op == QLatin1String("CHAT")) {
        relayChat(connection, msg);
    } else if (op == QLatin1String("WAWAJI_OPERATION")) {
        const QString refusal = operationRefusal(connection, msg);
        record(connection, msg, op, refusal.isEmpty(), refusal);
        if (refusal.isEmpty()) {
            Q_EMIT operationReceived(connection.userId, roomId, text(msg.value(QStringLiteral("gameId"))),
                                     msg.value(QStringLiteral("controlMsg")).toString());
        }
    } else {
        record(connection, msg, op, false);
    }
}

QString RoomSocketServer::chatRefusal(const QJsonValue &content)
{
    // The client's chat bar limits: not blank and at most 25 UTF-16 units. Its third limit, ten emoticon
    // tokens, needs at least 33 units (a token is a name between two colons), so the length covers it.
    const QString line = content.toString();
    if (!content.isString() || line.trimmed().isEmpty())
        return QStringLiteral("发送内容不能为空");
    if (line.size() > kChatMaxLength)
        return QStringLiteral("发送文字不能超过25个！");
    return {};
}

void RoomSocketServer::relayChat(const Connection &connection, const QJsonObject &msg)
{
    // A line goes to the room its connection is in, whatever room the message names; the lobby and a
    // connection that has not announced a room have nobody to talk to.
    const QString roomId = connection.roomId;
    const QJsonValue content = msg.value(QStringLiteral("content"));
    QString refusal = chatRefusal(content);
    if (refusal.isEmpty() && (roomId.isEmpty() || roomId == lobbyRoomId()))
        refusal = QStringLiteral("请先进入房间");
    record(connection, msg, QStringLiteral("CHAT"), refusal.isEmpty(), refusal);
    if (!refusal.isEmpty()) {
        send(connection, failMessage(QStringLiteral("CHAT"), errorArray(refusal, kChatRefused)));
        return;
    }
    const QString line = content.toString();
    sendToRoom(roomId, message(QStringLiteral("CHAT"),
                               QJsonObject{{QStringLiteral("userId"), connection.userId},
                                           {QStringLiteral("fromNickName"), nickName(connection.userId)},
                                           {QStringLiteral("content"), line},
                                           {QStringLiteral("roomId"), roomId}}));
    Q_EMIT chatRelayed(connection.userId, roomId, line);
}

void RoomSocketServer::announcePage(const Connection &connection)
{
    // The page's current figures, one update per group or machine, as the lists merge them.
    const QString roomId = connection.roomId;
    if (roomId == lobbyRoomId()) {
        for (const QJsonValue &group : m_server.state().value(kGroups).toArray())
            send(connection, message(QStringLiteral("PARENT_LIST_UPDATE"), groupFigures(group.toObject())));
        return;
    }
    if (group(roomId).isEmpty() || !machine(roomId).isEmpty())
        return; // a room (a single-machine group shares its machine's id): the room's own messages follow
    for (const QJsonValue &value : m_server.state().value(kMachines).toArray()) {
        const QJsonObject row = value.toObject();
        if (text(row.value(QStringLiteral("parentRoomId"))) == roomId)
            send(connection, message(QStringLiteral("CHILD_LIST_UPDATE"), row));
    }
}

bool RoomSocketServer::send(const Connection &connection, const QJsonObject &msg)
{
    if (!connection.socket || !connection.socket->isValid())
        return false;
    connection.socket->sendTextMessage(compact(msg));
    return true;
}

int RoomSocketServer::sendWhere(const std::function<bool(const Connection &)> &wanted, const QJsonObject &msg)
{
    // A failed write may report the disconnection at once, which edits the table: pick the sockets first.
    QList<QPointer<QWebSocket>> targets;
    for (const auto &[id, connection] : m_connections) {
        if (wanted(connection))
            targets.append(connection.socket);
    }
    const QString frame = compact(msg);
    int sent = 0;
    for (const QPointer<QWebSocket> &socket : targets) {
        if (socket && socket->isValid()) {
            socket->sendTextMessage(frame);
            ++sent;
        }
    }
    return sent;
}

int RoomSocketServer::sendToUser(const QString &userId, const QJsonObject &msg)
{
    return sendWhere([&userId](const Connection &connection) { return connection.userId == userId; }, msg);
}

int RoomSocketServer::sendToRoom(const QString &roomId, const QJsonObject &msg)
{
    return sendWhere([&roomId](const Connection &connection) { return connection.roomId == roomId; }, msg);
}

int RoomSocketServer::sendToAll(const QJsonObject &msg)
{
    return sendWhere([](const Connection &) { return true; }, msg);
}

int RoomSocketServer::sendToUserInRoom(const QString &userId, const QString &roomId, const QJsonObject &msg)
{
    return sendWhere(
        [&](const Connection &connection) {
            return connection.userId == userId && connection.roomId == roomId;
        },
        msg);
}

void RoomSocketServer::setMachineHolder(const QString &roomId, const QString &userId, const QString &gameId)
{
    if (userId.isEmpty())
        m_holders.remove(roomId);
    else
        m_holders.insert(roomId, Holder{userId, gameId});
    if (!machine(roomId).isEmpty()) {
        QJsonArray machines = m_server.state().value(kMachines).toArray();
        for (qsizetype i = 0; i < machines.size(); ++i) {
            QJsonObject row = machines.at(i).toObject();
            if (text(row.value(QStringLiteral("roomId"))) != roomId)
                continue;
            row.insert(QStringLiteral("inUsingUserId"), userId.isEmpty() ? QJsonValue() : QJsonValue(userId));
            machines.replace(i, row);
        }
        m_server.state().insert(kMachines, machines);
    }
    Q_EMIT machineChanged(roomId);
}

QString RoomSocketServer::machineHolder(const QString &roomId) const
{
    return m_holders.value(roomId).userId;
}

QString RoomSocketServer::machineGameId(const QString &roomId) const
{
    return m_holders.value(roomId).gameId;
}

QJsonObject RoomSocketServer::machine(const QString &roomId) const
{
    for (const QJsonValue &value : m_server.state().value(kMachines).toArray()) {
        if (text(value.toObject().value(QStringLiteral("roomId"))) == roomId)
            return value.toObject();
    }
    return {};
}

QJsonObject RoomSocketServer::group(const QString &groupId) const
{
    for (const QJsonValue &value : m_server.state().value(kGroups).toArray()) {
        if (text(value.toObject().value(QStringLiteral("roomId"))) == groupId)
            return value.toObject();
    }
    return {};
}

QJsonObject RoomSocketServer::groupFigures(const QJsonObject &groupRow) const
{
    // A group's status record from its machines: 1 some machine free, 2 all taken, else the first
    // machine's own state (3 maintenance, 5 restocking).
    const QString groupId = text(groupRow.value(QStringLiteral("roomId")));
    int free = 0, inUse = 0, queuing = 0, children = 0, firstStatus = 0;
    QJsonObject single;
    for (const QJsonValue &value : m_server.state().value(kMachines).toArray()) {
        const QJsonObject row = value.toObject();
        if (text(row.value(QStringLiteral("parentRoomId"))) != groupId)
            continue;
        const int status = row.value(QStringLiteral("userRoomStatus")).toInt();
        if (!children++)
            firstStatus = status;
        free += status == 1;
        inUse += status == 2;
        queuing += row.value(QStringLiteral("queuingNumber")).toInt();
        single = row;
    }
    const int status = free ? 1 : inUse ? 2 : firstStatus;
    const QJsonObject record{{QStringLiteral("status"), status},
                             {QStringLiteral("freeRoomNumber"), free},
                             {QStringLiteral("inUsingRoomNumber"), inUse},
                             {QStringLiteral("queuingNumber"), queuing},
                             {QStringLiteral("myQueuingNumber"), QStringLiteral("0")},
                             {QStringLiteral("myQueuingRoomIndex"), 0}};
    QJsonObject out = groupRow;
    out.insert(QStringLiteral("childNum"), children);
    if (children == 1) {
        out.insert(QStringLiteral("pRoomStat"), QJsonValue::Null);
        out.insert(QStringLiteral("sRoomStat"), record);
    } else {
        out.insert(QStringLiteral("pRoomStat"), record);
        out.insert(QStringLiteral("sRoomStat"), record);
    }
    return out;
}

bool RoomSocketServer::updateMachine(const QString &roomId, const QJsonObject &changes)
{
    QJsonArray machines = m_server.state().value(kMachines).toArray();
    QJsonObject updated;
    for (qsizetype i = 0; i < machines.size(); ++i) {
        QJsonObject row = machines.at(i).toObject();
        if (text(row.value(QStringLiteral("roomId"))) != roomId)
            continue;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            row.insert(it.key(), it.value());
        machines.replace(i, row);
        updated = row;
        break;
    }
    if (updated.isEmpty())
        return false;
    m_server.state().insert(kMachines, machines);
    if (changes.contains(QStringLiteral("inUsingUserId"))) {
        // Another player on the machine plays no game the server knows of yet.
        const QString holder = text(changes.value(QStringLiteral("inUsingUserId")));
        if (holder.isEmpty())
            m_holders.remove(roomId);
        else if (holder != machineHolder(roomId))
            m_holders.insert(roomId, Holder{holder, {}});
    }
    const QString groupId = text(updated.value(QStringLiteral("parentRoomId")));
    sendToRoom(groupId, message(QStringLiteral("CHILD_LIST_UPDATE"), updated));
    const QJsonObject groupRow = group(groupId);
    if (!groupRow.isEmpty())
        sendToRoom(lobbyRoomId(), message(QStringLiteral("PARENT_LIST_UPDATE"), groupFigures(groupRow)));
    Q_EMIT machineChanged(roomId);
    return true;
}

QJsonArray RoomSocketServer::openConnections() const
{
    QJsonArray out;
    for (const auto &[id, connection] : m_connections) {
        out.append(QJsonObject{{QStringLiteral("id"), id},
                               {QStringLiteral("userId"), connection.userId},
                               {QStringLiteral("roomId"), connection.roomId},
                               {QStringLiteral("path"), connection.path},
                               {QStringLiteral("paused"), connection.paused}});
    }
    return out;
}

int RoomSocketServer::connectionsOf(const QString &userId, const QString &roomId) const
{
    int n = 0;
    for (const auto &[id, connection] : m_connections)
        n += connection.userId == userId && connection.roomId == roomId;
    return n;
}

QString RoomSocketServer::nickName(const QString &userId) const
{
    for (const QJsonValue &value : m_server.state().value(QStringLiteral("users")).toArray()) {
        const QJsonObject user = value.toObject();
        if (text(user.value(QStringLiteral("userId"))) == userId)
            return user.value(QStringLiteral("nickName")).toString(userId);
    }
    return userId;
}

void RoomSocketServer::reset()
{
    // Machines in use in the seed are held by their players.
    m_holders.clear();
    for (const QJsonValue &value : m_server.state().value(kMachines).toArray()) {
        const QString holder = text(value.toObject().value(QStringLiteral("inUsingUserId")));
        if (!holder.isEmpty())
            m_holders.insert(text(value.toObject().value(QStringLiteral("roomId"))), Holder{holder, {}});
    }
    m_refuseForMs = 0;
    m_refusalNamesAddress = false;
    m_closeOnOpenForMs = 0;
    m_oversizedOnOpenForMs = 0;
    m_oversizedAfterMs = 0;
    m_unaskedPongs->stop();
    m_received = {};
    m_attempts = {};
    if (!m_answerPings) {
        m_answerPings = true;
        for (auto &[id, connection] : m_connections)
            setPaused(connection, false);
    }
}

void RoomSocketServer::installControls()
{
    // Which connections a control means: {"userId"} and/or {"roomId"}; neither means all of them.
    auto matches = [](const QJsonObject &body, const Connection &connection) {
        if (body.contains(QStringLiteral("userId")) &&
            text(body.value(QStringLiteral("userId"))) != connection.userId)
            return false;
        if (body.contains(QStringLiteral("roomId")) &&
            text(body.value(QStringLiteral("roomId"))) != connection.roomId)
            return false;
        return true;
    };

    // Sends one frame: "message" (a whole object), or "op" with "data" / "error" (an error array or 777:
    // a "FAIL" message), or "raw" text as it is, or "binary" (base64). "messages" (an array of whole
    // objects) sends those frames back to back, so the client reads them together.
    m_server.route(kControl + QStringLiteral("send"), [this, matches](const Request &request) {
        const QJsonObject body = request.json();
        QJsonObject msg = body.value(QStringLiteral("message")).toObject();
        if (msg.isEmpty() && body.contains(QStringLiteral("op"))) {
            const QString op = body.value(QStringLiteral("op")).toString();
            msg = body.contains(QStringLiteral("error"))
                      ? failMessage(op, body.value(QStringLiteral("error")))
                      : message(op, body.value(QStringLiteral("data")));
        }
        const bool raw = body.contains(QStringLiteral("raw"));
        const bool binary = body.contains(QStringLiteral("binary"));
        const QJsonArray batch = body.value(QStringLiteral("messages")).toArray();
        if (msg.isEmpty() && !raw && !binary && batch.isEmpty())
            return Reply::text("message, messages, op, raw or binary missing", 400);
        QList<QPointer<QWebSocket>> targets;
        for (const auto &[id, connection] : m_connections) {
            if (matches(body, connection) && connection.socket && connection.socket->isValid())
                targets.append(connection.socket);
        }
        // "repeat": n sends n frames at once; a message's "data" object then carries "seq" 0 .. n-1.
        const int repeat = qMax(1, body.value(QStringLiteral("repeat")).toInt(1));
        QStringList frames;
        for (const QJsonValue &each : batch)
            frames.append(compact(each.toObject()));
        for (int seq = 0; seq < repeat && (raw || !msg.isEmpty()); ++seq) {
            if (raw) {
                frames.append(body.value(QStringLiteral("raw")).toString());
            } else if (!binary) {
                QJsonObject numbered = msg;
                if (repeat > 1 && numbered.value(QStringLiteral("data")).isObject()) {
                    QJsonObject data = numbered.value(QStringLiteral("data")).toObject();
                    data.insert(QStringLiteral("seq"), seq);
                    numbered.insert(QStringLiteral("data"), data);
                }
                frames.append(compact(numbered));
            }
        }
        const QByteArray bytes =
            QByteArray::fromBase64(body.value(QStringLiteral("binary")).toString().toLatin1());
        int sent = 0;
        for (const QPointer<QWebSocket> &socket : targets) {
            if (!socket)
                continue;
            if (binary) {
                for (int seq = 0; seq < repeat; ++seq)
                    socket->sendBinaryMessage(bytes);
            }
            for (const QString &frame : std::as_const(frames))
                socket->sendTextMessage(frame);
            ++sent;
        }
        return Reply::ok(QJsonObject{{QStringLiteral("sent"), sent}});
    });

    // Drops connections: "close" sends a close frame, otherwise the TCP link is cut without one.
    m_server.route(kControl + QStringLiteral("drop"), [this, matches](const Request &request) {
        const QJsonObject body = request.json();
        const bool close = body.value(QStringLiteral("close")).toBool();
        // Closing may report the disconnection at once, which edits the table: pick the sockets first.
        QList<QPointer<QWebSocket>> targets;
        for (const auto &[id, connection] : m_connections) {
            if (matches(body, connection) && connection.socket)
                targets.append(connection.socket);
        }
        int dropped = 0;
        for (const QPointer<QWebSocket> &socket : targets) {
            if (!socket)
                continue;
            if (close)
                socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("dropped"));
            else
                socket->abort();
            ++dropped;
        }
        return Reply::ok(QJsonObject{{QStringLiteral("dropped"), dropped}});
    });

    // Refuses new connections (503 before the handshake) for "ms" milliseconds; 0 lifts it. With
    // "namesAddress" the reason phrase repeats the address asked for, session token and all.
    m_server.route(kControl + QStringLiteral("refuse"), [this](const Request &request) {
        m_refuseForMs = m_refuseClock.elapsed() + request.json().value(QStringLiteral("ms")).toInteger();
        m_refusalNamesAddress = request.json().value(QStringLiteral("namesAddress")).toBool();
        return Reply::ok();
    });

    // Closes new connections as soon as they open (after the handshake) for "ms" milliseconds; 0 lifts it.
    m_server.route(kControl + QStringLiteral("closeOnOpen"), [this](const Request &request) {
        m_closeOnOpenForMs = m_refuseClock.elapsed() + request.json().value(QStringLiteral("ms")).toInteger();
        return Reply::ok();
    });

    // New connections get the header of one text frame of "bytes" bytes (default 64 MB) as soon as they
    // open (or "afterMs" milliseconds later, once the connection has answered its first ping), for "ms"
    // milliseconds; 0 lifts it.
    m_server.route(kControl + QStringLiteral("oversizedOnOpen"), [this](const Request &request) {
        const QJsonObject body = request.json();
        m_oversizedOnOpenForMs = m_refuseClock.elapsed() + body.value(QStringLiteral("ms")).toInteger();
        const qint64 bytes = body.value(QStringLiteral("bytes")).toInteger(64 * 1024 * 1024);
        m_oversizedOnOpenBytes = quint64(std::clamp<qint64>(bytes, 126, qint64(1) << 40));
        m_oversizedAfterMs = std::clamp<qint64>(body.value(QStringLiteral("afterMs")).toInteger(), 0, 60000);
        return Reply::ok();
    });

    // Sends every connection a pong it never asked for each "everyMs" milliseconds; 0 stops.
    m_server.route(kControl + QStringLiteral("pongs"), [this](const Request &request) {
        const qint64 every = request.json().value(QStringLiteral("everyMs")).toInteger();
        if (every > 0)
            m_unaskedPongs->start(int(std::min<qint64>(every, 60000)));
        else
            m_unaskedPongs->stop();
        return Reply::ok();
    });

    // {"answer": false}: open and new connections stop reading, so no pong (and nothing else) comes back.
    m_server.route(kControl + QStringLiteral("pings"), [this](const Request &request) {
        m_answerPings = request.json().value(QStringLiteral("answer")).toBool(true);
        for (auto &[id, connection] : m_connections)
            setPaused(connection, !m_answerPings);
        return Reply::ok();
    });

    // Sets who holds a machine and their game: {"roomId", "userId", "gameId"} ("" frees it).
    m_server.route(kControl + QStringLiteral("holder"), [this](const Request &request) {
        const QJsonObject body = request.json();
        setMachineHolder(text(body.value(QStringLiteral("roomId"))),
                         text(body.value(QStringLiteral("userId"))),
                         text(body.value(QStringLiteral("gameId"))));
        return Reply::ok();
    });

    // Changes a machine and pushes the list updates: {"roomId", "changes": {...}}.
    m_server.route(kControl + QStringLiteral("machine"), [this](const Request &request) {
        const QJsonObject body = request.json();
        if (!updateMachine(text(body.value(QStringLiteral("roomId"))),
                           body.value(QStringLiteral("changes")).toObject()))
            return Reply::fail(QStringLiteral("no such machine"));
        return Reply::ok();
    });

    // What the server saw: received frames, upgrade attempts, open connections; {"clear": true} empties
    // the first two after reading them.
    m_server.route(kControl + QStringLiteral("log"), [this](const Request &request) {
        const QJsonObject out{{QStringLiteral("received"), m_received},
                              {QStringLiteral("attempts"), m_attempts},
                              {QStringLiteral("connections"), openConnections()}};
        if (request.json().value(QStringLiteral("clear")).toBool()) {
            m_received = {};
            m_attempts = {};
        }
        return Reply::ok(out);
    });
}

void registerRoomSocket(BackendServer &server)
{
    new RoomSocketServer(server);
}

} // namespace backend
