#include "platform/core/Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace clawplay {

void runOnMain(std::function<void()> work)
{
    runOnMain(QCoreApplication::instance(), std::move(work));
}

void runOnMain(const QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(const_cast<QObject *>(context), std::move(work), Qt::QueuedConnection);
}

void after(int ms, const QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    QTimer::singleShot(ms, context, std::move(work));
}

} // namespace clawplay
