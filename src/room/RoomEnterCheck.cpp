/*
 * Posts one request and splits the outcome between a reply callback and a transport-error
 * callback. Both take the loading overlay down first and end by running the caller's callback
 * through `done`. A room is made only when the reply's status is "OK" and the navigation stack
 * still exists, and it is set up before it is pushed. Nothing is kept between calls, so what the
 * callbacks need travels in their captures.
 */
#include "room/RoomEnterCheck.h"

#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "room/RoomDetailCtrl.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/ReplyEnvelope.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "widgets/LoadViewAccess.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace clawplay {

const QString RoomEnterCheck::kPath = QStringLiteral("room/enter/check");
const QString RoomEnterCheck::kSessionLapsed = QStringLiteral("01-006-002");

void RoomEnterCheck::getenterRoomCheckReq(const QJsonValue &roomId, NavigationController *navigation,
                                          const Options &options, Finished finished)
{
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(), QStringLiteral("正在加载"));
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()},
                             {QStringLiteral("roomId"), textForm(roomId)}};
    // The stack may be destroyed while the request runs; the QPointer then reads as null, where a
    // raw pointer would dangle.
    QPointer<NavigationController> guard(navigation);
    // Calling an empty std::function throws, so the optional callback is tested here once for
    // every outcome.
    auto done = [finished](RoomDetailCtrl *room) {
        if (finished)
            finished(room);
    };
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + kPath, QStringLiteral("POST"), params, std::nullopt,
        [guard, options, done](const QJsonValue &value) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            const QJsonObject reply = value.toObject();
            // A reply that is no JSON object becomes an empty one, and a missing status reads as
            // an empty string, so both count as refusals.
            if (reply.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                const QString message = MyDataService::firstErrorMessage(reply);
                // With the stack gone there is nothing to open the sign-in choice on, so a lapsed
                // session then gets the tip alert too.
                if (clawplay::reply::firstErrorCode(reply) == kSessionLapsed && guard)
                    RavaveTools::goToSelectLoginCtrl(guard, message, false);
                else
                    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), message);
                done(nullptr);
                return;
            }
            if (!guard) {
                done(nullptr);
                return;
            }
            if (!options.analyticsEvent.isEmpty())
                TalkingDataManager::shareInstance().sendBaseMessage(options.analyticsEvent);
            // The reload flag and the reply go in before startReq and the push, so the room
            // already holds them when either begins.
            auto *room = new RoomDetailCtrl;
            if (options.reloadChatMessages)
                room->setIsNeedReloadChatMsg(true);
            room->setCurRoomDataDicInfo(reply);
            if (options.startGame)
                room->startReq();
            guard->pushViewController(room, true);
            done(room);
        },
        [done](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
            done(nullptr);
        });
}

} // namespace clawplay
