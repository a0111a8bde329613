/*
 * Records what was asked for in one process-wide object and answers a settings request at once by
 * signal.
 */
#include "platform/sdk/NotificationPermission.h"

namespace clawplay {

NotificationPermission::NotificationPermission(QObject *parent) : QObject(parent) {}

NotificationPermission &NotificationPermission::instance()
{
    static NotificationPermission *permission = new NotificationPermission;
    return *permission;
}

void NotificationPermission::registerForRemoteNotifications()
{
    m_remoteRequested = true;
}

void NotificationPermission::registerUserNotificationSettings(Options options)
{
    // Stored before the signal, so a slot reading requestedOptions() sees the new value; Alert
    // with Sound is emitted as 5.
    m_options = options;
    Q_EMIT settingsRegistered(static_cast<int>(options));
}

void NotificationPermission::reset()
{
    m_remoteRequested = false;
    m_options = {};
}

} // namespace clawplay
