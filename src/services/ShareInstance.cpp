/*
 * Shares content in two steps: the parameters are built into m_shareParams, then handed with a
 * target platform to the current SDK object. Each public share method rebuilds the parameters
 * first, so nothing from an earlier share is carried over. The SDK's answer reaches the caller's
 * callback as a state alone.
 */
#include "services/ShareInstance.h"

#include <QUrl>

namespace clawplay {

namespace {

// No link results from a missing or empty text, from one that strict parsing rejects, or from one
// without a scheme, such as "page/1".
std::optional<QUrl> linkFrom(const ShareInstance::Text &url)
{
    if (!url || url->isEmpty())
        return std::nullopt;
    const QUrl link(*url, QUrl::StrictMode);
    if (!link.isValid() || link.scheme().isEmpty())
        return std::nullopt;
    return link;
}

} // namespace

ShareInstance &ShareInstance::shareInstance()
{
    static ShareInstance instance;
    return instance;
}

ShareInstance::ShareInstance() : m_sdk(std::make_shared<DesktopShareSdk>()) {}

// Null brings back the desktop SDK, so m_sdk can be used without a null test in share().
void ShareInstance::setSdk(std::shared_ptr<ShareSdk> sdk)
{
    m_sdk = sdk ? std::move(sdk) : std::make_shared<DesktopShareSdk>();
}

void ShareInstance::initShareContent(const Text &text, const QVariant &image, const Text &title,
                                     const Text &url)
{
    m_shareParams = ShareSdk::setupParams(text, image, linkFrom(url), title, ShareSdk::ContentType::Auto);
}

void ShareInstance::shareWxFriend(const Text &text, const QVariant &img, const Text &title, const Text &url,
                                  Result result)
{
    initShareContent(text, img, title, url);
    share(ShareSdk::WechatSession, std::move(result));
}

void ShareInstance::shareWxMoment(const Text &text, const QVariant &img, const Text &title, const Text &url,
                                  Result result)
{
    initShareContent(text, img, title, url);
    share(ShareSdk::WechatTimeline, std::move(result));
}

void ShareInstance::shareSinaWeibo(const Text &text, const QVariant &img, const Text &title, const Text &url,
                                   Result result)
{
    initShareContent(text, img, title, url);
    share(ShareSdk::SinaWeibo, std::move(result));
}

void ShareInstance::shareQQFirend(const Text &text, const QVariant &img, const Text &title, const Text &url,
                                  Result result)
{
    initShareContent(text, img, title, url);
    share(ShareSdk::QQFriend, std::move(result));
}

// Unlike the other targets, this one can force the content type: with `isShareText` false it is
// Image instead of Auto, though text, title and link are still passed.
void ShareInstance::shareQQZone(const Text &text, const QVariant &img, const Text &title, const Text &url,
                                bool isShareText, Result result)
{
    if (isShareText)
        initShareContent(text, img, title, url);
    else
        m_shareParams = ShareSdk::setupParams(text, img, linkFrom(url), title, ShareSdk::ContentType::Image);
    share(ShareSdk::QZone, std::move(result));
}

void ShareInstance::share(ShareSdk::Platform platform, Result result)
{
    // The callback is moved into the lambda so that it outlives this call. It may be empty, and
    // calling an empty std::function would throw, hence the test.
    m_sdk->share(platform, m_shareParams, [result = std::move(result)](State state, const QString &) {
        if (result)
            result(state);
    });
}

} // namespace clawplay
