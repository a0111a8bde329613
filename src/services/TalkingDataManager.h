#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace clawplay {

class AnalyticsSdk;

// The one door to the usage-analytics library; the program's only log. Every event carries only the
// parameters it is documented to carry (AnalyticsEvents): no credential, whatever its name, leaves.
// The senders may be called from any thread.
class TalkingDataManager final
{
public:
    using Label = std::optional<QString>;
    using Parameters = std::optional<QJsonObject>;

    // The room socket's state as the user-operation events report it.
    struct ChatSocketStatus
    {
        QString text = QStringLiteral("unknown");
        bool open = false;
    };

    static TalkingDataManager &shareInstance();

    // The analytics library the manager talks to. Without one set, the first use makes the desktop library
    // posting to the setting "analytics/url" (on the main thread).
    void setSdk(std::shared_ptr<AnalyticsSdk> sdk);
    std::shared_ptr<AnalyticsSdk> sdk();
    // Where the room socket's state comes from (installed by the room socket; "unknown" until then).
    void setChatSocketStatusSource(std::function<ChatSocketStatus()> source);
    // Where the network state name comes from (RavaveTools::getCurrentNetStatus unless replaced).
    void setNetStatusSource(std::function<QString()> source);

    void initTalkingData();
    void sendBaseMessage(const QString &eventName, const Label &label = std::nullopt,
                         const Parameters &parameter = std::nullopt);
    void sendOPMessage(const QString &eventName, const Label &label = std::nullopt,
                       const Parameters &parameter = std::nullopt);
    void sendAFNMessage(const QString &eventName, const Label &label = std::nullopt,
                        const Parameters &parameter = std::nullopt);
    void sendSocketMessage(const QString &eventName, const Label &label = std::nullopt,
                           const Parameters &parameter = std::nullopt);
    void sendDecoderMessage(const QString &eventName, const Label &label = std::nullopt,
                            const Parameters &parameter = std::nullopt);
    // Sends each crash report an earlier run left on disk as a "crashLog" event labelled "crash" (at launch);
    // a report is deleted once the collector took it.
    void sendPendingCrashReports(const QString &folder);
    // The game account of the analytics library (set at sign-in through RavaveTools::SetTalkingDataGA).
    void setGameAccount(const QString &accountId, int accountType, const QString &name, int level);

private:
    TalkingDataManager();
    void track(const QString &name, const Label &label, const Parameters &parameters);
    QJsonObject timeAndNetwork() const;
    QString netStatus() const;

    mutable QMutex m_mutex; // guards the three fields below
    std::shared_ptr<AnalyticsSdk> m_sdk;
    std::function<ChatSocketStatus()> m_chatSocketStatus;
    std::function<QString()> m_netStatus;
};

} // namespace clawplay
