#pragma once

#include "room/ChatSocketProtocol.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

namespace clawplay {

class AlertController;
class WebSocketClient;

// The one client of the game server: a single long-lived WebSocket shared by the lobby, the machine lists,
// the rooms and the booking handler. It builds its address from the stored socket path, user id, current
// room id and session token, sends the page announcement ("NONE"), chat lines and control messages, keeps
// the connection alive with pings, reconnects by itself within the configured budget, and hands every
// received message to the whole application (notification "RecieveMsgFromServer", the message as user
// information) and to its current delegate.
//
// Threads: every operation is called on the main thread, where the socket's callbacks, the keep-alive and
// the scheduled reconnections run too. Observers of the notification receive it on their own thread, in
// the order the socket received the messages.
class ChatSocketController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatSocketController)
public:
    // Analytics hand-off: event name, label (the user id), parameters.
    using EventSink = std::function<void(const QString &, const QString &, const QJsonObject &)>;

    static inline const QString RecieveMsgFromServer = QStringLiteral("RecieveMsgFromServer");
    // Used when the configured keep-alive period is missing, zero or negative (seconds).
    static constexpr int DefaultHeartInterval = 10;
    // Configured periods are taken up to this long (seconds): longer ones would overflow the timers.
    static constexpr int MaxConfiguredSeconds = 3600;
    // A connection must open within this long (milliseconds).
    static constexpr int OpenTimeoutMs = 5000;
    // Consecutive connection attempts start at least this far apart (milliseconds), whatever the
    // configured pause: a server that accepts and closes at once is not hammered.
    static constexpr int MinAttemptGapMs = 1000;
    // A connection restores the reconnect budget once it has stayed open this long (milliseconds), or once
    // the server has answered the ping sent as it opens: one that the server ends at once (or that ends on
    // a frame we refuse) counts as a failed attempt, so such a server exhausts the budget and the player is
    // told instead of a silent loop of reconnections.
    static constexpr int StableOpenMs = 3000;
    // The largest frame and message taken from the server (bytes); a larger one ends the connection.
    static constexpr qint64 MaxIncomingBytes = 1024 * 1024;
    // The button of the alert that tells the player the budget is spent: it reconnects (forceConnect).
    static inline const QString ReconnectTitle = QStringLiteral("重新连接");

    static ChatSocketController *share();

    // The word for a WebSocket ready state: "connecting", "open", "closing", "closed", else "unknown".
    static QString connectStatusWord(int readyState);

    // First call of the run: reads the configuration and sets the room id to "-1". Then drops any
    // connection and opens a new one, with the whole reconnect budget. Nothing is opened without a live
    // session: while no one is signed in, or with a session the server has refused (until a sign-in brings a
    // new one).
    void initSocket();
    // Drops the connection without callbacks and cancels any scheduled reconnection.
    void disConnect();
    // Drops the connection and, within the budget, schedules one new attempt.
    void reconnect();
    // While open: nothing, false. Otherwise restarts the budget, reconnects and returns true.
    bool forceConnect();
    QString getConnectStatus() const;

    void setRoomId(const QString &roomId);
    QString roomId() const { return m_roomId; }

    // The client messages; "userId" and "uuid" are read from the settings store at send time.
    void sendHeartBeat();
    void sendChatMsg(const QString &content);
    void sendControlMsg(const QString &controlMsg, qint64 GameId);
    // One text frame on the current connection; dropped (and reported) when there is none or it is not open.
    void sendMsg(const QString &message);

    // Held weakly: the delegate must also be a QObject (see ChatSocketProtocol).
    void setDelegate(ChatSocketProtocol *delegate);
    ChatSocketProtocol *delegate() const;

    void initHeartBeat();
    void destoryHeartBeat();
    void ping();

    int reConnectTime() const { return m_reConnectTime; }
    int socketRetryTimes() const { return m_socketRetryTimes; }
    int socketRetryInterval() const { return m_socketRetryInterval; }
    int heartInterval() const { return m_heartInterval; }
    bool isReconnectScheduled() const { return m_reconnectTimer.isActive(); }
    // The keep-alive period in use: the configured one (at most MaxConfiguredSeconds), or
    // DefaultHeartInterval when that is not positive.
    int heartPeriodSeconds() const;
    // The running keep-alive timer's period (milliseconds), or -1 when it is not running.
    int keepAliveIntervalMs() const { return m_heartBeat.isActive() ? m_heartBeat.interval() : -1; }

    // Takes the three socket values from the configuration again (normally read once per run).
    void reloadConfig();
    // Replaces where the analytics events go (tests capture them here).
    void setEventSink(EventSink sink);

private:
    explicit ChatSocketController(QObject *parent = nullptr);
    ~ChatSocketController() override;

    // initSocket without restoring the budget: a scheduled reconnection.
    void openConnection();
    QString address() const;
    QJsonObject baseMessage(const QString &op) const;
    void sendJson(const QJsonObject &message);
    void onOpened();
    void onFailed(const QString &error);
    void onClosed(int code);
    void onStable();
    void onText(const QString &text);
    void onPongOverdue();
    void onPong();
    // The reconnect rule, the attempt starting at least `minimumGapMs` after the previous one.
    void scheduleReconnect(int minimumGapMs);
    // The budget is spent: the tip alert with the reconnect button, once until a connection opens.
    void tellConnectionLost();
    void report(const QString &event, QJsonObject parameters) const;
    QString scrub(const QString &text) const;

    QPointer<WebSocketClient> m_webSocket; // the current connection; null between attempts
    QPointer<AlertController> m_lostAlert; // shown while the budget is spent and nothing reconnected
    QPointer<QObject> m_delegateObject;    // guards m_delegate
    ChatSocketProtocol *m_delegate = nullptr;
    QString m_roomId;
    int m_reConnectTime = 0;
    int m_socketRetryTimes = 0;
    int m_socketRetryInterval = 0; // whole seconds, 0 to MaxConfiguredSeconds
    int m_heartInterval = 0;       // seconds, as configured
    bool m_configRead = false;
    QTimer m_heartBeat;          // keep-alive pings; runs only while a connection is open
    QTimer m_pongWatchdog;       // a connection without a pong for two keep-alive periods has failed
    QTimer m_reconnectTimer;     // the one scheduled reconnection, if any
    QTimer m_stableTimer;        // runs from an open until the connection counts as stable
    QElapsedTimer m_lastAttempt; // since the last connection attempt started
    int m_attemptsAtOpen = 0;    // reConnectTime when the current connection opened
    // Pings carry no payload: a pong counts as a sign of life only when it is the first one after a ping
    // of ours, so pongs while no ping is waiting (unasked ones) say nothing.
    bool m_pingWaiting = false;
    // The session token the server refused to connect; no connection is opened with it again.
    QString m_refusedSession;
    EventSink m_eventSink;
    // The ready state as other threads may read it (analytics): written on the main thread at each change.
    std::atomic<int> m_stateMirror{3};
};

} // namespace clawplay
