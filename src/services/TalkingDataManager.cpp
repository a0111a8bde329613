#include "services/TalkingDataManager.h"

#include "platform/core/AppConfig.h"
#include "platform/core/Dispatch.h"
#include "platform/sdk/CrashReport.h"
#include "platform/sdk/HttpAnalyticsSdk.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QThread>

namespace clawplay {

namespace {

const QString kChannel = QStringLiteral("appstore");

// Fields that carry credentials in requests and sign-in data, by exact name (compared in lower case).
const QSet<QString> &credentialFields()
{
    static const QSet<QString> fields{
        QStringLiteral("uuid"),          QStringLiteral("password"),     QStringLiteral("passwd"),
        QStringLiteral("pwd"),           QStringLiteral("autologinmsg"), QStringLiteral("access_token"),
        QStringLiteral("refresh_token"), QStringLiteral("accesstoken"),  QStringLiteral("refreshtoken"),
        QStringLiteral("token"),         QStringLiteral("secret"),       QStringLiteral("sign"),
        QStringLiteral("signature"),
    };
    return fields;
}

// Name parts that say a field holds a credential ("inputPassWord", "wxAppKey", "paySign", "deviceToken").
const QStringList &credentialMarkers()
{
    static const QStringList markers{QStringLiteral("password"), QStringLiteral("passwd"),
                                     QStringLiteral("token"), QStringLiteral("secret"),
                                     QStringLiteral("signature")};
    return markers;
}

// The explicit list of fields let through whatever their name says: those the wrapper adds itself. Only
// the name is exempt; an object or array under one of them is cleaned like any other.
const QSet<QString> &allowedFields()
{
    static const QSet<QString> fields{QStringLiteral("userName"),        QStringLiteral("userId"),
                                      QStringLiteral("currentDate"),     QStringLiteral("networkState"),
                                      QStringLiteral("ChatSocketState"), QStringLiteral("urlstring"),
                                      QStringLiteral("error"),           QStringLiteral("errorMessage")};
    return fields;
}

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
    // Name, label and parameters go out as given: parameters without a label are sent with no label
    // rather than being dropped.
    track(eventName, label, parameter);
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
    track(name, label, parameters);
}

void TalkingDataManager::sendAFNMessage(const QString &eventName, const Label &label,
                                        const Parameters &parameter)
{
    QJsonObject parameters = timeAndNetwork();
    addAll(parameters, parameter);
    track(eventName, label, parameters);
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

namespace {

QJsonValue cleanedValue(const QJsonValue &value);

QJsonArray cleanedArray(const QJsonArray &array)
{
    QJsonArray cleaned;
    for (const QJsonValue &item : array)
        cleaned.append(cleanedValue(item));
    return cleaned;
}

// Objects and arrays at any depth are cleaned too: a credential inside a nested reply or a list of
// records is as secret as one at the top.
QJsonValue cleanedValue(const QJsonValue &value)
{
    if (value.isObject())
        return TalkingDataManager::withoutCredentials(value.toObject());
    if (value.isArray())
        return cleanedArray(value.toArray());
    return value;
}

} // namespace

QJsonObject TalkingDataManager::withoutCredentials(const QJsonObject &parameters)
{
    QJsonObject cleaned;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!isCredentialField(it.key()))
            cleaned.insert(it.key(), cleanedValue(it.value()));
    }
    return cleaned;
}

bool TalkingDataManager::isCredentialField(const QString &key)
{
    if (allowedFields().contains(key))
        return false;
    const QString lower = key.toLower();
    if (credentialFields().contains(lower))
        return true;
    for (const QString &marker : credentialMarkers()) {
        if (lower.contains(marker))
            return true;
    }
    // "appKey", "WXKEY", "privateKey", "paySign", "userPwd": a key, a signature or a password by its ending.
    return lower.endsWith(QLatin1String("key")) || lower.endsWith(QLatin1String("sign")) ||
           lower.endsWith(QLatin1String("pwd"));
}

void TalkingDataManager::track(const QString &name, const Label &label, const Parameters &parameters)
{
    const std::shared_ptr<AnalyticsSdk> library = sdk();
    if (parameters)
        library->trackEvent(name, label, withoutCredentials(*parameters));
    else
        library->trackEvent(name, label, std::nullopt);
}

void TalkingDataManager::sendPendingCrashReports(const QString &folder)
{
    for (const QJsonObject &report : CrashReport::takePending(folder))
        sendBaseMessage(QStringLiteral("crashLog"), QStringLiteral("crash"), report);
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
