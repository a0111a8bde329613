#pragma once

#include "LaunchHarness.h"

#include "lobby/HomeCtrl.h"
#include "platform/ui/NavigationController.h"
#include "room/ChatSocketController.h"
#include "room/RoomDetailCtrl.h"
#include "room/RoomEnterCheck.h"
#include "services/DataUtil.h"
#include "signin/LoginManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// The client launched against the real back-end with a signed-in player in the lobby, and the room
// socket's reconnect budget set by the operator's configuration: `retryTimes` attempts after a failure,
// `retryIntervalMs` apart (whole seconds; the socket keeps its own one-second floor between attempts).
class SurvivalHarness final
{
public:
    LaunchHarness app;
    QTemporaryDir dir;
    QString userId = QStringLiteral("10001");

    bool start() { return app.startBackend(); }

    // A fresh install, a launch and the lobby on screen.
    HomeCtrl *openLobby(int retryTimes, int retryIntervalMs)
    {
        app.resetAll();
        QJsonObject config =
            QJsonDocument::fromJson(
                BackendProcess::fetch("POST", app.backend().apiBase() + "misc/global/config", "{}").body)
                .object()
                .value(QStringLiteral("data"))
                .toObject();
        config.remove(QStringLiteral("tpInfo"));
        QJsonObject other = config.value(QStringLiteral("otherInfo")).toObject();
        other.insert(QStringLiteral("socketRetryTimes"), retryTimes);
        other.insert(QStringLiteral("socketRetryInterval"), retryIntervalMs);
        config.insert(QStringLiteral("otherInfo"), other);
        app.backend().setState({{QStringLiteral("globalConfig"), config}});
        app.launch();
        if (!QTest::qWaitFor([] { return !clawplay::DataUtil::configMsg().isEmpty(); }, 15000))
            return nullptr;
        const QJsonObject session = app.backend().createSession(userId);
        clawplay::DataUtil::setUserID(userId);
        clawplay::DataUtil::setUuid(session.value(QStringLiteral("uuid")).toString());
        clawplay::DataUtil::setRemainCoins(QStringLiteral("100"));
        clawplay::DataUtil::setIsNeedShowGuidePage(QStringLiteral("0"));
        clawplay::DataUtil::setIsNeedShowChatGuidePage(QStringLiteral("1"));
        LoginManager::shareInstance()->gotoHomeCtrl();
        if (!QTest::qWaitFor([&] { return app.top<HomeCtrl>() != nullptr; }, 15000))
            return nullptr;
        HomeCtrl *home = app.top<HomeCtrl>();
        if (!QTest::qWaitFor([&] { return home->visibleCells().size() == 3; }, 15000))
            return nullptr;
        return home;
    }

    // The room of `roomId` opened from the lobby through the entry check.
    clawplay::RoomDetailCtrl *openRoom(HomeCtrl *home, const QString &roomId)
    {
        bool done = false;
        clawplay::RoomDetailCtrl *opened = nullptr;
        clawplay::RoomEnterCheck::getenterRoomCheckReq(roomId, home->navigationController(), {},
                                                       [&](clawplay::RoomDetailCtrl *room) {
                                                           opened = room;
                                                           done = true;
                                                       });
        if (!QTest::qWaitFor([&] { return done; }, 15000) || !opened)
            return nullptr;
        home->navigationController()->finishTransition();
        return opened;
    }

    // The player's open room-socket connections as the back-end sees them (their room ids).
    QStringList connections()
    {
        QStringList rooms;
        const QJsonArray open = app.backend()
                                    .control(QStringLiteral("roomsocket/log"))
                                    .value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("connections"))
                                    .toArray();
        for (const QJsonValue &connection : open) {
            if (connection[u"userId"].toVariant().toString() == userId)
                rooms.append(connection[u"roomId"].toVariant().toString());
        }
        return rooms;
    }

    // Room-socket connection attempts the back-end has seen since its start.
    int attempts()
    {
        int n = 0;
        const QJsonArray all = app.backend()
                                   .control(QStringLiteral("roomsocket/log"))
                                   .value(QStringLiteral("data"))
                                   .toObject()
                                   .value(QStringLiteral("attempts"))
                                   .toArray();
        for (const QJsonValue &attempt : all)
            n += !attempt[u"path"].toString().contains(QLatin1String("/video/"));
        return n;
    }

    static bool socketOpen()
    {
        return clawplay::ChatSocketController::share()->getConnectStatus() == QLatin1String("open");
    }
};
