// The room socket's server messages, in sequence, through what takes them: a room screen made from an
// entry reply (its UpdateRoomData), the app-wide booking handler, and the lobby's and machine list's merges
// (patches from each message applied to the rows, and the rows drawn by the lists' own cells).
// Input (pieces split by "\n--\n"): the room-entry reply, the lobby's rows, then one message per piece.

#include "FuzzApp.h"
#include "FuzzInput.h"

#include "lobby/HomeCell.h"
#include "lobby/HomeListCell.h"
#include "lobby/HomeModel.h"
#include "lobby/LiveUpdates.h"
#include "lobby/ParentModel.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "room/ChatSocketController.h"
#include "room/RoomDetailCtrl.h"
#include "room/WebSocketManager.h"
#include "services/DataUtil.h"
#include "widgets/LobbyValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <memory>

using namespace clawplay;

namespace {

// Nothing listens here: every address the screens are given refuses at once.
const QString kRefused = QStringLiteral("127.0.0.1:1");

QJsonObject objectOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// The entry reply without stream addresses: the camera players and the video socket are other targets,
// and a fuzzer must not reach out to hosts it makes up.
QJsonObject entryReply(const QByteArray &text)
{
    QJsonObject reply = objectOf(text);
    QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    QJsonObject machine = data.value(QStringLiteral("machineInfo")).toObject();
    machine.remove(QStringLiteral("cdnPullAddress"));
    machine.remove(QStringLiteral("mediaPullAddress"));
    data.insert(QStringLiteral("machineInfo"), machine);
    reply.insert(QStringLiteral("data"), data);
    return reply;
}

const QStringList kGroupKeys{QStringLiteral("childNum"),  QStringLiteral("pRoomStat"),
                             QStringLiteral("sRoomStat"), QStringLiteral("pic"),
                             QStringLiteral("roomCost"),  QStringLiteral("roomId"),
                             QStringLiteral("roomName")};
const QStringList kMachineKeys{QStringLiteral("myQueuingNumber"), QStringLiteral("queuingNumber"),
                               QStringLiteral("relativeIndex"),   QStringLiteral("roomId"),
                               QStringLiteral("snapshot"),        QStringLiteral("userRoomStatus")};

// The lists' merge: each patch goes to every row of its room, then the cells redraw from the rows.
template <typename Model, typename Cell>
void merge(QList<Model *> &rows, const QList<LiveUpdates::Patch> &patches, Cell &cell)
{
    for (const LiveUpdates::Patch &patch : patches) {
        for (Model *row : rows) {
            if (lobby::wholeNumber(row->roomId()) == patch.roomId)
                row->setAttributes(patch.values);
        }
    }
    for (Model *row : rows)
        cell.setModel(row);
}

// The phone window with the lobby at the bottom of its stack, made once: every input is a visit to a room
// pushed over the lobby and left again by the room's own back action, as a player goes in and out.
struct Scene
{
    Window *window = nullptr;
    QPointer<NavigationController> navigation;
};

Scene &scene()
{
    // Never deleted, like the application (see FuzzApp.cpp).
    static Scene *const made = [] {
        auto *out = new Scene;
        out->window = new Window;
        out->navigation = new NavigationController(new ViewController);
        out->window->setRootViewController(out->navigation);
        out->window->makeKeyAndVisible();
        return out;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzapp::start(argc, argv);
    DataUtil::setServerPath(QStringLiteral("http://%1/").arg(kRefused));
    DataUtil::setAvatarPath(QStringLiteral("http://%1/img/").arg(kRefused));
    DataUtil::setSocketPath(QStringLiteral("ws://%1/").arg(kRefused));
    DataUtil::setUserID(QStringLiteral("10001"));
    DataUtil::setIsNeedShowGuidePage(QStringLiteral("0"));
    DataUtil::setIsNeedShowChatGuidePage(QStringLiteral("1"));
    // The app-wide booking handler hears every message, as from the launch on.
    WebSocketManager::shareInstance()->addNotificaton();
    scene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QJsonObject entry = entryReply(in.untilSeparator());
    const QJsonArray lobbyRows = QJsonDocument::fromJson(in.untilSeparator()).array();
    QList<QJsonObject> messages;
    while (!in.atEnd() && messages.size() < 64) {
        // As the room socket reads a frame: only a JSON object is a message.
        const QJsonDocument document = QJsonDocument::fromJson(in.untilSeparator());
        if (document.isObject())
            messages.append(document.object());
    }

    QList<ParentModel *> groups;
    QList<HomeModel *> machines;
    QObject owner;
    for (const QJsonValue &row : lobbyRows) {
        groups.append(clawplay::BaseModel::create<ParentModel>(row, &owner));
        machines.append(clawplay::BaseModel::create<HomeModel>(row, &owner));
    }
    HomeCell groupCell;
    HomeListCell machineCell;
    LiveUpdates groupUpdates(
        QStringLiteral("PARENT_LIST_UPDATE"), kGroupKeys, &owner,
        [&](const QList<LiveUpdates::Patch> &patches) { merge(groups, patches, groupCell); });
    LiveUpdates machineUpdates(
        QStringLiteral("CHILD_LIST_UPDATE"), kMachineKeys, &owner,
        [&](const QList<LiveUpdates::Patch> &patches) { merge(machines, patches, machineCell); });

    NavigationController *navigation = scene().navigation;
    const QObjectList before = scene().window->children();
    QPointer<RoomDetailCtrl> room = new RoomDetailCtrl;
    room->setCurRoomDataDicInfo(entry);
    navigation->pushViewController(room, false);
    navigation->finishTransition();
    ChatSocketController::share()->setDelegate(room);
    for (const QJsonObject &message : std::as_const(messages)) {
        // What the room socket does with a message: everybody hears of it, then its delegate.
        NotificationCenter::defaultCenter().post(ChatSocketController::RecieveMsgFromServer,
                                                 ChatSocketController::share(), message);
        if (room) {
            room->UpdateHomeData(message);
            room->UpdateRoomData(message);
        }
        merge(groups, LiveUpdates::patchesOf(message, QStringLiteral("PARENT_LIST_UPDATE"), kGroupKeys),
              groupCell);
        merge(machines, LiveUpdates::patchesOf(message, QStringLiteral("CHILD_LIST_UPDATE"), kMachineKeys),
              machineCell);
        fuzzapp::settle();
    }
    // Out again as the player leaves: the room's back action (which ends what it runs), then whatever a
    // message opened over it, back down to the lobby.
    if (room && navigation->viewControllers().contains(room))
        room->backAction();
    else if (room)
        room->exitRoom();
    navigation->finishTransition();
    if (navigation->presentedViewController())
        navigation->dismissViewControllerAnimated(false);
    navigation->popToRootViewControllerAnimated(false);
    navigation->finishTransition();
    // The alerts, toasts and masks the visit left on the window go with it (the player taps them away):
    // the next visit starts on the lobby alone.
    for (AlertController *alert : AlertController::visibleAlerts(scene().window))
        alert->dismiss();
    for (QObject *child : scene().window->children()) {
        if (!before.contains(child))
            child->deleteLater();
    }
    fuzzapp::settle();
    return 0;
}
