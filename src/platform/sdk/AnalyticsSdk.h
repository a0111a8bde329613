#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace clawplay {

// The usage-analytics library as the program uses it. Events may be tracked from any thread.
class AnalyticsSdk
{
public:
    virtual ~AnalyticsSdk() = default;

    virtual void startSession(const QString &appId, const QString &channel) = 0;
    virtual void setLogEnabled(bool enabled) = 0;
    virtual void setExceptionReportEnabled(bool enabled) = 0;
    virtual void setSignalReportEnabled(bool enabled) = 0;

    // The player's game account: id, account type, name and level.
    virtual void setGameAccount(const QString &accountId, int accountType, const QString &name,
                                int level) = 0;

    // An event by name, optionally with a label and parameters.
    virtual void trackEvent(const QString &name, const std::optional<QString> &label,
                            const std::optional<QJsonObject> &parameters) = 0;
    // An event whose delivery matters (a crash report): `delivered` is called once, on the main thread,
    // with whether the collector took it.
    virtual void trackDeliveredEvent(const QString &name, const std::optional<QString> &label,
                                     const std::optional<QJsonObject> &parameters,
                                     std::function<void(bool delivered)> delivered) = 0;
    void trackEvent(const QString &name) { trackEvent(name, std::nullopt, std::nullopt); }
    void trackEvent(const QString &name, const std::optional<QString> &label)
    {
        trackEvent(name, label, std::nullopt);
    }
};

} // namespace clawplay
