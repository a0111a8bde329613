#pragma once

#include "platform/sdk/ShareSdk.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace clawplay {

// The one door between the share panels and the sharing library: builds the share content and starts a
// share to one of five targets; the library's state changes go to the caller's result callback unchanged.
// Main thread only.
class ShareInstance final
{
public:
    using State = ShareSdk::State;
    using Result = std::function<void(State state)>;
    using Text = std::optional<QString>;

    static ShareInstance &shareInstance();

    // The sharing library (the desktop one unless replaced, e.g. by a test's fake).
    void setSdk(std::shared_ptr<ShareSdk> sdk);
    std::shared_ptr<ShareSdk> sdk() const { return m_sdk; }

    // `img`: a QImage, a picture link as text, or a list of them, passed on unchanged; `url`: a link as
    // text, sent only when it forms a valid URL.
    void initShareContent(const Text &text, const QVariant &image, const Text &title, const Text &url);
    void shareWxFriend(const Text &text, const QVariant &img, const Text &title, const Text &url,
                       Result result);
    void shareWxMoment(const Text &text, const QVariant &img, const Text &title, const Text &url,
                       Result result);
    void shareSinaWeibo(const Text &text, const QVariant &img, const Text &title, const Text &url,
                        Result result);
    void shareQQFirend(const Text &text, const QVariant &img, const Text &title, const Text &url,
                       Result result);
    // With `isShareText` the library picks the content type; without it the share is a picture share.
    void shareQQZone(const Text &text, const QVariant &img, const Text &title, const Text &url,
                     bool isShareText, Result result);

    // The parameters of the share in progress (the last one).
    const ShareSdk::Params &shareParams() const { return m_shareParams; }

private:
    ShareInstance();
    void share(ShareSdk::Platform platform, Result result);

    std::shared_ptr<ShareSdk> m_sdk;
    ShareSdk::Params m_shareParams;
};

} // namespace clawplay
