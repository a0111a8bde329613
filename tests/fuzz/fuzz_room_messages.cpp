// The room socket's server messages, in sequence, through what takes them: a room screen made from an
// entry reply (its UpdateRoomData), the app-wide booking handler, and the lobby's and machine list's merges
// (patches from each message applied to the rows, and the rows drawn by the lists' own cells).
// Input (pieces split by "\n--\n"): the room-entry reply, the lobby's rows, then one message per piece.
//
// A visit to a room lasts several inputs, as a player stays in a room while its messages arrive: the input
// that opens a visit builds the room from its entry reply, and the next ones' messages go to that room (their
// entry replies unused). A visit ends after kInputsPerVisit inputs, or sooner when a message took the player
// out of the room. Building and leaving a room screen takes most of an input's time otherwise. What a visit
// leaves on the window goes with it; alerts are tapped away after every input.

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

constexpr int kInputsPerVisit = 32;

// The phone window with the lobby at the bottom of its stack, made once, and the visit under way: a room
// pushed over the lobby and left again by the room's own back action, as a player goes in and out.
struct Scene
{
    Window *window = nullptr;
    QPointer<NavigationController> navigation;
    QPointer<RoomDetailCtrl> room;
    int inputs = 0;            // of the visit under way
    QObjectList windowAtStart; // the window's children before the visit

    // The lobby's and a machine list's rows (this input's), their cells, and the live updates that merge
    // into them, which, like the app's lists, live on.
    std::unique_ptr<QObject> rowOwner;
    QList<ParentModel *> groups;
    QList<HomeModel *> machines;
    HomeCell *groupCell = nullptr;
    HomeListCell *machineCell = nullptr;
    LiveUpdates *groupUpdates = nullptr;
    LiveUpdates *machineUpdates = nullptr;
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
        out->windowAtStart = out->window->children();
        out->groupCell = new HomeCell;
        out->machineCell = new HomeListCell;
        out->groupUpdates = new LiveUpdates(QStringLiteral("PARENT_LIST_UPDATE"), kGroupKeys, out->groupCell,
                                            [out](const QList<LiveUpdates::Patch> &patches) {
                                                merge(out->groups, patches, *out->groupCell);
                                            });
        out->machineUpdates =
            new LiveUpdates(QStringLiteral("CHILD_LIST_UPDATE"), kMachineKeys, out->machineCell,
                            [out](const QList<LiveUpdates::Patch> &patches) {
                                merge(out->machines, patches, *out->machineCell);
                            });
        return out;
    }();
    return *made;
}

// Out of the room as the player leaves: the room's back action (which ends what it runs), then whatever a
// message opened over it, back down to the lobby; what the visit left on the window goes with it.
void leaveRoom(Scene &at)
{
    NavigationController *navigation = at.navigation;
    if (at.room && navigation->viewControllers().contains(at.room))
        at.room->backAction();
    else if (at.room)
        at.room->exitRoom();
    navigation->finishTransition();
    if (navigation->presentedViewController())
        navigation->dismissViewControllerAnimated(false);
    navigation->popToRootViewControllerAnimated(false);
    navigation->finishTransition();
    for (AlertController *alert : AlertController::visibleAlerts(at.window))
        alert->dismiss();
    for (QObject *child : at.window->children()) {
        if (!at.windowAtStart.contains(child))
            child->deleteLater();
    }
    fuzzapp::settle();
    at.room.clear();
    at.inputs = 0;
}

// A new visit: the room made from this entry reply, pushed over the lobby.
void enterRoom(Scene &at, const QJsonObject &entry)
{
    leaveRoom(at);
    at.windowAtStart = at.window->children();
    at.room = new RoomDetailCtrl;
    at.room->setCurRoomDataDicInfo(entry);
    at.navigation->pushViewController(at.room, false);
    at.navigation->finishTransition();
}

// Whether the next input's messages go to the room already open: not once the visit is over, nor when a
// message took the player out of it (another room entered, sign-in presented, the room left).
bool visitGoesOn(const Scene &at)
{
    return at.room && at.inputs < kInputsPerVisit && at.navigation->topViewController() == at.room &&
           !at.navigation->presentedViewController();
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
        // As the room socket reads a frame: one above its limit ends the connection unread, and only a
        // JSON object is a message.
        const QByteArray frame = in.untilSeparator();
        if (frame.size() > ChatSocketController::MaxIncomingBytes)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(frame);
        if (document.isObject())
            messages.append(document.object());
    }

    Scene &at = scene();
    at.groups.clear();
    at.machines.clear();
    at.rowOwner = std::make_unique<QObject>();
    for (const QJsonValue &row : lobbyRows) {
        at.groups.append(clawplay::BaseModel::create<ParentModel>(row, at.rowOwner.get()));
        at.machines.append(clawplay::BaseModel::create<HomeModel>(row, at.rowOwner.get()));
    }
    if (!visitGoesOn(at))
        enterRoom(at, entry);
    ++at.inputs;
    QPointer<RoomDetailCtrl> room = at.room;
    ChatSocketController::share()->setDelegate(room);
    for (const QJsonObject &message : std::as_const(messages)) {
        // What the room socket does with a message: everybody hears of it, then its delegate.
        NotificationCenter::defaultCenter().post(ChatSocketController::RecieveMsgFromServer,
                                                 ChatSocketController::share(), message);
        if (room) {
            room->UpdateHomeData(message);
            room->UpdateRoomData(message);
        }
        merge(at.groups, LiveUpdates::patchesOf(message, QStringLiteral("PARENT_LIST_UPDATE"), kGroupKeys),
              *at.groupCell);
        merge(at.machines, LiveUpdates::patchesOf(message, QStringLiteral("CHILD_LIST_UPDATE"), kMachineKeys),
              *at.machineCell);
        fuzzapp::settle();
    }
    // The alerts an input brought up are tapped away before the next messages arrive.
    for (AlertController *alert : AlertController::visibleAlerts(at.window))
        alert->dismiss();
    fuzzapp::settle();
    return 0;
}
