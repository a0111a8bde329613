/*
 * Brings work to the application object's thread: run directly when the caller is already there,
 * otherwise posted to that thread's event loop. A context object ties pending work to its
 * lifetime.
 */
#include "platform/core/Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace clawplay {

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnMain(std::function<void()> work)
{
    runOnMain(QCoreApplication::instance(), std::move(work));
}

void runOnMain(const QObject *context, std::function<void()> work)
{
    if (!work)
        return;
    // Must come before the context check: without an application the overload above passes a null
    // context, and its work would be dropped instead of run.
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    if (!context)
        return;
    Q_ASSERT_X(context->thread() == QCoreApplication::instance()->thread(), "runOnMain",
               "the context object must live on the main thread");
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(const_cast<QObject *>(context), std::move(work), Qt::QueuedConnection);
}

// Unlike runOnMain(), this always needs a context, even without an application. From a worker, the
// delay starts when the main thread handles the queued call, so the wait can exceed `ms`.
void after(int ms, const QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    if (isMainThread()) {
        QTimer::singleShot(ms, context, std::move(work));
        return;
    }
    // A timer started on a worker would need that thread's event loop: start it on the main thread.
    QMetaObject::invokeMethod(
        const_cast<QObject *>(context),
        [ms, context, work = std::move(work)]() mutable { QTimer::singleShot(ms, context, std::move(work)); },
        Qt::QueuedConnection);
}

} // namespace clawplay
