#include "services/TalkingDataManager.h"

#include "platform/core/AppConfig.h"
#include "platform/core/Dispatch.h"
#include "platform/sdk/CrashReport.h"
#include "platform/sdk/HttpAnalyticsSdk.h"
#include "services/AnalyticsEvents.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QList>
#include <QThread>

namespace clawplay {

namespace {

const QString kChannel = QStringLiteral("appstore");

// The caller's parameters over the ones the wrapper made (a caller's value wins).
void addAll(QJsonObject &parameters, const TalkingDataManager::Parameters &extra)
{
    if (!extra)
        return;
    for (auto it = extra->begin(); it != extra->end(); ++it)
        parameters.insert(it.key(), it.value());
}

} // namespace

TalkingDataManager &TalkingDataManager::shareInstance()
{
    static TalkingDataManager instance; // thread-safe once-only creation
    return instance;
}

TalkingDataManager::TalkingDataManager() = default;

void TalkingDataManager::setSdk(std::shared_ptr<AnalyticsSdk> sdk)
{
    QMutexLocker lock(&m_mutex);
    m_sdk = std::move(sdk);
}

std::shared_ptr<AnalyticsSdk> TalkingDataManager::sdk()
{
    QMutexLocker lock(&m_mutex);
    if (!m_sdk) {
        const QUrl collector(AppConfig::instance().value(QStringLiteral("analytics/url"), QString()));
        auto *sink = new HttpAnalyticsSdk(collector);
        // The sink posts from the main thread and lives as long as the program: it is never deleted, so
        // that no late event meets a destroyed network manager. The list keeps every sink made here known
        // (one in a run of the program; a test that replaces the sink makes more) until the very end.
        static auto *const sinks = new QList<HttpAnalyticsSdk *>;
        sink->moveToThread(QCoreApplication::instance()->thread());
        sinks->append(sink);
        m_sdk = std::shared_ptr<AnalyticsSdk>(sink, [](AnalyticsSdk *) {});
    }
    return m_sdk;
}

void TalkingDataManager::setChatSocketStatusSource(std::function<ChatSocketStatus()> source)
{
    QMutexLocker lock(&m_mutex);
    m_chatSocketStatus = std::move(source);
}

void TalkingDataManager::setNetStatusSource(std::function<QString()> source)
{
    QMutexLocker lock(&m_mutex);
    m_netStatus = std::move(source);
}

void TalkingDataManager::initTalkingData()
{
    const std::shared_ptr<AnalyticsSdk> library = sdk();
    library->startSession(AppConfig::instance().value(QStringLiteral("analytics/appId"), QString()),
                          kChannel);
    library->setLogEnabled(false);
    library->setExceptionReportEnabled(true);
    library->setSignalReportEnabled(true);
}

void TalkingDataManager::sendBaseMessage(const QString &eventName, const Label &label,
                                         const Parameters &parameter)
{
    // Name and label go out as given, the parameters as documented: parameters without a label are sent
    // with no label rather than being dropped.
    track(eventName, label,
          parameter
              ? Parameters(AnalyticsEvents::documented(AnalyticsEvents::Sender::Base, eventName, *parameter))
              : std::nullopt);
}

void TalkingDataManager::sendOPMessage(const QString &eventName, const Label &label,
                                       const Parameters &parameter)
{
    ChatSocketStatus socket;
    {
        QMutexLocker lock(&m_mutex);
        if (m_chatSocketStatus)
            socket = m_chatSocketStatus();
    }
    const QString network = netStatus();
    QString name = eventName;
    if (network == RavaveTools::kNetNotReachable || network == RavaveTools::kNetUnknown)
        name += QLatin1Char('_') + network;
    if (!socket.open)
        name += QLatin1Char('_') + socket.text;

    QJsonObject parameters{{QStringLiteral("userName"), DataUtil::nickName()},
                           {QStringLiteral("userId"), DataUtil::userID()},
                           {QStringLiteral("currentDate"), RavaveTools::getCurrentDate()},
                           {QStringLiteral("networkState"), network},
                           {QStringLiteral("ChatSocketState"), socket.text}};
    addAll(parameters, parameter);
    track(name, label,
          AnalyticsEvents::documented(AnalyticsEvents::Sender::Operation, eventName, parameters));
}

void TalkingDataManager::sendAFNMessage(const QString &eventName, const Label &label,
                                        const Parameters &parameter)
{
    QJsonObject parameters = timeAndNetwork();
    addAll(parameters, parameter);
    track(eventName, label,
          AnalyticsEvents::documented(AnalyticsEvents::Sender::Failure, eventName, parameters));
}

void TalkingDataManager::sendSocketMessage(const QString &eventName, const Label &label,
                                           const Parameters &parameter)
{
    sendAFNMessage(eventName, label, parameter);
}

void TalkingDataManager::sendDecoderMessage(const QString &eventName, const Label &label,
                                            const Parameters &parameter)
{
    QJsonObject parameters = timeAndNetwork();
    addAll(parameters, parameter);
    parameters = AnalyticsEvents::documented(AnalyticsEvents::Sender::Failure, eventName, parameters);
    // The time and network state are those of the call; the event leaves from the main thread later.
    QObject *app = QCoreApplication::instance();
    runOnMain(app, [this, app, eventName, label, parameters] {
        after(500, app, [this, eventName, label, parameters] { track(eventName, label, parameters); });
    });
}

void TalkingDataManager::setGameAccount(const QString &accountId, int accountType, const QString &name,
                                        int level)
{
    sdk()->setGameAccount(accountId, accountType, name, level);
}

void TalkingDataManager::track(const QString &name, const Label &label, const Parameters &parameters)
{
    sdk()->trackEvent(name, label, parameters);
}

void TalkingDataManager::sendPendingCrashReports(const QString &folder)
{
    // Each report stays on disk until the collector took it: a launch that cannot reach the collector
    // leaves it for the next one.
    const QString event = QStringLiteral("crashLog");
    for (const CrashReport::Pending &report : CrashReport::pending(folder)) {
        sdk()->trackDeliveredEvent(
            event, QStringLiteral("crash"),
            AnalyticsEvents::documented(AnalyticsEvents::Sender::Base, event, report.report),
            [report](bool delivered) {
                if (delivered)
                    CrashReport::discard(report);
            });
    }
}

QJsonObject TalkingDataManager::timeAndNetwork() const
{
    return {{QStringLiteral("currentDate"), RavaveTools::getCurrentDate()},
            {QStringLiteral("networkState"), netStatus()}};
}

QString TalkingDataManager::netStatus() const
{
    std::function<QString()> source;
    {
        QMutexLocker lock(&m_mutex);
        source = m_netStatus;
    }
    return source ? source() : RavaveTools::getCurrentNetStatus();
}

} // namespace clawplay
