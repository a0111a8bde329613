#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

namespace clawplay {

// The push-notification service's client: started with the application's identifier, key and secret,
// given the device token, binds the signed-in user as the device's alias and acknowledges the payloads it
// delivers. No push service reaches this desktop: the client records what it was told (tests and the
// demo read it back) and delivers the payloads a test hands to receivePayload().
//
// Threads: main thread only.
class PushClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushClient)
public:
    struct Acknowledgement
    {
        int actionId = 0;
        QString taskId;
        QString messageId;
    };

    static PushClient &instance();
    // Forgets everything recorded (tests).
    void reset();

    void start(const QString &appId, const QString &appKey, const QString &appSecret);
    bool isStarted() const { return m_started; }
    QString appId() const { return m_appId; }

    // The device token as hexadecimal text.
    void registerDeviceToken(const QString &token);
    QString deviceToken() const { return m_deviceToken; }

    void bindAlias(const QString &alias, const QString &sequence);
    QString alias() const { return m_alias; }
    QString aliasSequence() const { return m_aliasSequence; }

    // A remote notification the platform delivered; the service's payload fields are read from it.
    void handleRemoteNotification(const QJsonObject &payload);
    void sendFeedbackAction(int actionId, const QString &taskId, const QString &messageId);
    QList<Acknowledgement> acknowledgements() const { return m_acks; }

    // Test hook: the service delivers a payload (task id, message id, raw bytes).
    void receivePayload(const QString &taskId, const QString &messageId, const QByteArray &payload);

Q_SIGNALS:
    void payloadReceived(const QString &taskId, const QString &messageId, const QByteArray &payload);

private:
    explicit PushClient(QObject *parent = nullptr);

    bool m_started = false;
    QString m_appId;
    QString m_deviceToken;
    QString m_alias;
    QString m_aliasSequence;
    QList<Acknowledgement> m_acks;
};

} // namespace clawplay
