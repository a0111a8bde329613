#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace clawplay {

// The customer-service chat client, as far as the application shell needs it: initialised with the
// account's app key and tenant id, told about the device token and the application's background and
// foreground moments, signed out, switched to another app key. The chat itself is not part of this
// client yet.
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
        bool enableConsoleLog = false;
    };

    static CustomerServiceClient &instance();

    // nullopt on success, else the error's description (an app key is needed).
    std::optional<QString> initialize(const Options &options);
    bool isInitialized() const { return m_initialized; }
    Options options() const { return m_options; }

    void bindDeviceToken(const QByteArray &token);
    QByteArray deviceToken() const { return m_deviceToken; }
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    bool isInBackground() const { return m_background; }

    // Signs the chat account out; with `unbindDeviceToken` the device stops receiving its notices.
    void logout(bool unbindDeviceToken);
    bool changeAppKey(const QString &appKey);

    void reset();

    // Test hooks for the service's account events.
    void simulateLoginFromOtherDevice() { Q_EMIT userAccountDidLoginFromOtherDevice(); }
    void simulateRemovedFromServer() { Q_EMIT userAccountDidRemoveFromServer(); }

Q_SIGNALS:
    void connectionStateChanged(bool connected);
    void userAccountDidRemoveFromServer();
    void userAccountDidLoginFromOtherDevice();

private:
    explicit CustomerServiceClient(QObject *parent = nullptr);

    bool m_initialized = false;
    bool m_background = false;
    Options m_options;
    QByteArray m_deviceToken;
};

} // namespace clawplay
