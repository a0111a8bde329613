#pragma once

#include <QJsonValue>
#include <QString>

#include <functional>

namespace clawplay {

class NavigationController;
class RoomDetailCtrl;

// What an opener asks of the room it opens.
struct RoomEnterOptions
{
    bool startGame = false;          // call startReq on the new room before it is pushed
    bool reloadChatMessages = false; // setIsNeedReloadChatMsg(true): fill the chat with the stored lines
    QString analyticsEvent;          // sent on "OK" when not empty (the lobby's and the booking's own)
};

// The one way into a room: every screen that opens a room (the lobby, a machine list, the booking handler,
// a room opening another room) asks here. It posts "room/enter/check" under the loading overlay
// ("正在加载"); on "OK" it makes a new RoomDetailCtrl, hands it the whole reply, asks it to start a game
// when the caller wants one, and pushes it, animated, on the given navigation stack. A refusal shows the
// server's message in a tip alert ("01-006-002", a lapsed session, goes to the sign-in choice instead);
// a transport failure shows the localised "tip" / "networt_fail".
class RoomEnterCheck final
{
public:
    using Options = RoomEnterOptions;
    // Runs once the check has ended, whatever the outcome: the room pushed (or nullptr when none was).
    using Finished = std::function<void(RoomDetailCtrl *room)>;

    RoomEnterCheck() = delete;

    static const QString kPath;          // "room/enter/check"
    static const QString kSessionLapsed; // "01-006-002"

    // `roomId` is sent as its text form ("%@"). Nothing is pushed when `navigation` is gone by the reply.
    static void getenterRoomCheckReq(const QJsonValue &roomId, NavigationController *navigation,
                                     const Options &options = Options(), Finished finished = {});
};

} // namespace clawplay
