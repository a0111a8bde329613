#pragma once

#include "platform/sdk/AnalyticsSdk.h"

#include <QList>
#include <QMutex>
#include <QThread>

namespace clawplay {

// Records every call, with the thread it came on, for tests and the offline demo.
class FakeAnalyticsSdk final : public AnalyticsSdk
{
public:
    struct Event
    {
        QString name;
        std::optional<QString> label;
        std::optional<QJsonObject> parameters;
        QThread *thread = nullptr;
    };

    void startSession(const QString &appId, const QString &channel) override;
    void setLogEnabled(bool enabled) override;
    void setExceptionReportEnabled(bool enabled) override;
    void setSignalReportEnabled(bool enabled) override;
    void setGameAccount(const QString &accountId, int accountType, const QString &name, int level) override;
    void trackEvent(const QString &name, const std::optional<QString> &label,
                    const std::optional<QJsonObject> &parameters) override;
    // Recorded like any event; the fake takes every event unless told otherwise.
    void trackDeliveredEvent(const QString &name, const std::optional<QString> &label,
                             const std::optional<QJsonObject> &parameters,
                             std::function<void(bool delivered)> delivered) override;
    using AnalyticsSdk::trackEvent;
    void setDelivers(bool delivers);

    QList<Event> events() const;
    void clear();
    QString appId() const;
    QString channel() const;
    bool logEnabled() const;
    bool exceptionReportEnabled() const;
    bool signalReportEnabled() const;
    // The calls in the order they came: "startSession", "setLogEnabled", ...
    QStringList calls() const;
    QJsonObject gameAccount() const; // {"id", "type", "name", "level"}

private:
    mutable QMutex m_mutex; // guards everything below
    QList<Event> m_events;
    QJsonObject m_account;
    QStringList m_calls;
    QString m_appId;
    QString m_channel;
    bool m_log = true;
    bool m_exceptions = false;
    bool m_signals = false;
    bool m_delivers = true;
};

} // namespace clawplay
