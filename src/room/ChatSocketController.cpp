#include "room/ChatSocketController.h"

#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/WebSocketClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/TalkingDataManager.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace clawplay {

namespace {

const QString kNone = QStringLiteral("NONE");
const QString kChat = QStringLiteral("CHAT");
const QString kOperation = QStringLiteral("WAWAJI_OPERATION");
const QString kLobbyRoomId = QStringLiteral("-1");
const QString kHidden = QStringLiteral("<hidden>");

// A configuration number delivered as a number or as its text; anything else is 0.
int configInt(FirstModel *group, QJsonValue (FirstModel::*getter)() const)
{
    if (!group)
        return 0;
    const QJsonValue value = (group->*getter)();
    if (value.isDouble())
        return static_cast<int>(value.toInteger());
    if (value.isString())
        return value.toString().trimmed().toInt();
    return 0;
}

} // namespace

ChatSocketController *ChatSocketController::share()
{
    // Lives as long as the application object; created once, also when first asked from two threads.
    static ChatSocketController *const instance = new ChatSocketController(QCoreApplication::instance());
    return instance;
}

ChatSocketController::ChatSocketController(QObject *parent) : QObject(parent), m_roomId(kLobbyRoomId)
{
    m_heartBeat.setTimerType(Qt::CoarseTimer);
    connect(&m_heartBeat, &QTimer::timeout, this, &ChatSocketController::ping);
    m_pongWatchdog.setSingleShot(true);
    connect(&m_pongWatchdog, &QTimer::timeout, this, &ChatSocketController::onPongOverdue);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &ChatSocketController::openConnection);
    m_stableTimer.setSingleShot(true);
    connect(&m_stableTimer, &QTimer::timeout, this, &ChatSocketController::onStable);
    m_eventSink = [](const QString &event, const QString &label, const QJsonObject &parameters) {
        TalkingDataManager::shareInstance().sendSocketMessage(event, label, parameters);
    };
    // User-operation events carry the socket's state; they may be sent from any thread, so they read a copy.
    TalkingDataManager::shareInstance().setChatSocketStatusSource([this] {
        const int state = m_stateMirror.load();
        return TalkingDataManager::ChatSocketStatus{connectStatusWord(state), state == WebSocketClient::Open};
    });
}

ChatSocketController::~ChatSocketController()
{
    TalkingDataManager::shareInstance().setChatSocketStatusSource({});
    disConnect();
}

QString ChatSocketController::connectStatusWord(int readyState)
{
    switch (readyState) {
    case WebSocketClient::Connecting:
        return QStringLiteral("connecting");
    case WebSocketClient::Open:
        return QStringLiteral("open");
    case WebSocketClient::Closing:
        return QStringLiteral("closing");
    case WebSocketClient::Closed:
        return QStringLiteral("closed");
    default:
        return QStringLiteral("unknown");
    }
}

void ChatSocketController::reloadConfig()
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    m_socketRetryTimes = configInt(other, &FirstModel::socketRetryTimes);
    // Milliseconds in the configuration, whole seconds here (truncated: 999 ms is no pause). A negative
    // pause is none; an hour is the longest taken.
    m_socketRetryInterval =
        std::clamp(configInt(other, &FirstModel::socketRetryInterval) / 1000, 0, MaxConfiguredSeconds);
    m_heartInterval = configInt(other, &FirstModel::socketHeartInterval);
    m_configRead = true;
}

void ChatSocketController::setEventSink(EventSink sink)
{
    m_eventSink = std::move(sink);
}

void ChatSocketController::initSocket()
{
    // Asked for by the program (the lobby loading), not a failure looping: a fresh start with the whole
    // reconnect budget.
    m_reConnectTime = 0;
    openConnection();
}

void ChatSocketController::openConnection()
{
    if (!m_configRead) {
        reloadConfig();
        m_roomId = kLobbyRoomId;
    }
    disConnect();
    // Signed out (or not yet signed in): an address without user id and token would only be refused. A
    // session the server has refused is dead: trying it again would only be refused again.
    const QString session = DataUtil::uuid();
    if (DataUtil::userID().isEmpty() || session.isEmpty() || session == m_refusedSession)
        return;
    auto *socket = new WebSocketClient(this);
    m_webSocket = socket;
    connect(socket, &WebSocketClient::opened, this, &ChatSocketController::onOpened);
    connect(socket, &WebSocketClient::failed, this, &ChatSocketController::onFailed);
    connect(socket, &WebSocketClient::closed, this, &ChatSocketController::onClosed);
    connect(socket, &WebSocketClient::textMessage, this, &ChatSocketController::onText);
    // Binary frames mean nothing on this socket and are ignored.
    connect(socket, &WebSocketClient::pong, this, &ChatSocketController::onPong);
    // A frame or message larger than any this server sends ends the connection before it is read whole.
    socket->setMaxIncomingSize(MaxIncomingBytes, MaxIncomingBytes);
    m_lastAttempt.start();
    socket->open(QUrl(address()), OpenTimeoutMs);
    m_stateMirror = socket->readyState();
}

QString ChatSocketController::address() const
{
    return QStringLiteral("%1%2/%3/%4/")
        .arg(DataUtil::socketPath(), DataUtil::userID(), m_roomId, DataUtil::uuid());
}

void ChatSocketController::disConnect()
{
    // Also cancels a scheduled attempt: after a sign-out nothing may reopen the socket.
    m_reconnectTimer.stop();
    m_stableTimer.stop();
    destoryHeartBeat();
    WebSocketClient *socket = m_webSocket.data();
    m_webSocket = nullptr;
    m_stateMirror = WebSocketClient::Closed;
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    // The program is ending (the controller goes with the application object): there is no event loop
    // left to run a closing handshake or a grace timer.
    if (QCoreApplication::closingDown()) {
        delete socket;
        return;
    }
    // A connection still opening is simply dropped (deleting it aborts it). An open one gets the closing
    // handshake; the object goes once it is closed, or after a grace period.
    if (socket->readyState() != WebSocketClient::Open) {
        socket->deleteLater();
        return;
    }
    socket->close();
    connect(socket, &WebSocketClient::closed, socket, &QObject::deleteLater);
    connect(socket, &WebSocketClient::failed, socket, &QObject::deleteLater);
    QTimer::singleShot(2000, socket, &QObject::deleteLater);
}

void ChatSocketController::reconnect()
{
    scheduleReconnect(MinAttemptGapMs);
}

void ChatSocketController::scheduleReconnect(int minimumGapMs)
{
    disConnect();
    if (m_reConnectTime > m_socketRetryTimes) {
        tellConnectionLost();
        return;
    }
    // disConnect() above cancelled any earlier schedule, so there is only ever one attempt pending.
    int delayMs = m_socketRetryInterval * 1000;
    if (m_lastAttempt.isValid())
        delayMs = std::max<qint64>(delayMs, minimumGapMs - m_lastAttempt.elapsed());
    m_reconnectTimer.start(delayMs);
    ++m_reConnectTime;
}

bool ChatSocketController::forceConnect()
{
    if (m_webSocket && m_webSocket->readyState() == WebSocketClient::Open)
        return false;
    m_reConnectTime = 0;
    // Asked for by the program (network back, a room opening), not a failure looping: no minimum gap.
    scheduleReconnect(0);
    return true;
}

QString ChatSocketController::getConnectStatus() const
{
    // No connection object means nothing is connecting: closed.
    return connectStatusWord(m_webSocket ? m_webSocket->readyState() : WebSocketClient::Closed);
}

void ChatSocketController::setRoomId(const QString &roomId)
{
    m_roomId = roomId;
}

QJsonObject ChatSocketController::baseMessage(const QString &op) const
{
    return {{QStringLiteral("op"), op},
            {QStringLiteral("userId"), DataUtil::userID()},
            {QStringLiteral("uuid"), DataUtil::uuid()},
            {QStringLiteral("roomId"), m_roomId}};
}

void ChatSocketController::sendHeartBeat()
{
    sendJson(baseMessage(kNone));
}

void ChatSocketController::sendChatMsg(const QString &content)
{
    QJsonObject message = baseMessage(kChat);
    message.insert(QStringLiteral("content"), content);
    sendJson(message);
}

void ChatSocketController::sendControlMsg(const QString &controlMsg, qint64 GameId)
{
    QJsonObject message = baseMessage(kOperation);
    message.insert(QStringLiteral("gameId"), QString::number(GameId));
    message.insert(QStringLiteral("controlMsg"), controlMsg);
    sendJson(message);
}

void ChatSocketController::sendJson(const QJsonObject &message)
{
    sendMsg(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Indented)));
}

void ChatSocketController::sendMsg(const QString &message)
{
    QJsonObject parameters{{QStringLiteral("roomId"), m_roomId}};
    if (m_webSocket) {
        const WebSocketClient::Result result = m_webSocket->sendText(message);
        if (result)
            return;
        parameters.insert(QStringLiteral("error"), scrub(result.error()));
    }
    // The message goes to analytics without its session token.
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8());
    if (doc.isObject()) {
        QJsonObject stripped = doc.object();
        stripped.remove(QStringLiteral("uuid"));
        parameters.insert(QStringLiteral("msg"), QString::fromUtf8(QJsonDocument(stripped).toJson()));
    } else {
        parameters.insert(QStringLiteral("msg"), scrub(message));
    }
    report(QStringLiteral("chatSocketSendMsgError"), parameters);
}

void ChatSocketController::setDelegate(ChatSocketProtocol *delegate)
{
    QObject *object = dynamic_cast<QObject *>(delegate);
    Q_ASSERT_X(!delegate || object, "ChatSocketController::setDelegate", "the delegate must be a QObject");
    m_delegateObject = object;
    m_delegate = object ? delegate : nullptr;
}

ChatSocketProtocol *ChatSocketController::delegate() const
{
    return m_delegateObject ? m_delegate : nullptr;
}

int ChatSocketController::heartPeriodSeconds() const
{
    return m_heartInterval > 0 ? std::min(m_heartInterval, MaxConfiguredSeconds) : DefaultHeartInterval;
}

void ChatSocketController::initHeartBeat()
{
    if (!isMainThread()) {
        runOnMain(this, [this] { initHeartBeat(); });
        return;
    }
    destoryHeartBeat();
    const int periodMs = heartPeriodSeconds() * 1000;
    m_heartBeat.start(periodMs);
    m_pongWatchdog.start(2 * periodMs);
}

void ChatSocketController::destoryHeartBeat()
{
    if (!isMainThread()) {
        runOnMain(this, [this] { destoryHeartBeat(); });
        return;
    }
    m_heartBeat.stop();
    m_pongWatchdog.stop();
    m_pingWaiting = false;
}

void ChatSocketController::ping()
{
    if (!m_webSocket)
        return;
    // No payload: a peer may rely on an empty ping.
    const WebSocketClient::Result result = m_webSocket->sendPing();
    if (result) {
        m_pingWaiting = true;
        return;
    }
    report(QStringLiteral("chatSocketSendPingFail"),
           {{QStringLiteral("error"), scrub(result.error())}, {QStringLiteral("roomId"), m_roomId}});
    destoryHeartBeat();
    reconnect();
}

void ChatSocketController::onOpened()
{
    m_stateMirror = WebSocketClient::Open;
    // The budget is restored only once the connection has held (onStable): it has stayed open a while, or
    // the server has answered a ping on it. A first ping goes out at once for that answer; a server that
    // ends the connection as it opens never gives it.
    m_attemptsAtOpen = m_reConnectTime;
    m_stableTimer.start(StableOpenMs);
    initHeartBeat();
    ping();
}

void ChatSocketController::onStable()
{
    if (!m_webSocket || m_webSocket->readyState() != WebSocketClient::Open)
        return;
    m_reConnectTime = 0;
    if (m_lostAlert)
        m_lostAlert->dismiss(); // connected again by other means (a room entry, the lobby)
}

void ChatSocketController::tellConnectionLost()
{
    // Without this the player would sit in a room or a lobby that no longer hears the server, with
    // nothing on screen to say so.
    if (m_lostAlert || !Window::keyWindow())
        return;
    AlertController *alert = AlertController::create(localizedString(QStringLiteral("tip")),
                                                     localizedString(QStringLiteral("networt_fail")));
    alert->addAction(ReconnectTitle, AlertController::ActionRole::Default, [this] { forceConnect(); });
    m_lostAlert = alert;
    alert->show();
}

void ChatSocketController::onFailed(const QString &error)
{
    report(QStringLiteral("chatSocketConnectFail"),
           {{QStringLiteral("error"), scrub(error)}, {QStringLiteral("roomId"), m_roomId}});
    destoryHeartBeat();
    const int refusal = m_webSocket ? m_webSocket->refusalStatus() : 0;
    if (refusal == 401 || refusal == 403) {
        // The server refuses this session: it has lapsed (or was replaced by a sign-in elsewhere). That
        // is no network failure, and no retry will change it; a sign-in brings a new session.
        m_refusedSession = DataUtil::uuid();
        disConnect();
        return;
    }
    reconnect();
}

void ChatSocketController::onClosed(int code)
{
    report(QStringLiteral("chatSocketClose"), {{QStringLiteral("roomId"), m_roomId}});
    destoryHeartBeat();
    // A connection ended over a frame that broke the protocol (too large, malformed, not text) earns no
    // restored budget, however long it lasted: a server that always sends such frames must run out.
    static constexpr int kProtocolError = 1002;
    static constexpr int kInvalidData = 1007;
    static constexpr int kTooLarge = 1009;
    if (code == kProtocolError || code == kInvalidData || code == kTooLarge)
        m_reConnectTime = std::max(m_reConnectTime, m_attemptsAtOpen);
    reconnect();
}

void ChatSocketController::onPong()
{
    // Pings carry nothing to match, so a pong is matched by time: the first one after a ping of ours
    // answers it. A pong while no ping waits (one nobody asked for) says nothing about whether the server
    // still reads what we send.
    if (!m_pingWaiting)
        return;
    m_pingWaiting = false;
    if (m_heartBeat.isActive())
        m_pongWatchdog.start(2 * heartPeriodSeconds() * 1000);
    if (m_stableTimer.isActive()) {
        m_stableTimer.stop();
        onStable();
    }
}

void ChatSocketController::onPongOverdue()
{
    // Pings go out but nothing comes back: a half-open connection, handled as a failed one.
    onFailed(QStringLiteral("No pong within %1 s.").arg(2 * heartPeriodSeconds()));
}

void ChatSocketController::onText(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // A frame that is not a JSON object is no message: nobody is given anything.
    if (!doc.isObject())
        return;
    const QJsonObject message = doc.object();
    // The center never delivers inside post(): observers get the message later on their own threads, in
    // the order posted here, which is the order the socket received the messages.
    NotificationCenter::defaultCenter().post(RecieveMsgFromServer, this, message);
    // A delegate may drop itself (or be destroyed) from inside its first operation.
    if (ChatSocketProtocol *target = delegate())
        target->UpdateHomeData(message);
    if (ChatSocketProtocol *target = delegate())
        target->UpdateRoomData(message);
}

QString ChatSocketController::scrub(const QString &text) const
{
    // The address carries the session token: neither may reach an analytics event.
    QString out = text;
    const QString token = DataUtil::uuid();
    if (m_webSocket)
        out.replace(m_webSocket->url().toString(), kHidden);
    out.replace(address(), kHidden);
    if (!token.isEmpty())
        out.replace(token, kHidden);
    return out;
}

void ChatSocketController::report(const QString &event, QJsonObject parameters) const
{
    if (m_eventSink)
        m_eventSink(event, DataUtil::userID(), parameters);
}

} // namespace clawplay
