/*
 * Runs tasks on a worker thread by posting them as queued calls to an object that lives there.
 * sync builds on async and waits for its task on a semaphore, while shutdown posts a last call
 * that ends the event loop. Posting and the accepting flag share one mutex, which keeps that call
 * behind every accepted task.
 */
#include "platform/core/SerialQueue.h"

#include <QSemaphore>
#include <QThread>

namespace clawplay {

SerialQueue::SerialQueue(const QString &name) : m_name(name), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(name);
    m_context = new QObject;
    m_context->setObjectName(name);
    m_context->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    shutdown();
}

bool SerialQueue::async(std::function<void()> task)
{
    if (!task)
        return false;
    QMutexLocker lock(&m_mutex);
    if (!m_accepting)
        return false;
    // Posted events to one receiver are delivered in posting order: that is the queue's order.
    QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
    return true;
}

bool SerialQueue::sync(const std::function<void()> &task)
{
    if (!task)
        return false;
    if (isCurrent()) {
        task();
        return true;
    }
    // Shared with the task, so the semaphore outlives release() even when the waiting caller wakes
    // and returns first.
    auto done = std::make_shared<QSemaphore>();
    auto ran = std::make_shared<bool>(false);
    if (!async([task, done, ran] {
            task();
            *ran = true;
            done->release();
        }))
        return false;
    done->acquire();
    return *ran;
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread.get();
}

void SerialQueue::shutdown()
{
    Q_ASSERT_X(!isCurrent(), "SerialQueue::shutdown", "called from a task of the queue");
    {
        QMutexLocker lock(&m_mutex);
        if (m_accepting) {
            m_accepting = false;
            // The stop request goes behind every task already queued, so they all run first.
            QThread *thread = m_thread.get();
            QMetaObject::invokeMethod(
                m_context, [thread] { thread->quit(); }, Qt::QueuedConnection);
        }
    }
    // Waits with the mutex released, since a task still running may call async, which locks it.
    // Repeated calls wait here too.
    m_thread->wait();
}

bool SerialQueue::isShutDown() const
{
    QMutexLocker lock(&m_mutex);
    return !m_accepting;
}

} // namespace clawplay
