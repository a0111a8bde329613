/*
 * Works through stored reports in a loop that keeps rescheduling itself: a check takes the front
 * row, a POST sends its text, and the reply decides whether the row is deleted or the same text
 * goes out again. The next step is scheduled only after the previous one has ended, so the loop
 * has one request open at a time. Store access and timers run on the worker object's thread, and
 * the reply handlers post their work back to it.
 */
#include "services/StreamInfoManager.h"

#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/StreamServerSqlite.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace clawplay {

namespace {
// Deleter of m_queue. quit() lets the running handler finish and wait() blocks until the thread
// has ended, because destroying a running QThread aborts the program.
void stopThread(QThread *thread)
{
    thread->quit();
    thread->wait();
    delete thread;
}
} // namespace

StreamInfoManager::StreamInfoManager(StreamServerSqlite &store, QObject *parent)
    : QObject(parent), m_store(store), m_queue(new QThread, &stopThread)
{
    m_queue->setObjectName(QStringLiteral("retry update streamLogoInfo"));
    m_worker = new QObject;
    // The worker has no parent because moveToThread refuses an object that has one; the finished
    // signal therefore frees it.
    m_worker->moveToThread(m_queue.get());
    connect(m_queue.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_queue->start();
    QMetaObject::invokeMethod(
        m_worker, [this] { checkStreamInfoBySqlite(); }, Qt::QueuedConnection);
}

StreamInfoManager::~StreamInfoManager() = default;

void StreamInfoManager::checkStreamInfoBySqlite()
{
    const auto rows = m_store.selectList();
    if (rows.empty()) {
        QTimer::singleShot(kIdleCheckMs, m_worker, [this] { checkStreamInfoBySqlite(); });
        return;
    }
    updateStreamInfoReq(
        RavaveTools::isBlankString(rows.front()->itemId()) ? QString() : rows.front()->itemId().toString(),
        rows.front()->streamInfoMsg().toString());
}

void StreamInfoManager::updateStreamInfoReq(const QString &itemId, const QString &message)
{
    const QJsonObject params{
        {QStringLiteral("message"), message},
        {QStringLiteral("uuid"), DataUtil::uuid()},
        {QStringLiteral("timestamp"), QString::number(double(QDateTime::currentMSecsSinceEpoch()), 'f', 6)}};
    QPointer<QObject> worker(m_worker);
    auto onWorker = [worker](std::function<void()> work) {
        if (worker)
            QMetaObject::invokeMethod(worker, std::move(work), Qt::QueuedConnection);
    };
    // A resend reuses the captured row number and text without reading the store again, while the
    // uuid is fetched and the timestamp made anew for each attempt.
    auto retry = [this, onWorker, itemId, message] {
        onWorker([this, itemId, message] {
            QTimer::singleShot(kRetryMs, m_worker,
                               [this, itemId, message] { updateStreamInfoReq(itemId, message); });
        });
    };
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("manage/streamstatus"), QStringLiteral("POST"), params,
        std::nullopt,
        [this, onWorker, retry, itemId](const QJsonValue &reply) {
            // A reply without a "status" text reads as an empty string and so counts as refused.
            if (reply.toObject().value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                retry();
                return;
            }
            onWorker([this, itemId] {
                m_store.deleteByOrderId(itemId);
                QTimer::singleShot(kIdleCheckMs, m_worker, [this] { checkStreamInfoBySqlite(); });
            });
        },
        [retry](const HttpError &) { retry(); });
}

} // namespace clawplay
