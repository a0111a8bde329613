#pragma once

#include <QObject>
#include <QStringList>

namespace clawplay {

// Notices the application shows outside its own window when it is in the background ("local
// notifications"). A desktop has no notification service of the phone's kind: a notice presented here is
// kept in the order presented and announced with `presented`, so the shell (or a test) can show it.
//
// Threads: main thread only.
class LocalNotifications final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalNotifications)
public:
    static LocalNotifications &instance();

    // Presents a notice with `body` at once.
    void presentNow(const QString &body);
    // Every notice presented in this run, oldest first (at most the last 50).
    QStringList presentedNotices() const { return m_presented; }

Q_SIGNALS:
    void presented(const QString &body);

private:
    explicit LocalNotifications(QObject *parent = nullptr);

    QStringList m_presented;
};

} // namespace clawplay
