/*
 * Appends each notice to a bounded in-memory list and then signals it, so a slot that reads
 * presentedNotices() already finds it there.
 */
#include "platform/sdk/LocalNotifications.h"

namespace clawplay {

namespace {
constexpr qsizetype kKept = 50;
}

LocalNotifications::LocalNotifications(QObject *parent) : QObject(parent) {}

LocalNotifications &LocalNotifications::instance()
{
    static LocalNotifications *notifications = new LocalNotifications;
    return *notifications;
}

void LocalNotifications::presentNow(const QString &body)
{
    m_presented.append(body);
    // With 50 kept, the 51st notice drops the oldest.
    while (m_presented.size() > kKept)
        m_presented.removeFirst();
    Q_EMIT presented(body);
}

} // namespace clawplay
