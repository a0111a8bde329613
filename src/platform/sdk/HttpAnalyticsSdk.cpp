/*
 * Collects events in memory and posts them to the collector as JSON batches. Tracking may happen
 * on any thread: it appends to m_pending under m_mutex, then scheduleFlush() moves on to the main
 * thread, where the timer and the network are used. flush() takes the events and their callbacks
 * together, so each callback hears the result of the batch that holds its event. A batch is sent
 * once; after a failure its events are not put back, and a caller that needs them must act on
 * false.
 */
#include "platform/sdk/HttpAnalyticsSdk.h"

#include "platform/core/Dispatch.h"
#include "platform/net/ReplyLimit.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cstdio>

namespace clawplay {

HttpAnalyticsSdk::HttpAnalyticsSdk(const QUrl &collector, QObject *parent)
    : QObject(parent), m_collector(collector), m_network(new QNetworkAccessManager(this)),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kFlushIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &HttpAnalyticsSdk::flush);
}

HttpAnalyticsSdk::~HttpAnalyticsSdk() = default;

void HttpAnalyticsSdk::startSession(const QString &appId, const QString &channel)
{
    QMutexLocker lock(&m_mutex);
    m_appId = appId;
    m_channel = channel;
}

void HttpAnalyticsSdk::setLogEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    m_logEnabled = enabled;
}

// Crash reports come from the application's own reporter, which tracks them as events.
void HttpAnalyticsSdk::setExceptionReportEnabled(bool) {}
void HttpAnalyticsSdk::setSignalReportEnabled(bool) {}

void HttpAnalyticsSdk::setGameAccount(const QString &accountId, int accountType, const QString &name,
                                      int level)
{
    // The account is added when a batch is sent, so it also covers events tracked earlier but
    // still waiting.
    QMutexLocker lock(&m_mutex);
    m_account = {{QStringLiteral("id"), accountId},
                 {QStringLiteral("type"), accountType},
                 {QStringLiteral("name"), name},
                 {QStringLiteral("level"), level}};
}

void HttpAnalyticsSdk::trackEvent(const QString &name, const std::optional<QString> &label,
                                  const std::optional<QJsonObject> &parameters)
{
    trackDeliveredEvent(name, label, parameters, {});
}

void HttpAnalyticsSdk::trackDeliveredEvent(const QString &name, const std::optional<QString> &label,
                                           const std::optional<QJsonObject> &parameters,
                                           std::function<void(bool delivered)> delivered)
{
    QJsonObject event{{QStringLiteral("name"), name},
                      {QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch()}};
    if (label)
        event.insert(QStringLiteral("label"), *label);
    if (parameters)
        event.insert(QStringLiteral("parameters"), *parameters);
    bool full = false;
    {
        QMutexLocker lock(&m_mutex);
        m_pending.append(event);
        // Events without a callback add nothing here, so this list can be shorter than m_pending
        // and its positions do not match the events.
        if (delivered)
            m_deliveries.append(std::move(delivered));
        full = m_pending.size() >= kBatchSize;
        if (m_logEnabled)
            std::fprintf(stderr, "analytics: %s\n", qPrintable(name));
    }
    // Called after the lock is released, since flush() takes the same mutex.
    scheduleFlush(full);
}

void HttpAnalyticsSdk::scheduleFlush(bool now)
{
    runOnMain(this, [this, now] {
        // A running timer is not restarted, so a steady stream of events cannot keep putting the
        // batch off: the wait counts from the event that started it.
        if (now)
            flush();
        else if (!m_timer->isActive())
            m_timer->start();
    });
}

void HttpAnalyticsSdk::flush()
{
    // A full batch can arrive before the timer fires; the next event starts a fresh wait.
    m_timer->stop();
    QJsonObject batch;
    QList<std::function<void(bool)>> deliveries;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.isEmpty())
            return;
        batch = {{QStringLiteral("appId"), m_appId},
                 {QStringLiteral("channel"), m_channel},
                 {QStringLiteral("events"), m_pending}};
        if (!m_account.isEmpty())
            batch.insert(QStringLiteral("account"), m_account);
        // Emptied under the same lock that copied the events, so an event tracked meanwhile goes
        // into the next batch, neither lost nor sent twice.
        m_pending = {};
        deliveries.swap(m_deliveries);
    }
    const int count = int(batch.value(QStringLiteral("events")).toArray().size());
    // Holds its own copy of the callbacks, because it also runs from the finished handler, after
    // flush() has returned.
    const auto tell = [deliveries](bool delivered) {
        for (const auto &delivery : deliveries)
            delivery(delivered);
    };
    // Without a usable address the batch is given up at once, and callbacks and listeners hear of
    // it as they would of a failed post.
    if (!m_collector.isValid() || m_collector.isEmpty()) {
        tell(false);
        Q_EMIT batchSent(count, false);
        return;
    }
    QNetworkRequest request(m_collector);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(10000);
    QNetworkReply *reply = m_network->post(request, QJsonDocument(batch).toJson(QJsonDocument::Compact));
    // The collector's answer is its status. Its body is never read, so none of it is kept beyond the
    // network layer's buffer, and a body larger than that ends the reply with the status already known.
    limitReplyBody(reply, kMaxAnswerBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, count, tell] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Cutting off a large body leaves an error on the reply although the collector answered,
        // so the status decides then: 200 with too large a body counts as delivered, 500 does not.
        const bool delivered = reply->error() == QNetworkReply::NoError ||
                               (replyTooLarge(reply) && status >= 200 && status < 300);
        tell(delivered);
        Q_EMIT batchSent(count, delivered);
    });
}

} // namespace clawplay
