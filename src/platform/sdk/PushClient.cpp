/*
 * Keeps what the application told the push service in plain fields and turns a remote notification
 * into a signal. handleRemoteNotification() picks the ids and the payload text out of the JSON and
 * hands them to receivePayload(), which emits them; acknowledgements are only collected.
 */
#include "platform/sdk/PushClient.h"

namespace clawplay {

PushClient::PushClient(QObject *parent) : QObject(parent) {}

PushClient &PushClient::instance()
{
    static PushClient *client = new PushClient;
    return *client;
}

void PushClient::reset()
{
    m_started = false;
    m_appId.clear();
    m_deviceToken.clear();
    m_alias.clear();
    m_aliasSequence.clear();
    m_acks.clear();
}

void PushClient::start(const QString &appId, const QString &appKey, const QString &appSecret)
{
    // Key and secret would authenticate us to the service; none is reachable here, so they are not kept.
    Q_UNUSED(appKey);
    Q_UNUSED(appSecret);
    m_appId = appId;
    m_started = true;
}

void PushClient::registerDeviceToken(const QString &token)
{
    m_deviceToken = token;
}

void PushClient::bindAlias(const QString &alias, const QString &sequence)
{
    m_alias = alias;
    m_aliasSequence = sequence;
}

void PushClient::handleRemoteNotification(const QJsonObject &payload)
{
    // The task id inside "_ge_" wins. The top-level one is the default, used when the nested value
    // is missing or not a string; a nested empty string stays empty.
    const QString taskId = payload.value(QStringLiteral("_ge_"))
                               .toObject()
                               .value(QStringLiteral("taskId"))
                               .toString(payload.value(QStringLiteral("taskId")).toString());
    const QString messageId = payload.value(QStringLiteral("messageId")).toString();
    // One id is enough; with neither, the notification is dropped without a signal. A payload that
    // is not a JSON string arrives as empty bytes.
    if (!taskId.isEmpty() || !messageId.isEmpty())
        receivePayload(taskId, messageId, payload.value(QStringLiteral("payload")).toString().toUtf8());
}

void PushClient::sendFeedbackAction(int actionId, const QString &taskId, const QString &messageId)
{
    // Duplicates are kept, and the list grows until reset().
    m_acks.append({actionId, taskId, messageId});
}

void PushClient::receivePayload(const QString &taskId, const QString &messageId, const QByteArray &payload)
{
    Q_EMIT payloadReceived(taskId, messageId, payload);
}

} // namespace clawplay
