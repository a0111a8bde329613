#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class QWidget;

namespace clawplay {

// A request the player waits for: the blocking loading overlay shows `overlayText` over the key window
// while `params` are POSTed to the API base plus `path`, and goes when the answer comes, whatever it is.
// `onReply` gets the reply object, `onFailure` runs after a failed transport; neither runs once `screen`
// is gone.
class OverlayRequest final
{
public:
    static void post(const QString &path, const QJsonObject &params, const QString &overlayText,
                     QWidget *screen, std::function<void(const QJsonObject &reply)> onReply,
                     std::function<void()> onFailure);
};

} // namespace clawplay
