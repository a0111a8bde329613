#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace clawplay {

// The social sharing and sign-in library as the program uses it: registered once at launch with each
// platform's values; share parameters set up from text, pictures, link, title and content type, then a
// share to one platform whose state changes come back through a callback; and the user of a platform
// (its profile and credential) for a sign-in.
class ShareSdk
{
public:
    // Platform identifiers of the sharing library. Wechat, QQ and SinaWeibo name the platforms as a whole
    // (registration, user information); the others are share targets within them.
    enum Platform : int {
        SinaWeibo = 1,
        QZone = 6,
        WechatSession = 22,
        WechatTimeline = 23,
        QQFriend = 24,
        Wechat = 997,
        QQ = 998,
    };
    enum class ContentType { Auto, Image };
    enum class State { Begin, Success, Fail, Cancel };

    struct Params
    {
        std::optional<QString> text;
        QVariant images; // a QImage, a picture link as text, or a list of them: passed on unchanged
        std::optional<QUrl> url;
        std::optional<QString> title;
        ContentType type = ContentType::Auto;
    };
    using StateHandler = std::function<void(State state, const QString &error)>;

    // One platform's values at registration. `appKey` is the platform's key or secret (QQ's application
    // key, WeChat's application secret, Weibo's application secret): it is kept in memory only and never
    // written anywhere.
    struct PlatformConfig
    {
        Platform platform = QQ;
        QString appId; // QQ and WeChat application id, Weibo application key
        QString appKey;
        QString redirectUrl; // Weibo only
        QString authType;    // QQ and Weibo: kAuthTypeBoth
    };
    static constexpr auto kAuthTypeBoth = "both";

    // A platform's user as the library hands it over: the service's profile and its credential's raw data
    // (for QQ "openid" and "access_token"). Empty raw data means no user.
    struct User
    {
        QJsonObject rawData;
        QJsonObject credentialRawData;
    };
    using UserHandler = std::function<void(State state, const User &user, const QString &error)>;

    virtual ~ShareSdk() = default;

    // Registers the library for the platforms of `configs`, each with its own values; a later call
    // replaces the earlier registration.
    void registerPlatforms(QList<PlatformConfig> configs) { m_registered = std::move(configs); }
    const QList<PlatformConfig> &registeredPlatforms() const { return m_registered; }
    std::optional<PlatformConfig> registration(Platform platform) const;

    static Params setupParams(const std::optional<QString> &text, const QVariant &images,
                              const std::optional<QUrl> &url, const std::optional<QString> &title,
                              ContentType type)
    {
        return Params{text, images, url, title, type};
    }
    virtual bool isInstalled(Platform platform) const = 0;
    virtual void share(Platform platform, const Params &params, StateHandler onStateChanged) = 0;
    // Asks the platform for its signed-in user (authorising first where needed). `onResult` runs once, on
    // the main thread, never inside this call.
    virtual void getUserInfo(Platform platform, UserHandler onResult) = 0;

private:
    QList<PlatformConfig> m_registered;
};

// The desktop form: none of the share applications exists here, so every share and every request for a
// user fails with "not installed". The registration is kept as given.
class DesktopShareSdk final : public ShareSdk
{
public:
    bool isInstalled(Platform) const override { return false; }
    void share(Platform platform, const Params &params, StateHandler onStateChanged) override;
    void getUserInfo(Platform platform, UserHandler onResult) override;
    static QString notInstalledText(Platform platform);
};

} // namespace clawplay
