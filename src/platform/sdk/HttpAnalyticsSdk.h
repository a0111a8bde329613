#pragma once

#include "platform/sdk/AnalyticsSdk.h"

#include <QJsonArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QTimer;

namespace clawplay {

// The desktop analytics library: events are kept in memory and posted in batches as JSON
// ({"appId", "channel", "events": [{"name", "label"?, "parameters"?, "time"}]}) to the collector address.
// Nothing is written to disk; events still queued when the process ends are lost (a report that must not
// be lost is sent with trackDeliveredEvent and kept by its sender until the collector took it). The object
// lives on the main thread; trackEvent may be called from any thread.
class HttpAnalyticsSdk final : public QObject, public AnalyticsSdk
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpAnalyticsSdk)
public:
    explicit HttpAnalyticsSdk(const QUrl &collector, QObject *parent = nullptr);
    ~HttpAnalyticsSdk() override;

    void startSession(const QString &appId, const QString &channel) override;
    void setLogEnabled(bool enabled) override;
    void setExceptionReportEnabled(bool enabled) override;
    void setSignalReportEnabled(bool enabled) override;
    void setGameAccount(const QString &accountId, int accountType, const QString &name, int level) override;
    void trackEvent(const QString &name, const std::optional<QString> &label,
                    const std::optional<QJsonObject> &parameters) override;
    void trackDeliveredEvent(const QString &name, const std::optional<QString> &label,
                             const std::optional<QJsonObject> &parameters,
                             std::function<void(bool delivered)> delivered) override;
    using AnalyticsSdk::trackEvent;

    QUrl collector() const { return m_collector; }
    // Posts what is queued now (main thread).
    void flush();

    static constexpr int kFlushIntervalMs = 1000;
    static constexpr int kBatchSize = 20;
    // What the network layer may hold of the collector's answer, which is never read.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

Q_SIGNALS:
    void batchSent(int events, bool delivered);

private:
    void scheduleFlush(bool now);

    const QUrl m_collector;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_timer = nullptr;
    QMutex m_mutex; // guards the fields below; events arrive from any thread
    QString m_appId;
    QString m_channel;
    bool m_logEnabled = false;
    QJsonObject m_account;
    QJsonArray m_pending;
    QList<std::function<void(bool)>> m_deliveries; // of the events in m_pending that want to know
};

} // namespace clawplay
