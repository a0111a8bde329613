#include "platform/core/NotificationCenter.h"

#include <QList>
#include <algorithm>
#include <atomic>

namespace clawplay {

struct NotificationCenter::Observer
{
    ObserverToken token = 0;
    QString name;
    QObject *context = nullptr; // only compared or used as a queued-call receiver while m_mutex is held
    NotificationCenter::Handler handler;
    QMetaObject::Connection contextGone;
    // Cleared on removal; checked on the context's thread right before each delivery.
    std::atomic<bool> alive{true};
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may still be removed by contexts destroyed during static destruction.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, QObject *context, Handler handler)
{
    if (!context || !handler)
        return 0;
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->context = context;
    observer->handler = std::move(handler);

    QMutexLocker lock(&m_mutex);
    const ObserverToken token = m_nextToken++;
    observer->token = token;
    // Direct connection: runs inside ~QObject on the context's thread, before its queued calls are
    // discarded, so no post can queue a call to a context that is being destroyed.
    observer->contextGone = QObject::connect(context, &QObject::destroyed, [this, token] {
        std::shared_ptr<Observer> removed;
        QMutexLocker innerLock(&m_mutex);
        removed = removeLocked(token);
    });
    m_observers.insert(token, observer);
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::shared_ptr<Observer> removed; // released after the lock, see removeLocked
    QMutexLocker lock(&m_mutex);
    removed = removeLocked(token);
}

void NotificationCenter::removeObservers(QObject *context, const QString &name)
{
    if (!context)
        return;
    QList<std::shared_ptr<Observer>> removed; // released after the lock, see removeLocked
    QMutexLocker lock(&m_mutex);
    QList<ObserverToken> tokens;
    for (const auto &observer : std::as_const(m_observers)) {
        if (observer->context == context && (name.isEmpty() || observer->name == name))
            tokens.append(observer->token);
    }
    for (ObserverToken token : std::as_const(tokens))
        removed.append(removeLocked(token));
}

std::shared_ptr<NotificationCenter::Observer> NotificationCenter::removeLocked(ObserverToken token)
{
    // The caller drops the result after unlocking: the handler's captures may run code (even another
    // removal) when they are destroyed.
    auto observer = m_observers.take(token);
    if (!observer)
        return {};
    observer->alive = false;
    QObject::disconnect(observer->contextGone);
    return observer;
}

void NotificationCenter::post(const Notification &notification)
{
    QMutexLocker lock(&m_mutex);
    QList<std::shared_ptr<Observer>> targets;
    for (const auto &observer : std::as_const(m_observers)) {
        if (observer->name.isEmpty() || observer->name == notification.name())
            targets.append(observer);
    }
    // Registration order, so that observers of one post are called in the order they were added.
    std::sort(targets.begin(), targets.end(),
              [](const auto &a, const auto &b) { return a->token < b->token; });
    for (const auto &observer : std::as_const(targets)) {
        // Queued while the lock is held: a later post cannot queue ahead of this one.
        QMetaObject::invokeMethod(
            observer->context,
            [observer, notification] {
                if (observer->alive)
                    observer->handler(notification);
            },
            Qt::QueuedConnection);
    }
}

void NotificationCenter::post(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    post(Notification(name, object, userInfo));
}

void NotificationCenter::post(const QString &name, QObject *object, const QJsonObject &userInfo)
{
    post(Notification(name, object, userInfo));
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    post(Notification(name, object, userInfo));
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QJsonObject &userInfo)
{
    post(Notification(name, object, userInfo));
}

int NotificationCenter::observerCount(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    if (name.isEmpty())
        return int(m_observers.size());
    return int(std::count_if(m_observers.cbegin(), m_observers.cend(),
                             [&name](const auto &observer) { return observer->name == name; }));
}

} // namespace clawplay
