// The room screen: entry reply, room state, layout of the two pages, messages of the room socket, the
// people present, background and foreground, and leaving the room.
#include "room/RoomDetailCtrl.h"

#include "platform/core/AppState.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/LivePlayer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/ChatSocketController.h"
#include "room/FirstPageView.h"
#include "room/RoomPager.h"
#include "room/RoomdetailModel.h"
#include "room/SecondPageView.h"
#include "room/SocketController.h"
#include "room/SuccessAlert.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/Toast.h"

#include <QApplication>
#include <QTimer>

namespace clawplay {

namespace {

const QString kMaintenance = QStringLiteral("全服维护，稍后再试");
constexpr int kPlayerReleaseDelayMs = 1500;

// The server may send a number as a number, a bool or text, and this reads each form into one
// integer. " 12 " gives 12 and true gives 1. Null, a missing field and unreadable text all give 0,
// so a caller that must tell 0 from nothing asks isPresent first.
qint64 integer(const QJsonValue &value)
{
    // toInteger answers 0 for a number with a fraction: 2.5 reads as 0, not as 2.
    if (value.isDouble())
        return value.toInteger();
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return value.toString().trimmed().toLongLong();
}

// Goes before an id comparison made through integer(): a missing id would otherwise read as 0 and
// match a room whose own id also reads as 0.
bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// The text form of an id for comparisons and requests; empty for nothing.
QString idText(const QJsonValue &value)
{
    // A bool, an array and null give an empty text too. Two empty texts compare equal, so callers
    // test for emptiness before they take two ids for the same player.
    return value.isString() || value.isDouble() ? textForm(value) : QString();
}

} // namespace

RoomDetailCtrl::RoomDetailCtrl(QWidget *parent) : ViewController(parent)
{
    setObjectName(QStringLiteral("RoomDetailCtrl"));
    setBackgroundColor(QColor(0x2a, 0x1a, 0x4a));
}

RoomDetailCtrl::~RoomDetailCtrl()
{
    // exitRoom removes the filter and the observers as well; doing it here covers a screen that is
    // destroyed without having been left that way.
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObservers(this);
    // The screen owns the models in both lists. Its child widgets still exist here, as they go
    // later in the base destructor, but a RoomDetailCell holds its model through a QPointer, which
    // turns null with this delete.
    qDeleteAll(_curDragedArr);
    qDeleteAll(_dragPersonArr);
}

// --- Entry --------------------------------------------------------------------------------------------

void RoomDetailCtrl::setCurRoomDataDicInfo(const QJsonObject &reply)
{
    // The whole reply is kept because initViews and UpdateRoomView read roomInfo out of it again.
    // It has to be in place before the screen loads: viewDidLoad chooses between watching and
    // resuming by the _roomStatus that is read from it.
    m_curRoomDataDicInfo = reply;
    initRoomData();
}

void RoomDetailCtrl::initRoomData()
{
    // A missing or mistyped level turns into an empty object, so the reads below fall back to 0,
    // false or an empty text instead of failing.
    const QJsonObject data = m_curRoomDataDicInfo.value(QStringLiteral("data")).toObject();
    const QJsonObject roomInfo = data.value(QStringLiteral("roomInfo")).toObject();
    const QJsonObject machineInfo = data.value(QStringLiteral("machineInfo")).toObject();
    m_tenSecIndex = 10;
    m_roomId = roomInfo.value(QStringLiteral("roomId"));
    ChatSocketController *socket = ChatSocketController::share();
    socket->setRoomId(idText(m_roomId));
    _roomStatus = int(integer(roomInfo.value(QStringLiteral("userRoomStatus"))));
    // Keeps the status as sent. With userRoomStatus 2 and this player at the machine,
    // m_entryStatus stays 2 while _roomStatus becomes 5 below.
    m_entryStatus = _roomStatus;
    _usingUserId = roomInfo.value(QStringLiteral("inUsingUserId"));
    const QJsonValue sharePic = roomInfo.value(QStringLiteral("sharePic"));
    _successSharePic = sharePic.isString() ? sharePic.toString() : QString();
    const QString me = DataUtil::userID();
    if (roomInfo.value(QStringLiteral("playing")).toBool() && !idText(_usingUserId).isEmpty() &&
        idText(_usingUserId) == me && !me.isEmpty()) {
        _roomStatus = StatusPlaying;
        getPlayingDataReq();
    }
    // The delegate is in place before the heartbeat goes out, so messages have a receiver from
    // then on. UpdateRoomData still drops them until the upper page exists.
    socket->setDelegate(this);
    socket->sendHeartBeat();
    // An entry that is not text becomes an empty string rather than being skipped, which keeps the
    // others at their index: ["a", 7, "b"] gives "a", "", "b". Anything but an array gives an
    // empty list.
    auto texts = [](const QJsonValue &value) {
        QStringList out;
        for (const QJsonValue &entry : value.toArray())
            out.append(entry.isString() ? entry.toString() : QString());
        return out;
    };
    _cdnArray = texts(machineInfo.value(QStringLiteral("cdnPullAddress")));
    _wsArray = texts(machineInfo.value(QStringLiteral("mediaPullAddress")));
    _wawajiId = idText(machineInfo.value(QStringLiteral("machineId")));
    _roomCost = roomInfo.value(QStringLiteral("roomCost"));
}

// Builds the room in one of two ways. With status 5 a game is being resumed, so the camera streams
// and the guides are left out; with other statuses the player watches and may see one guide.
void RoomDetailCtrl::viewDidLoad()
{
    const QJsonValue stored = RavaveTools::dicFromjsonStr(DataUtil::curFiveMessages());
    // Stored text that does not hold a JSON object counts as no stored chat, so _chatDic starts
    // empty.
    _chatDic = stored.isObject() ? stored.toObject() : QJsonObject();
    ChatSocketController::share()->forceConnect();
    _currentWSUrlIndex = 0;
    _chatMsgArr = {};
    _gameIDSwitchCDNTimes.clear();
    // Runs ahead of initViews, whose initFirstPageViews calls addCdnVideoView under the same
    // condition. Both tests have to agree on the status.
    if (_roomStatus != StatusPlaying)
        initCdnVideo();
    initViews();
    getCurRoomUserListReq();
    getDollDetailReq();
    getPersonDragReq();
    initChatShowView();
    initAudio();
    observeNotifications();
    if (_roomStatus != StatusPlaying) {
        // At most one guide is built per visit. "1" or a blank value asks for the room guide; with
        // another value, such as "0", the chat guide gets its turn if its own setting is still
        // blank.
        const QString roomGuide = DataUtil::isNeedShowGuidePage();
        if (roomGuide == QLatin1String("1") || RavaveTools::isBlankString(roomGuide))
            creatGuideView();
        else if (RavaveTools::isBlankString(DataUtil::isNeedShowChatGuidePage()))
            creatChatGuideView();
    }
}

void RoomDetailCtrl::observeNotifications()
{
    // Every observer has this screen as its context: exitRoom removes them all at once, so a room left
    // below a newer one reacts to nothing.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    AppState::instance();
    // appHasGoneInForeground handles the move into the background, and appInForeground below the
    // return from it.
    center.addObserver(AppState::DidEnterBackgroundNotification, this,
                       [this](const Notification &) { appHasGoneInForeground(); });
    center.addObserver(AppState::WillEnterForegroundNotification, this,
                       [this](const Notification &) { appInForeground(); });
    center.addObserver(QString::fromLatin1(SocketController::kSwitchCdnNotification), this,
                       [this](const Notification &) { switchCDNAction(); });
    // This is a signal connection, not an entry in the notification center, so removeObservers
    // does not reach it and exitRoom disconnects it separately.
    connect(Keyboard::instance(), &Keyboard::keyboardWillHide, this, [this] { keyboardDown(); });
}

void RoomDetailCtrl::viewWillAppear(bool animated)
{
    Q_UNUSED(animated);
    // The result banner is dropped when the room comes back on screen.
    if (_successAlert)
        _successAlert->hideSuccessAlert();
}

// Runs on each return to the room, not just after the push. Installing the filter again is
// harmless, since Qt keeps one entry per filter object and moves it to the front;
// viewWillDisappear takes it out while another screen is on top.
void RoomDetailCtrl::viewDidAppear(bool animated)
{
    Q_UNUSED(animated);
    // The navigation stack has no swipe-back gesture to switch off. A guide built while the screen loaded
    // covers the whole stack, the screen included, once the push has put the screen in place.
    if (_guideBgView)
        _guideBgView->raise();
    // Coins and scores are read afresh because a screen pushed over the room, such as MyCoinCtrl,
    // may have changed them meanwhile.
    if (_firstPageView) {
        _firstPageView->setCurUserInfo(QJsonObject{{QStringLiteral("coins"), DataUtil::remainCoins()},
                                                   {QStringLiteral("scores"), DataUtil::scores()}});
    }
    // The keyboard steers and a tap closes the share panel while the room is on top.
    if (!m_exited)
        qApp->installEventFilter(this);
}

void RoomDetailCtrl::viewWillDisappear(bool animated)
{
    Q_UNUSED(animated);
    qApp->removeEventFilter(this);
}

void RoomDetailCtrl::viewDidDisappear(bool animated)
{
    Q_UNUSED(animated);
}

// --- Layout -------------------------------------------------------------------------------------------

void RoomDetailCtrl::initViews()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    _bgScrollView = new RoomPager(this);
    _bgScrollView->setObjectName(QStringLiteral("bgScrollView"));
    _bgScrollView->setGeometry(metrics.bounds());
    // The second page starts at height - 5, which leaves it height - 30. With a height of 667 the
    // content is 1299 high, the second page starts at 662 and has 637 left.
    _bgScrollView->setContentHeight(2 * metrics.height - 35);
    // The lambda holds its own copy of the metrics. With a height of 667, offsets from 0 to 667
    // keep scrolling on, while -1 or 668 switches it off until an offset inside the range is
    // reported.
    connect(_bgScrollView, &RoomPager::didScroll, this, [this, metrics](int offset) {
        _bgScrollView->setScrollEnabled(offset >= 0 && offset <= metrics.height);
    });
    // The order matters: the upper page is parented to the pager's content view, and
    // UpdateRoomView returns at once while there is no upper page.
    initFirstPageViews();
    initSecondPageViews();
    UpdateRoomView();
    _firstPageView->setCurRoomInfo(m_curRoomDataDicInfo.value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("roomInfo"))
                                       .toObject());
    _bgScrollView->show();
}

// The layout without a running game: the upper page gives up 5 points, so the top edge of the
// lower page shows at the bottom of the screen.
void RoomDetailCtrl::restoreViews()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    _bgScrollView->setContentHeight(2 * metrics.height - 35);
    _firstPageView->resize(metrics.width, metrics.height - 5);
    if (_secondPageView)
        _secondPageView->move(0, metrics.height - 5);
}

// The layout during a game: the upper page fills the screen and the lower one starts just below
// it. Both numbers grow by 5, so at a height of 667 the lower page still has 1304 - 667 = 637.
void RoomDetailCtrl::extendViews()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    _bgScrollView->setContentHeight(2 * metrics.height - 30);
    _firstPageView->resize(metrics.width, metrics.height);
    if (_secondPageView)
        _secondPageView->move(0, metrics.height);
}

void RoomDetailCtrl::scrollToUpperPage()
{
    if (_bgScrollView)
        _bgScrollView->setContentOffset(0, true);
}

void RoomDetailCtrl::UpdateRoomView()
{
    if (!_firstPageView)
        return;
    // Whichever block is up is removed before the new one is built; deleting a null pointer does
    // nothing, so absent blocks need no test. The widgets are gone at once, so a pointer to one of
    // their buttons must not be kept across this call.
    delete _firstPageView->userStateView();
    delete _firstPageView->againView();
    delete _firstPageView->controlView();
    // Goes back to the plain layout first, so that a game that has ended loses the extended one; a
    // running game extends it again below.
    restoreViews();
    if (_roomStatus == StatusPlaying) {
        _firstPageView->creatControlView();
        extendViews();
    } else {
        _firstPageView->creatUserStateView(_roomStatus);
    }
    // The new block has no content yet. What it gets here comes from the entry reply, so fresher
    // data has to be applied after this method returns.
    _firstPageView->setCurRoomInfo(m_curRoomDataDicInfo.value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("roomInfo"))
                                       .toObject());
}

// --- People present -----------------------------------------------------------------------------------

void RoomDetailCtrl::getCurRoomUserListReq()
{
    // The reply handler writes to _firstPageView without testing it, so this may be called once
    // initViews has run, as viewDidLoad does.
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()},
                             {QStringLiteral("roomId"), textForm(m_roomId)}};
    // The reply can arrive after the screen is deleted, which the guard catches, or after it was
    // left but still exists, which m_exited catches.
    QPointer<RoomDetailCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("room/user/list"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard](const QJsonValue &value) {
            if (!guard || guard->m_exited)
                return;
            const QJsonObject reply = value.toObject();
            if (reply.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                RavaveTools::showTipAlert(QStringLiteral("提示"), MyDataService::firstErrorMessage(reply));
                return;
            }
            // The count is the server's total and not the length of the list, so the two may
            // differ.
            guard->_firstPageView->setCurUserCounts(
                integer(reply.value(QStringLiteral("iTotalDisplayRecords"))));
            // Entries that are not objects are dropped, so the page can rely on objects.
            QJsonArray users;
            for (const QJsonValue &user : reply.value(QStringLiteral("data")).toArray()) {
                if (user.isObject())
                    users.append(user);
            }
            guard->_firstPageView->setUsersArr(users);
        },
        [guard](const HttpError &) {
            if (!guard || guard->m_exited)
                return;
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
        });
}

// --- Messages of the room socket ----------------------------------------------------------------------

void RoomDetailCtrl::UpdateRoomData(const QJsonObject &message)
{
    if (m_exited || !_firstPageView)
        return;
    // A failure is reported and goes no further, whatever its op says. The text is the first
    // entry's errorMessage when error is a list, or the maintenance text for the number 777. An
    // empty list or another form gives no text and so no toast.
    if (message.value(QStringLiteral("status")).toString() == QLatin1String("FAIL")) {
        const QJsonValue error = message.value(QStringLiteral("error"));
        QString text;
        if (error.isArray())
            text = error.toArray().at(0).toObject().value(QStringLiteral("errorMessage")).toString();
        else if (error.isDouble() && error.toInteger() == 777)
            text = kMaintenance;
        if (!text.isEmpty() && QApplication::activeWindow())
            Toast::toastWithMessage(text)->showOnView(QApplication::activeWindow());
        else if (!text.isEmpty())
            Toast::toastWithMessage(text)->showOnView(this);
        return;
    }
    const QString op = message.value(QStringLiteral("op")).toString();
    const QJsonValue dataValue = message.value(QStringLiteral("data"));
    const QJsonObject data = dataValue.toObject();
    if (op == QLatin1String("CHAT")) {
        if (dataValue.isObject())
            storeChatMessage(data);
    } else if (op == QLatin1String("USER_CLAW_SUCCESS") || op == QLatin1String("USER_CLAW_FAILURE")) {
        // The whole message is passed on because op, which tells a win from a failure, stands
        // outside data.
        if (dataValue.isObject())
            handleClawResult(message);
    } else if (op == QLatin1String("USER_IN_ROOM")) {
        if (dataValue.isObject())
            _firstPageView->setAddUserInfo(data);
    } else if (op == QLatin1String("USER_OUT_ROOM")) {
        if (dataValue.isObject())
            _firstPageView->setRemoveUserInfo(data);
    } else if (op == QLatin1String("TOAST")) {
        const QJsonValue content = data.value(QStringLiteral("content"));
        if (content.isString() && !content.toString().isEmpty())
            Toast::toastWithMessage(content.toString())->showOnView(this);
    } else if (op == QLatin1String("ROOM_INFO_UPDATE")) {
        // Updates for another room are ignored. Ids are compared as integers, so 12 and "12" are
        // the same room.
        if (dataValue.isObject() && isPresent(data.value(QStringLiteral("roomId"))) &&
            integer(data.value(QStringLiteral("roomId"))) == integer(m_roomId)) {
            // The order matters: roomInfoUpdate may rebuild the state block and fill it from the
            // entry reply, and the newer appointment data must then go on top.
            roomInfoUpdate(data);
            _firstPageView->setAppointmentInfo(data);
        }
    } else if (op == QLatin1String("USER_INFO_UPDATE")) {
        if (dataValue.isObject())
            _firstPageView->setCurUserInfo(data);
    }
}

// Example: this player is playing (5) and the server sends 2 with their id, so n becomes 5 and
// nothing changes. When the game is over and 1 arrives, the streams return, the video socket
// closes and the state block replaces the pad.
void RoomDetailCtrl::roomInfoUpdate(const QJsonObject &data)
{
    int n = int(integer(data.value(QStringLiteral("userRoomStatus"))));
    const bool playing = data.value(QStringLiteral("playing")).toBool();
    const QString user = idText(data.value(QStringLiteral("inUsingUserId")));
    // The server says 2 for everybody while a game runs; for the one who plays that is 5. Comparing after
    // this mapping keeps a running game from rebuilding its control pad.
    const bool mine = playing && n == StatusOtherPlays && !user.isEmpty() && user == DataUtil::userID();
    if (mine)
        n = StatusPlaying;
    if (n == _roomStatus)
        return;
    if (!mine && _roomStatus == StatusPlaying) {
        // This player's game has ended: the camera streams come back.
        playCdnVideo();
        closeVideoSocket();
    }
    // Stored before the rebuild, because UpdateRoomView picks the block by _roomStatus.
    _roomStatus = n;
    UpdateRoomView();
}

// --- Leaving ------------------------------------------------------------------------------------------

void RoomDetailCtrl::exitRoom()
{
    if (m_exited)
        return;
    // Set before the clean-up, so that callbacks which run during or after it already see the room
    // as left. It also makes a second call do nothing.
    m_exited = true;
    qApp->removeEventFilter(this);
    if (_chatView)
        _chatView->deleteLater(); // the chat bar, with its text kept as it was
    // The music stops whatever the switch says now: it may have been switched off while it played.
    if (QObject *music = findChild<QObject *>(QStringLiteral("roomMusic")))
        QMetaObject::invokeMethod(music, "stop");
    removeTimer(m_thirtySecTimer);
    removeTimer(m_tenSecTimer);
    closeVideoSocket();
    NotificationCenter::defaultCenter().removeObservers(this);
    disconnect(Keyboard::instance(), nullptr, this, nullptr);
    ChatSocketController *socket = ChatSocketController::share();
    // A newer room may have made itself the delegate in its initRoomData; clearing it regardless
    // would cut that room off from its messages.
    if (socket->delegate() == this)
        socket->setDelegate(nullptr);
    // The players are released a little later, independently of this screen, which the back action
    // takes off the stack at once.
    QPointer<LivePlayer> first = m_player;
    // Local pointers take over and the members are emptied, so nothing in this screen reaches the
    // players any more.
    QPointer<LivePlayer> second = m_player2;
    m_player.clear();
    m_player2.clear();
    for (QPointer<LivePlayer> player : {first, second}) {
        if (!player)
            continue;
        disconnect(player, nullptr, this, nullptr);
        // Without a parent the players survive the deletion of this screen. The timer uses qApp as
        // its context for the same reason: with this screen as context it would be cancelled and
        // the players would stay behind. The lambda is mutable because releasePlayer takes its
        // pointer by non-const reference.
        player->setParent(nullptr);
        QTimer::singleShot(kPlayerReleaseDelayMs, qApp, [player]() mutable { releasePlayer(player); });
    }
}

} // namespace clawplay
