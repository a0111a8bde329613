#include "platform/sdk/ShareSdk.h"

namespace clawplay {

QString DesktopShareSdk::notInstalledText(Platform platform)
{
    switch (platform) {
    case SinaWeibo:
        return QStringLiteral("Weibo is not installed");
    case QZone:
    case QQFriend:
        return QStringLiteral("QQ is not installed");
    case WechatSession:
    case WechatTimeline:
        return QStringLiteral("WeChat is not installed");
    }
    return QStringLiteral("not installed");
}

void DesktopShareSdk::share(Platform platform, const Params &, StateHandler onStateChanged)
{
    if (onStateChanged)
        onStateChanged(State::Fail, notInstalledText(platform));
}

} // namespace clawplay
