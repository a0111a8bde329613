#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace clawplay {

// A serial work queue: tasks run one at a time, in the order they were queued, on one worker thread of
// its own (a QThread with an event loop, so tasks may use timers and queued calls on `context()`).
// `async` and `sync` may be called from any thread. `shutdown` (also run by the destructor) lets the tasks
// already queued finish, then stops the thread and waits for it; tasks queued later are refused.
class SerialQueue final
{
    Q_DISABLE_COPY_MOVE(SerialQueue)
public:
    explicit SerialQueue(const QString &name);
    ~SerialQueue();

    // Queues `task`; false (and the task dropped) once shutdown has begun.
    bool async(std::function<void()> task);
    // Queues `task` and waits until it has run. On the queue's own thread it runs at once (no deadlock).
    // False when the queue is shut down or the task could not run.
    bool sync(const std::function<void()> &task);
    // True when called from a task of this queue.
    bool isCurrent() const;
    // Finishes the queued tasks, then stops the thread. Idempotent; must not be called from a task.
    void shutdown();
    bool isShutDown() const;

    QString name() const { return m_name; }
    // Lives on the worker thread; a context for queued calls and timers that must run on the queue.
    QObject *context() const { return m_context; }

private:
    const QString m_name;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr; // owned: deleted on the worker thread when it stops

    // Guards m_accepting so that no task is queued after the final stop task.
    mutable QMutex m_mutex;
    bool m_accepting = true;
};

} // namespace clawplay
