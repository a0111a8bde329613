/*
 * Stores the application id and reports success, although requests are always refused.
 */
#include "platform/sdk/WeChatDesktop.h"

namespace clawplay {

WeChatDesktop::WeChatDesktop(QObject *parent) : WeChatApi(parent) {}

WeChatDesktop::~WeChatDesktop() = default;

bool WeChatDesktop::registerApp(const QString &appId)
{
    m_appId = appId;
    return true;
}

} // namespace clawplay
