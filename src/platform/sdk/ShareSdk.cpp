/*
 * Answers share and user requests with a failure text chosen by platform, and looks up registered
 * values. share() calls back before it returns, getUserInfo() later from the event loop.
 */
#include "platform/sdk/ShareSdk.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace clawplay {

QString DesktopShareSdk::notInstalledText(Platform platform)
{
    switch (platform) {
    case SinaWeibo:
        return QStringLiteral("设备未安装微博");
    case QZone:
    case QQFriend:
    case QQ:
        return QStringLiteral("设备未安装QQ");
    case WechatSession:
    case WechatTimeline:
    case Wechat:
        return QStringLiteral("设备未安装微信");
    }
    // Reached only by a number outside the enumerators cast to Platform.
    return QStringLiteral("设备未安装该应用");
}

std::optional<ShareSdk::PlatformConfig> ShareSdk::registration(Platform platform) const
{
    // Matches the exact platform, first entry first: with only Wechat registered, asking for
    // WechatSession gives nothing.
    for (const PlatformConfig &config : m_registered) {
        if (config.platform == platform)
            return config;
    }
    return std::nullopt;
}

void DesktopShareSdk::getUserInfo(Platform platform, UserHandler onResult)
{
    if (!onResult)
        return;
    // Delivered later, as the library would after asking the platform's application.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [onResult = std::move(onResult), platform] {
            onResult(State::Fail, User{}, notInstalledText(platform));
        },
        Qt::QueuedConnection);
}

void DesktopShareSdk::share(Platform platform, const Params &, StateHandler onStateChanged)
{
    if (onStateChanged)
        onStateChanged(State::Fail, notInstalledText(platform));
}

} // namespace clawplay
