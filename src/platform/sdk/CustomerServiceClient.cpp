#include "platform/sdk/CustomerServiceClient.h"

namespace clawplay {

CustomerServiceClient::CustomerServiceClient(QObject *parent) : QObject(parent) {}

CustomerServiceClient &CustomerServiceClient::instance()
{
    static CustomerServiceClient *client = new CustomerServiceClient;
    return *client;
}

std::optional<QString> CustomerServiceClient::initialize(const Options &options)
{
    if (options.appKey.trimmed().isEmpty())
        return QStringLiteral("The customer-service app key is missing.");
    m_options = options;
    m_initialized = true;
    return std::nullopt;
}

void CustomerServiceClient::bindDeviceToken(const QByteArray &token)
{
    m_deviceToken = token;
}

void CustomerServiceClient::applicationDidEnterBackground()
{
    m_background = true;
}

void CustomerServiceClient::applicationWillEnterForeground()
{
    m_background = false;
}

void CustomerServiceClient::logout(bool unbindDeviceToken)
{
    if (unbindDeviceToken)
        m_deviceToken.clear();
}

bool CustomerServiceClient::changeAppKey(const QString &appKey)
{
    if (!m_initialized || appKey.trimmed().isEmpty())
        return false;
    m_options.appKey = appKey;
    return true;
}

void CustomerServiceClient::reset()
{
    m_initialized = false;
    m_background = false;
    m_options = {};
    m_deviceToken.clear();
}

} // namespace clawplay
