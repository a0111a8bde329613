#pragma once

#include "platform/core/Notification.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <functional>
#include <memory>

namespace clawplay {

using ObserverToken = quint64; // 0 is never a valid token

// The application-wide notification center.
//
// Threads: `post` may be called from any thread. Each observer receives its notifications on the thread
// of its context object, always through a queued call, never synchronously inside `post`, even when the
// poster runs on that thread. Always queuing is what keeps the order: a post made on the observer's own
// thread must not overtake a post from another thread that is already waiting in the observer's queue.
//
// Order: posts are ordered by the moment they take the center's lock; every observer receives them in that
// order, first in, first out (so also posts made one after another from several threads).
//
// Lifetime: an observer lives as long as its context object. Once the context is destroyed (or the
// observer removed on the context's thread) its handler is never called again, also not for notifications
// already queued. Removing from another thread stops deliveries that have not yet started.
class NotificationCenter final
{
    Q_DISABLE_COPY_MOVE(NotificationCenter)
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // Registers `handler` for notifications named `name` (an empty name observes every notification).
    // Returns 0 when the context or handler is missing.
    ObserverToken addObserver(const QString &name, QObject *context, Handler handler);
    void removeObserver(ObserverToken token);
    // Removes every observer of `context`, or only those for `name` when one is given.
    void removeObservers(QObject *context, const QString &name = {});

    void post(const Notification &notification);
    void post(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});
    void post(const QString &name, QObject *object, const QJsonObject &userInfo);
    void post(const QString &name, const QVariant &object, const QVariantMap &userInfo = {});
    void post(const QString &name, const QVariant &object, const QJsonObject &userInfo);

    // Observers registered for `name` (with an empty name: all observers).
    int observerCount(const QString &name = {}) const;

private:
    NotificationCenter() = default;
    ~NotificationCenter() = default;

    struct Observer;
    std::shared_ptr<Observer> removeLocked(ObserverToken token);

    // Guards every field below; held while deliveries are queued so that they are queued in post order.
    mutable QMutex m_mutex;
    QHash<ObserverToken, std::shared_ptr<Observer>> m_observers;
    ObserverToken m_nextToken = 1;
};

} // namespace clawplay
