/*
 * Keeps what callers pass in memory and hands it back through getters, sending nothing anywhere.
 * Each method takes m_mutex, so calls and reads may come from different threads, and the getters
 * return copies that stay valid while recording goes on. Setters and events also append their name
 * to m_calls, which gives tests one order across all kinds of call.
 */
#include "platform/sdk/FakeAnalyticsSdk.h"

#include "platform/core/Dispatch.h"

namespace clawplay {

void FakeAnalyticsSdk::startSession(const QString &appId, const QString &channel)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("startSession");
    m_appId = appId;
    m_channel = channel;
}

void FakeAnalyticsSdk::setLogEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("setLogEnabled");
    m_log = enabled;
}

void FakeAnalyticsSdk::setExceptionReportEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("setExceptionReportEnabled");
    m_exceptions = enabled;
}

void FakeAnalyticsSdk::setSignalReportEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("setSignalReportEnabled");
    m_signals = enabled;
}

// Replaces the whole account, so gameAccount() shows only the latest call.
void FakeAnalyticsSdk::setGameAccount(const QString &accountId, int accountType, const QString &name,
                                      int level)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("setGameAccount");
    m_account = {{QStringLiteral("id"), accountId},
                 {QStringLiteral("type"), accountType},
                 {QStringLiteral("name"), name},
                 {QStringLiteral("level"), level}};
}

QJsonObject FakeAnalyticsSdk::gameAccount() const
{
    QMutexLocker lock(&m_mutex);
    return m_account;
}

void FakeAnalyticsSdk::trackEvent(const QString &name, const std::optional<QString> &label,
                                  const std::optional<QJsonObject> &parameters)
{
    QMutexLocker lock(&m_mutex);
    m_calls << QStringLiteral("trackEvent");
    // The current thread is stored so that a test can check where the event was tracked.
    m_events.append({name, label, parameters, QThread::currentThread()});
}

void FakeAnalyticsSdk::trackDeliveredEvent(const QString &name, const std::optional<QString> &label,
                                           const std::optional<QJsonObject> &parameters,
                                           std::function<void(bool delivered)> delivered)
{
    // Called before the lock below because trackEvent() takes the same mutex, which is not
    // recursive. The call is therefore listed as "trackEvent".
    trackEvent(name, label, parameters);
    bool delivers = false;
    {
        QMutexLocker lock(&m_mutex);
        // Read at the time of the call, so a later setDelivers() does not change this event's
        // answer. The lock ends before the callback is dispatched, so the callback may use this
        // object.
        delivers = m_delivers;
    }
    if (delivered)
        runOnMain([delivered, delivers] { delivered(delivers); });
}

void FakeAnalyticsSdk::setDelivers(bool delivers)
{
    QMutexLocker lock(&m_mutex);
    m_delivers = delivers;
}

QList<FakeAnalyticsSdk::Event> FakeAnalyticsSdk::events() const
{
    QMutexLocker lock(&m_mutex);
    return m_events;
}

// Forgets events and calls only; the session, account and switches keep their values.
void FakeAnalyticsSdk::clear()
{
    QMutexLocker lock(&m_mutex);
    m_events.clear();
    m_calls.clear();
}

QString FakeAnalyticsSdk::appId() const
{
    QMutexLocker lock(&m_mutex);
    return m_appId;
}

QString FakeAnalyticsSdk::channel() const
{
    QMutexLocker lock(&m_mutex);
    return m_channel;
}

bool FakeAnalyticsSdk::logEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

bool FakeAnalyticsSdk::exceptionReportEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_exceptions;
}

bool FakeAnalyticsSdk::signalReportEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_signals;
}

QStringList FakeAnalyticsSdk::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

} // namespace clawplay
