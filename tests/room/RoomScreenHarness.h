#pragma once

#include "Alerts.h"
#include "BackendProcess.h"

#include "dolls/DollScreens.h"
#include "personal/PersonalScreens.h"
#include "wallet/WalletScreens.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "room/ChatSocketController.h"
#include "room/RoomDetailCtrl.h"
#include "room/RoomEnterCheck.h"
#include "room/SocketController.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The room screen the way a player reaches it: signed in (a session of the back-end's player 10001), in a
// phone window whose navigation stack holds a plain screen standing in for the lobby, with the room socket
// open; rooms are opened through the room-entry check against the real back-end.
class RoomScreenHarness final
{
public:
    QTemporaryDir home;
    BackendProcess backend;
    std::unique_ptr<clawplay::Window> window;
    QPointer<clawplay::NavigationController> navigation;
    QString uuid;

    // Call from initTestCase.
    bool start()
    {
        qputenv("CLAWPLAY_SETTINGS_FILE", home.filePath("defaults.ini").toUtf8());
        qputenv("CLAWPLAY_SECURE_STORE", "file");
        qputenv("CLAWPLAY_SECURE_DIR", home.filePath("secure").toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        clawplay::Animations::setEnabled(false);
        // The screens the room opens by name (recharge, invitation, a player's dolls), as the program
        // registers them at launch.
        registerWalletScreens();
        registerDollScreens();
        registerPersonalScreens();
        return backend.start();
    }

    // Call from init: a fresh back-end, session, stores and window; the room socket open in the lobby.
    void reset(bool guidesSeen = true)
    {
        closeAlerts();
        window.reset();
        // The video socket of an earlier test's game goes with its room.
        clawplay::SocketController::share().disConnect();
        backend.reset();
        uuid = backend.createSession(QStringLiteral("10001")).value(QStringLiteral("uuid")).toString();
        const auto gateway = BackendProcess::fetch("POST", backend.gatewayUrl(), "{}");
        const QJsonObject paths = QJsonDocument::fromJson(gateway.body).object();
        clawplay::DataUtil::setServerPath(paths.value(QStringLiteral("serverPath")).toString());
        clawplay::DataUtil::setSocketPath(paths.value(QStringLiteral("websocketPath")).toString());
        clawplay::DataUtil::setAvatarPath(paths.value(QStringLiteral("imagePath")).toString());
        clawplay::DataUtil::setUserID(QStringLiteral("10001"));
        clawplay::DataUtil::setUuid(uuid);
        clawplay::DataUtil::setRemainCoins(QStringLiteral("100"));
        clawplay::DataUtil::setScores(QStringLiteral("50"));
        clawplay::DataUtil::setCurFiveMessages(QString());
        clawplay::DataUtil::setIsNeedShowGuidePage(guidesSeen ? QStringLiteral("0") : QString());
        clawplay::DataUtil::setIsNeedShowChatGuidePage(guidesSeen ? QStringLiteral("1") : QString());
        window = std::make_unique<clawplay::Window>();
        auto *lobby = new clawplay::ViewController;
        lobby->setObjectName(QStringLiteral("lobbyStandIn"));
        navigation = new clawplay::NavigationController(lobby);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        clawplay::ChatSocketController *socket = clawplay::ChatSocketController::share();
        socket->disConnect();
        socket->initSocket();
        socket->setRoomId(QStringLiteral("-1"));
    }

    bool socketOpen() const
    {
        return clawplay::ChatSocketController::share()->getConnectStatus() == QStringLiteral("open");
    }

    // Opens a room through the entry check; the room on top, or nullptr.
    clawplay::RoomDetailCtrl *openRoom(const QJsonValue &roomId, clawplay::RoomEnterOptions options = {})
    {
        bool done = false;
        clawplay::RoomDetailCtrl *opened = nullptr;
        clawplay::RoomEnterCheck::getenterRoomCheckReq(roomId, navigation, options,
                                                       [&](clawplay::RoomDetailCtrl *room) {
                                                           opened = room;
                                                           done = true;
                                                       });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return nullptr;
        if (opened)
            navigation->finishTransition();
        return opened;
    }

    // A game of this player granted by the back-end, the way "room/intend/play" grants one.
    bool grantGame(const QJsonValue &roomId)
    {
        const QJsonObject body{{"userId", "10001"}, {"uuid", uuid}, {"roomId", roomId}};
        const auto answer =
            BackendProcess::fetch("POST", backend.apiBase() + QStringLiteral("room/intend/play"),
                                  QJsonDocument(body).toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(answer.body)
            .object()
            .value("data")
            .toObject()
            .value("playing")
            .toBool();
    }

    // Back-end controls of the room.
    QJsonObject roomControl(const QString &name, const QJsonObject &body)
    {
        return backend.control(QStringLiteral("room/") + name, body);
    }
    QJsonObject send(const QJsonObject &body)
    {
        return backend.control(QStringLiteral("roomsocket/send"), body);
    }
    // The connections in a room as the back-end sees them.
    int connectionsIn(const QString &roomId)
    {
        int n = 0;
        const QJsonArray connections = backend.control(QStringLiteral("roomsocket/log"))
                                           .value(QStringLiteral("data"))
                                           .toObject()
                                           .value(QStringLiteral("connections"))
                                           .toArray();
        for (const QJsonValue &connection : connections)
            n += connection[u"roomId"].toString() == roomId;
        return n;
    }

    // Sends this player a chat line from the server and waits until `room` has taken it: every message the
    // server sent before it has been handled by then, as the socket hands them over in order. A check that
    // a message changed nothing comes after this.
    bool roomCaughtUp(clawplay::RoomDetailCtrl *room)
    {
        static int serial = 0;
        const QString marker = QStringLiteral("marker %1").arg(++serial);
        send({{"userId", "10001"},
              {"op", "CHAT"},
              {"data", QJsonObject{{"fromNickName", "系统"}, {"content", marker}}}});
        return QTest::qWaitFor(
            [&] {
                return room && !room->chatMsgArr().isEmpty() &&
                       room->chatMsgArr().last()[u"content"].toString() == marker;
            },
            10000);
    }
    // Sends a chat line over this player's room socket and waits until the server has it: everything the
    // client sent on the socket before it has reached the server by then.
    bool serverCaughtUp()
    {
        static int serial = 0;
        const QString marker = QStringLiteral("client marker %1").arg(++serial);
        clawplay::ChatSocketController::share()->sendChatMsg(marker);
        return QTest::qWaitFor(
            [&] {
                const QJsonArray received = backend.control(QStringLiteral("roomsocket/log"))
                                                .value(QStringLiteral("data"))
                                                .toObject()
                                                .value(QStringLiteral("received"))
                                                .toArray();
                for (const QJsonValue &entry : received) {
                    if (entry[u"message"][u"content"].toString() == marker)
                        return true;
                }
                return false;
            },
            10000);
    }

    static QStringList alertTexts() { return visibleAlertTexts(); }
    static void closeAlerts() { dismissAlerts(); }

    // A widget is what the player sees: visible, inside the window and not covered by its own geometry.
    static bool onScreen(const QWidget *widget)
    {
        if (!widget || !widget->isVisible())
            return false;
        const QRect inWindow(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
        return widget->window()->rect().intersects(inWindow);
    }
    static QPoint centreInWindow(const QWidget *widget)
    {
        return widget->mapTo(widget->window(), widget->rect().center());
    }
};
