/*
 * Wraps one API POST in the loading overlay: the overlay goes up before the request is sent, and
 * both outcomes take it down before the caller's callback runs.
 */
#include "widgets/OverlayRequest.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "widgets/LoadViewAccess.h"

#include <QPointer>

namespace clawplay {

void OverlayRequest::post(const QString &path, const QJsonObject &params, const QString &overlayText,
                          QWidget *screen, std::function<void(const QJsonObject &reply)> onReply,
                          std::function<void()> onFailure)
{
    // Without a key window the overlay covers `screen` itself.
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow() ? Window::keyWindow() : screen,
                                                   overlayText);
    QPointer<QWidget> guard(screen);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + path, QStringLiteral("POST"), params, std::nullopt,
        [guard, onReply = std::move(onReply)](const QJsonValue &value) {
            // Removal stands ahead of the guard, because the overlay must go even when `screen`
            // has been destroyed meanwhile.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            // A reply that is not a JSON object reaches the callback as an empty object.
            if (guard && onReply)
                onReply(value.toObject());
        },
        [guard, onFailure = std::move(onFailure)](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (guard && onFailure)
                onFailure();
        });
}

} // namespace clawplay
