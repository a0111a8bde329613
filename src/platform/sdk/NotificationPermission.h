#pragma once

#include <QObject>

namespace clawplay {

// Asking the player for permission to show notices (alert, badge, sound) and registering for remote
// notifications. A desktop grants notices without asking and has no remote-notification service: the
// request is recorded and no device token is ever produced here.
//
// Threads: main thread only.
class NotificationPermission final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationPermission)
public:
    enum Option { Alert = 0x1, Badge = 0x2, Sound = 0x4 };
    Q_DECLARE_FLAGS(Options, Option)

    static NotificationPermission &instance();

    void registerForRemoteNotifications();
    void registerUserNotificationSettings(Options options);

    bool remoteRegistrationRequested() const { return m_remoteRequested; }
    Options requestedOptions() const { return m_options; }
    void reset();

Q_SIGNALS:
    void settingsRegistered(int options);

private:
    explicit NotificationPermission(QObject *parent = nullptr);

    bool m_remoteRequested = false;
    Options m_options;
};

} // namespace clawplay

Q_DECLARE_OPERATORS_FOR_FLAGS(clawplay::NotificationPermission::Options)
