#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QTimer;
class QWebSocket;

namespace clawplay {

// One chat message as the customer-service client hands it out.
struct CustomerServiceMessage
{
    enum class Direction { Send, Receive };
    QString messageId;
    QString conversationId; // the visitor's IM name: one conversation per visitor
    QString from;
    QString to;
    QString text;
    qint64 timestamp = 0; // milliseconds since the epoch
    Direction direction = Direction::Receive;
    QJsonObject ext; // an agent's details stand under "weichat" -> "agent"
    bool isRead = false;

    // A message of the wire; nullopt when it has no text or no sender. `currentUser` decides the direction.
    static std::optional<CustomerServiceMessage> fromJson(const QJsonObject &object,
                                                          const QString &currentUser);
};

// The customer-service chat client: an IM account registered and signed in with the service, and the
// visitor's one conversation with the service account, over a WebSocket to the service (the option
// `imServer`). Everything is asynchronous: each operation answers through its callback on the main thread,
// once, also when the service cannot be reached (error code kNetworkError) or does not answer in time.
// The initialisation, device-token and background parts serve the application shell.
//
// Threads: main thread only; its signals are emitted there.
class CustomerServiceClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerServiceClient)
public:
    struct Options
    {
        QString appKey;
        QString tenantId;
        QString restServer;
        QString apnsCertName;
        QUrl imServer; // ws:// address of the chat service
        bool enableConsoleLog = false;
    };
    // The service's error codes.
    static constexpr int kUserAlreadyExists = 203;
    static constexpr int kBadCredentials = 204;
    static constexpr int kInvalidAccount = 205;
    static constexpr int kNoPermission = 208;
    static constexpr int kNetworkError = 300;
    static constexpr int kNotLoggedIn = 401;
    static constexpr int kOperationTimeoutMs = 10000;

    using ErrorCallback = std::function<void(std::optional<int> errorCode)>;
    using MessagesCallback = std::function<void(const QList<CustomerServiceMessage> &messages)>;

    static CustomerServiceClient &instance();

    // nullopt on success, else the error's description (an app key is needed).
    std::optional<QString> initialize(const Options &options);
    bool isInitialized() const { return m_initialized; }
    Options options() const { return m_options; }
    void setImServer(const QUrl &url) { m_options.imServer = url; }

    void bindDeviceToken(const QByteArray &token);
    QByteArray deviceToken() const { return m_deviceToken; }
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    bool isInBackground() const { return m_background; }

    // Whether an account is signed in on a live connection (this run only: a new run signs in again).
    bool isLoggedInBefore() const;
    QString currentUsername() const { return m_currentUser; }
    void registerUser(const QString &username, const QString &password, ErrorCallback callback);
    void login(const QString &username, const QString &password, ErrorCallback callback);
    // Signs the chat account out and forgets it and its messages here; with `unbindDeviceToken` the device
    // also stops receiving its notices.
    void logout(bool unbindDeviceToken);
    bool changeAppKey(const QString &appKey);

    // The visitor's conversation: its history, a text to the service account `to`, deleting it whole.
    void loadMessages(MessagesCallback callback);
    void sendTextMessage(const QString &to, const QString &text,
                         std::function<void(std::optional<CustomerServiceMessage> sent)> callback);
    void deleteAllMessages(ErrorCallback callback);
    void markAllMessagesAsRead(const QString &conversationId);
    int unreadMessagesCount() const { return m_unread; }
    // The conversation whose agent's name is followed (the agent's details arrive with its messages).
    void startPollingAgent(const QString &conversationId) { m_polledConversation = conversationId; }
    QString polledConversation() const { return m_polledConversation; }

    void reset();

    // Test hooks for the service's account events.
    void simulateLoginFromOtherDevice() { Q_EMIT userAccountDidLoginFromOtherDevice(); }
    void simulateRemovedFromServer() { Q_EMIT userAccountDidRemoveFromServer(); }

Q_SIGNALS:
    void connectionStateChanged(bool connected);
    void userAccountDidRemoveFromServer();
    void userAccountDidLoginFromOtherDevice();
    // Messages the service pushed to the signed-in account.
    void messagesDidReceive(const QList<CustomerServiceMessage> &messages);

private:
    using Answer = std::function<void(std::optional<QJsonObject> ack)>;
    explicit CustomerServiceClient(QObject *parent = nullptr);
    // Sends a frame (connecting first when needed); `answer` gets the service's ack, or nullopt.
    void request(QJsonObject frame, Answer answer);
    void ensureSocket();
    void flushQueue();
    void failAll();
    void onText(const QString &text);

    bool m_initialized = false;
    bool m_background = false;
    Options m_options;
    QByteArray m_deviceToken;

    QPointer<QWebSocket> m_socket;
    bool m_connected = false;
    QString m_currentUser;
    QString m_polledConversation;
    int m_unread = 0;
    qint64 m_nextSeq = 1;
    struct Pending
    {
        QJsonObject frame;
        Answer answer;
        QTimer *timer = nullptr;
    };
    QHash<qint64, Pending> m_pending;
    QList<qint64> m_queued; // waiting for the connection
};

} // namespace clawplay
