#pragma once

#include "RoomScreenHarness.h"
#include "Screenshots.h"

#include "platform/media/VideoSurface.h"
#include "room/FailView.h"
#include "room/FirstPageView.h"
#include "room/RoomButton.h"
#include "room/SocketController.h"
#include "room/SuccessAlert.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"

#include <QPushButton>

// Playing in a room against the real back-end: taps at window coordinates, the pad, the back-end's game
// controls, what the back-end received and where the claw is in the decoded video.
struct GameHarness
{
    RoomScreenHarness room;

    QWidget *window() const { return room.window.get(); }

    // The client goes away (window, screens, sockets) and starts again, signed in; the back-end goes on.
    void restartClient()
    {
        room.closeAlerts();
        room.window.reset();
        clawplay::SocketController::share().disConnect();
        clawplay::ChatSocketController::share()->disConnect();
        room.window = std::make_unique<clawplay::Window>();
        auto *lobby = new clawplay::ViewController;
        room.navigation = new clawplay::NavigationController(lobby);
        room.window->setRootViewController(room.navigation);
        room.window->makeKeyAndVisible();
        clawplay::ChatSocketController::share()->initSocket();
        clawplay::ChatSocketController::share()->setRoomId(QStringLiteral("-1"));
    }

    // Taps the middle of a widget through the window, when the player can see it there.
    bool tap(QWidget *widget)
    {
        if (!RoomScreenHarness::onScreen(widget))
            return false;
        const QPoint point = RoomScreenHarness::centreInWindow(widget);
        QWidget *target = window()->childAt(point);
        if (target != widget && !widget->isAncestorOf(target))
            return false;
        return tapWindow(window(), point);
    }
    // Press and release of a pad button through the window; a release point outside the button is given
    // in window coordinates.
    QWidget *press(clawplay::RoomDetailCtrl *r, int tag)
    {
        QWidget *button = nullptr;
        // The loading overlay of the request that started the game may still be going away, and the pad
        // may be built anew when the room's update and the game reply cross.
        const bool uncovered = QTest::qWaitFor(
            [&] {
                button = padButton(r, tag);
                return RoomScreenHarness::onScreen(button) &&
                       window()->childAt(RoomScreenHarness::centreInWindow(button)) == button;
            },
            5000);
        if (!uncovered) {
            QWidget *cover = button ? window()->childAt(RoomScreenHarness::centreInWindow(button)) : nullptr;
            qWarning() << "pad button" << tag << "covered by" << cover;
            return nullptr;
        }
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        return button;
    }
    static void release(QWidget *button, std::optional<QPoint> outsideInWindow = std::nullopt)
    {
        const QPoint local =
            outsideInWindow ? button->mapFrom(button->window(), *outsideInWindow) : button->rect().center();
        QTest::mouseRelease(button, Qt::LeftButton, {}, local);
    }
    static QWidget *padButton(clawplay::RoomDetailCtrl *r, int tag)
    {
        if (!r || !r->firstPageView() || !r->firstPageView()->controlView())
            return nullptr;
        return clawplay::FirstPageView::viewWithTag(r->firstPageView()->controlView(), tag);
    }
    static QWidget *stateButton(clawplay::RoomDetailCtrl *r)
    {
        if (!r || !r->firstPageView() || !r->firstPageView()->userStateView())
            return nullptr;
        return clawplay::FirstPageView::viewWithTag(r->firstPageView()->userStateView(),
                                                    clawplay::FirstPageView::kStateButtonTag);
    }
    static clawplay::RoomButton *againButton(clawplay::RoomDetailCtrl *r)
    {
        if (!r || !r->firstPageView() || !r->firstPageView()->againView())
            return nullptr;
        return qobject_cast<clawplay::RoomButton *>(clawplay::FirstPageView::viewWithTag(
            r->firstPageView()->againView(), clawplay::FirstPageView::kAgainButtonTag));
    }
    // The custom alert on screen, or null.
    clawplay::CustomAlert *customAlert() const
    {
        for (clawplay::CustomAlert *alert : window()->findChildren<clawplay::CustomAlert *>()) {
            if (alert->isVisible())
                return alert;
        }
        return nullptr;
    }

    QJsonObject game(const QString &roomId = QStringLiteral("1011"))
    {
        return room.backend.control(QStringLiteral("game/state"), {{"roomId", roomId}})
            .value(QStringLiteral("data"))
            .toObject();
    }
    void config(const QJsonObject &body) { room.backend.control(QStringLiteral("game/config"), body); }
    void forceResult(const QString &result, const QString &roomId = QStringLiteral("1011"))
    {
        room.backend.control(QStringLiteral("game/result"), {{"roomId", roomId}, {"result", result}});
    }
    // The control codes the back-end took from this player, in order.
    QStringList controlsReceived()
    {
        QStringList out;
        const QJsonArray received = room.backend.control(QStringLiteral("roomsocket/log"))
                                        .value(QStringLiteral("data"))
                                        .toObject()
                                        .value(QStringLiteral("received"))
                                        .toArray();
        for (const QJsonValue &entry : received) {
            if (entry[u"op"].toString() == QLatin1String("WAWAJI_OPERATION") && entry[u"accepted"].toBool())
                out.append(entry[u"message"][u"controlMsg"].toString());
        }
        return out;
    }
    int requestsTo(const QString &path)
    {
        return int(room.backend.requestsTo(QStringLiteral("/api/") + path).size());
    }
    int coins(const QString &userId = QStringLiteral("10001"))
    {
        for (const QJsonValue &user : room.backend.state().value(QStringLiteral("users")).toArray()) {
            if (user[u"userId"].toString() == userId)
                return user[u"coins"].toInt();
        }
        return -1;
    }
    // Another player's session and an API call made as that player.
    QJsonObject postAs(const QString &userId, const QString &path, QJsonObject body)
    {
        // This player speaks with the client's own session (a new one would end the client's).
        const QString uuid = userId == QLatin1String("10001")
                                 ? room.uuid
                                 : room.backend.createSession(userId).value("uuid").toString();
        body.insert("userId", userId);
        body.insert("uuid", uuid);
        const auto answer = BackendProcess::fetch("POST", room.backend.apiBase() + path,
                                                  QJsonDocument(body).toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(answer.body).object();
    }

    // Where the claw hangs across the newest picture of the game camera, 0..1 of the box (the scene draws
    // the claw's body, light grey, at 0.1 + 0.8 x of the width, a fifth of the way down); -1 when none.
    static double clawInPicture(const QImage &picture)
    {
        if (picture.isNull())
            return -1;
        const int y = int(picture.height() * 0.23);
        double sum = 0;
        int n = 0;
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 150 && qAbs(c.red() - c.green()) < 25 && qAbs(c.green() - c.blue()) < 25) {
                sum += x;
                ++n;
            }
        }
        if (n < 3)
            return -1;
        return ((sum / n) / picture.width() - 0.1) / 0.8;
    }
    static QImage gamePicture()
    {
        clawplay::VideoSurface *layer = clawplay::SocketController::share().currentLayer();
        return layer ? layer->picture() : QImage();
    }
};
