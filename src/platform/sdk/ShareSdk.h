#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace clawplay {

// The social sharing library as the program uses it: share parameters set up from text, pictures, link,
// title and content type, then a share to one platform whose state changes come back through a callback.
class ShareSdk
{
public:
    // Platform identifiers of the sharing library.
    enum Platform : int {
        SinaWeibo = 1,
        QZone = 6,
        WechatSession = 22,
        WechatTimeline = 23,
        QQFriend = 24,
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

    virtual ~ShareSdk() = default;

    static Params setupParams(const std::optional<QString> &text, const QVariant &images,
                              const std::optional<QUrl> &url, const std::optional<QString> &title,
                              ContentType type)
    {
        return Params{text, images, url, title, type};
    }
    virtual bool isInstalled(Platform platform) const = 0;
    virtual void share(Platform platform, const Params &params, StateHandler onStateChanged) = 0;
};

// The desktop form: none of the share applications exists here, so every share fails at once with
// "not installed".
class DesktopShareSdk final : public ShareSdk
{
public:
    bool isInstalled(Platform) const override { return false; }
    void share(Platform platform, const Params &params, StateHandler onStateChanged) override;
    static QString notInstalledText(Platform platform);
};

} // namespace clawplay
