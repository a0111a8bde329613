// The upper page's actions: the page itself and its blocks, leaving the room, booking, recharging, the
// control pad (and the keyboard that stands in for it on a desktop), the share panel after a win, the
// background music and the sound effects.
#include "room/RoomDetailCtrl.h"

#include "platform/core/Dispatch.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ScreenRegistry.h"
#include "room/ChatSocketController.h"
#include "room/ControlCode.h"
#include "room/FirstPageView.h"
#include "room/PlayAlerts.h"
#include "room/RoomButton.h"
#include "room/RoomPager.h"
#include "room/SocketController.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"
#include "widgets/SharePanelView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

namespace clawplay {

namespace {

// The stream-source value of the analytics: the camera streams show the machine.
const QString kStreamSource = QStringLiteral("cdn");

// One pad button: the commands for press and release, its sound and its analytics event. The
// commands are held by address, so filling the table does not read strings from another source
// file that may not be initialised yet.
struct PadKey
{
    int tag;
    const QString *down;
    const QString *up; // null: the claw, which has no release
    const char *sound;
    const char *event;
};

// Both the pad and the keyboard go through this table. A new button needs a row here, and a case
// in padTagOfKey if a key should work it.
const PadKey kPadKeys[] = {
    {FirstPageView::kUpTag, &ControlCode::UpKeyDown, &ControlCode::UpKeyUp, "button", "opUpDown"},
    {FirstPageView::kDownTag, &ControlCode::DownKeyDown, &ControlCode::DownKeyUp, "button", "opDownDown"},
    {FirstPageView::kLeftTag, &ControlCode::LeftKeyDown, &ControlCode::LeftKeyUp, "button", "opLeftDown"},
    {FirstPageView::kRightTag, &ControlCode::RightKeyDown, &ControlCode::RightKeyUp, "button", "opRightDown"},
    {FirstPageView::kClawTag, &ControlCode::ClawKeyDown, nullptr, "claw", "opClawDown"},
};

// Gives null for a tag that is not on the pad; callers test for it before they use the row.
const PadKey *padKey(int tag)
{
    for (const PadKey &key : kPadKeys) {
        if (key.tag == tag)
            return &key;
    }
    return nullptr;
}

// The pad button a key of the keyboard stands for; 0 for other keys.
int padTagOfKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return FirstPageView::kUpTag;
    case Qt::Key_Down:
        return FirstPageView::kDownTag;
    case Qt::Key_Left:
        return FirstPageView::kLeftTag;
    case Qt::Key_Right:
        return FirstPageView::kRightTag;
    case Qt::Key_Space:
        return FirstPageView::kClawTag;
    // eventFilter takes 0 as "not a pad key", so no pad button may have the tag 0.
    default:
        return 0;
    }
}

// An alert, a dialog or the mask under one on the window: while it is up the screen beneath takes no
// input, so the keyboard does not steer either.
bool isModalCover(const QObject *object)
{
    return qobject_cast<const AlertController *>(object) || qobject_cast<const CustomAlert *>(object) ||
           qobject_cast<const MaskView *>(object);
}

// Tells an unreadable id from the number 0: "15" gives 15, "0" gives 0, while an empty text, null
// or "abc" gives nullopt. The senders of pad commands refuse both nullopt and 0.
std::optional<qint64> gameNumber(const QJsonValue &gameId)
{
    if (gameId.isDouble())
        return gameId.toInteger();
    bool ok = false;
    const qint64 value = gameId.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Creates the upper page inside the pager and connects its buttons to the room. The page does no
// game work through these callbacks itself: each one leads to a method of the room, which sends
// requests or opens screens.
void RoomDetailCtrl::initFirstPageViews()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    _firstPageView =
        new FirstPageView(QRect(0, 0, metrics.width, metrics.height - 5), _bgScrollView->contentView());
    _firstPageView->setObjectName(QStringLiteral("firstPageView"));
    // While a game is being resumed viewDidLoad has not called initCdnVideo, so no camera view is
    // added either.
    if (_roomStatus != StatusPlaying)
        addCdnVideoView();
    // The callbacks hold the room weakly, because some of them pass it on to alerts, delays and
    // requests that can finish after the room is gone.
    QPointer<RoomDetailCtrl> weak(this);
    _firstPageView->backBtnBlock = [weak] {
        if (weak)
            weak->backAction();
    };
    _firstPageView->changeVideoBtnBlock = [weak] {
        if (!weak)
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_镜头切换"));
        weak->changeVideo();
    };
    _firstPageView->beginDragBlock = [weak] {
        // enoughGold shows its own alert when it answers false, so there is nothing more to tell
        // the player here.
        if (!weak || !weak->enoughGold())
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_开始抓娃娃"));
        weak->startReq();
        TalkingDataManager::shareInstance().sendOPMessage(
            QStringLiteral("startGame"), DataUtil::userID(),
            QJsonObject{{QStringLiteral("videoState"), kStreamSource}});
    };
    _firstPageView->avatarTapBtnBlock = [weak](const QString &userId) {
        if (weak)
            weak->openDollList(userId);
    };
    _firstPageView->appoinmentBlock = [weak] {
        if (!weak)
            return;
        // With the tip wanted, the request waits for the callback of the tip; the return keeps it
        // from being sent a second time below.
        if (PlayAlerts::bookingTipWanted()) {
            PlayAlerts::showBookingTip(QStringLiteral("appointmentTipAlert"), [weak] {
                if (weak)
                    weak->startReq();
            });
            return;
        }
        // Booking uses the same request as starting a game; the reply decides whether the player
        // gets the machine or a place in the queue.
        weak->startReq();
        TalkingDataManager::shareInstance().sendOPMessage(
            QStringLiteral("appointment"), DataUtil::userID(),
            QJsonObject{{QStringLiteral("videoState"), QStringLiteral("notOpen")}});
    };
    _firstPageView->cancelAppoinmentBlock = [weak] {
        if (!weak)
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_取消预约"));
        weak->cancelAppointmentReq();
        TalkingDataManager::shareInstance().sendOPMessage(
            QStringLiteral("disAppointment"), DataUtil::userID(),
            QJsonObject{{QStringLiteral("videoState"), kStreamSource}});
    };
    _firstPageView->payBtnBlock = [weak] {
        if (!weak || !weak->navigationController())
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_去充值"));
        weak->pushScreenNamed(QStringLiteral("MyCoinCtrl"));
    };
    _firstPageView->chatBtnBlock = [weak] {
        if (!weak)
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_点击聊天"));
        weak->initChatView();
    };
    _firstPageView->againBtnBlock = [weak] {
        if (!weak || !weak->_firstPageView)
            return;
        // A button that cannot be found counts as not selected, so the tap is then taken as a wish
        // to play again.
        auto *again = qobject_cast<RoomButton *>(
            FirstPageView::viewWithTag(weak->_firstPageView->againView(), FirstPageView::kAgainButtonTag));
        QPointer<RoomDetailCtrl> room = weak;
        // Handed to continueClawReq as its callback, so the countdown is not stopped at the tap
        // itself. It holds its own weak pointer because the callback may run after the room is
        // gone.
        auto stopCountdown = [room] {
            if (room)
                room->removeTimer(room->m_tenSecTimer);
        };
        if (again && again->isSelected()) {
            // The offer has lapsed: the button now reads "取消" and declines once more.
            TalkingDataManager::shareInstance().sendBaseMessage(
                QStringLiteral("房间内_(成功之后)取消再来一局"));
            weak->_firstPageView->hideSuccessView();
            weak->continueClawReq(false, true, stopCountdown);
            return;
        }
        weak->_firstPageView->hideSuccessView();
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_(成功之后)再来一局"));
        // Without enough coins no answer is sent from here and the countdown is not stopped.
        if (!weak->enoughGold())
            return;
        weak->playSoundEffect(QStringLiteral("button"), QStringLiteral("mp3"));
        weak->continueClawReq(true, true, stopCountdown);
    };
    _firstPageView->shareBtnBlock = [weak] {
        if (!weak)
            return;
        // The room can be left during the 300 ms, hence the second test of the pointer inside.
        after(300, weak, [weak] {
            if (!weak)
                return;
            // The panel is made anew for each share and then slid in. Sharing also turns down
            // another game: continueClawReq gets false below, and its callback ends the play-again
            // countdown.
            weak->initShareCtrlView();
            weak->showShareCtrlView();
            weak->playSoundEffect(QStringLiteral("button"), QStringLiteral("mp3"));
            QPointer<RoomDetailCtrl> room = weak;
            weak->continueClawReq(false, true, [room] {
                if (room)
                    room->removeTimer(room->m_tenSecTimer);
            });
        });
    };
    _firstPageView->controlBtnInBlock = [weak](QWidget *button) {
        if (weak)
            weak->controlBtnIn(button);
    };
    _firstPageView->controlBtnOutBlock = [weak](QWidget *button) {
        if (weak)
            weak->controlBtnOut(button);
    };
    _firstPageView->show();
}

// --- The control pad -----------------------------------------------------------------------------------

void RoomDetailCtrl::controlBtnIn(QWidget *button)
{
    // The common path for a press on the pad and for a key of the keyboard. Without a readable
    // game number other than 0 there is no sound, no command and no event.
    const std::optional<qint64> game = gameNumber(m_gameId);
    if (!game || *game == 0 || !button)
        return;
    const PadKey *key = padKey(FirstPageView::tagOf(button));
    if (!key)
        return;
    playSoundEffect(QString::fromLatin1(key->sound), QStringLiteral("mp3"));
    ChatSocketController::share()->sendControlMsg(*key->down, *game);
    TalkingDataManager::shareInstance().sendOPMessage(
        QString::fromLatin1(key->event), DataUtil::userID(),
        QJsonObject{{QStringLiteral("gameId"), textForm(m_gameId)},
                    {QStringLiteral("videoState"), SocketController::share().getConnectStatus()}});
    // A row without an up command is the claw, and dropping it ends the steering, so the game
    // countdown stops. With 12 seconds left the timer is removed; when the clock reads exactly 0
    // it is left alone.
    if (!key->up && caculateTime() != 0)
        removeTimer(m_thirtySecTimer);
}

void RoomDetailCtrl::controlBtnOut(QWidget *button)
{
    if (button)
        sendKeyUp(FirstPageView::tagOf(button));
}

// Takes the game number at the moment of release, so a key let go after the game id was cleared
// sends nothing. For the claw the row has no up command, and nothing is sent either.
void RoomDetailCtrl::sendKeyUp(int tag)
{
    const std::optional<qint64> game = gameNumber(m_gameId);
    if (!game || *game == 0)
        return;
    const PadKey *key = padKey(tag);
    if (key && key->up)
        ChatSocketController::share()->sendControlMsg(*key->up, *game);
}

// Looks the button up on each call instead of keeping it, since UpdateRoomView deletes and
// rebuilds the pad. Null also means that no pad is up, which eventFilter uses as its test for a
// running game.
RoomButton *RoomDetailCtrl::padButton(int tag) const
{
    if (!_firstPageView || !_firstPageView->controlView())
        return nullptr;
    return qobject_cast<RoomButton *>(FirstPageView::viewWithTag(_firstPageView->controlView(), tag));
}

void RoomDetailCtrl::releaseHeldKeys()
{
    // The set is emptied before the releases go out, so a real key release that follows finds
    // nothing held and sends no second key-up.
    const QHash<int, bool> held = std::exchange(m_keysDown, {});
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (RoomButton *button = padButton(it.key()))
            button->setDown(false);
        // Sent even when the button is already gone, since the machine still has to learn that the
        // direction ended.
        sendKeyUp(it.key());
    }
}

// Installed on the application, so it sees the events of all objects and has to sort out its own.
// The order counts: first the share panel, then the loss of held keys, then releases, and last new
// presses, which have the strictest conditions.
bool RoomDetailCtrl::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && _shareCtrlView && watched->isWidgetType()) {
        // A tap anywhere on the room but the panel closes the share panel without sharing.
        auto *widget = static_cast<QWidget *>(watched);
        if (isAncestorOf(widget) && widget != _shareCtrlView.data() && !_shareCtrlView->isAncestorOf(widget))
            dissMissChatUi();
        // The press is not swallowed, so it still goes on to where it was aimed.
        return false;
    }
    if (!m_keysDown.isEmpty()) {
        // The system takes a held key away as it takes a held touch: the window loses the focus, or an
        // alert comes up over the room (its key-up would go to the alert, or nowhere).
        const bool focusGone = (type == QEvent::WindowDeactivate && watched == window()) ||
                               type == QEvent::ApplicationDeactivate ||
                               (type == QEvent::FocusIn && watched->isWidgetType() &&
                                !isAncestorOf(static_cast<QWidget *>(watched)) && watched != window());
        // The type test comes first, because it is what makes the cast to QWidget valid. An alert
        // in another window does not count as a cover.
        const bool covered = type == QEvent::Show && isModalCover(watched) &&
                             static_cast<QWidget *>(watched)->window() == window();
        if (focusGone || covered)
            releaseHeldKeys();
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int tag = padTagOfKey(keyEvent->key());
    // Qt hands a key to its window object before the focused widget, and an application filter
    // sees both. The window object is not a widget, so the key is handled at the second stop.
    if (!tag || !watched->isWidgetType())
        return false;
    // True for keys sent to a widget inside the room or to the window itself; keys for other
    // screens pass through untouched.
    const bool ours = isAncestorOf(static_cast<QWidget *>(watched)) || watched == window();
    // Stands before the conditions below, so a direction held when a text field takes the focus
    // still gets its key-up. remove() tests and clears in one step, which limits each press to one
    // key-up. Auto-repeat can arrive as pairs of release and press, so a repeated release must not
    // end the hold.
    if (type == QEvent::KeyRelease && !keyEvent->isAutoRepeat() && m_keysDown.remove(tag)) {
        // A held key's release ends its press wherever the focus has gone meanwhile.
        if (RoomButton *button = padButton(tag))
            button->setDown(false);
        sendKeyUp(tag);
        return ours;
    }
    // Keys steer only the room on top, while its pad is up, nothing covers it, and never while text is
    // typed.
    if (m_exited || !isVisible() || !padButton(tag) || !ours)
        return false;
    // Arrows and space belong to the text while a field has the focus, so they are passed on.
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus))
        return false;
    // Looks at the direct children of the window, which is where a cover is expected. Hidden ones
    // are skipped, as they block no input.
    for (const QObject *child : window()->children()) {
        if (isModalCover(child) && static_cast<const QWidget *>(child)->isVisible())
            return false;
    }
    if (keyEvent->isAutoRepeat() || m_keysDown.contains(tag))
        return true; // holding a key is one press, as holding a button is
    // A release that gets this far had no recorded press, so it is swallowed without a command.
    if (type == QEvent::KeyPress) {
        // Recorded before the command goes out: should an alert come up during controlBtnIn,
        // releaseHeldKeys finds the key and ends it.
        m_keysDown.insert(tag, true);
        RoomButton *button = padButton(tag);
        button->setDown(true);
        controlBtnIn(button);
    }
    // Swallowing the key keeps space from also clicking a focused button and the arrows from
    // moving the focus.
    return true;
}

// --- Share ---------------------------------------------------------------------------------------------

void RoomDetailCtrl::initShareCtrlView()
{
    // Removes a panel left from an earlier share. The pointer turns null by itself, and the
    // connections go with the old panel.
    delete _shareCtrlView;
    // The panel shares the snapshot of the win; one is taken now when the delayed one has not run yet, so
    // a share never goes out without the picture.
    if (_snapImg.isNull())
        snapshotScreenInView(this);
    // The panel is built after the snapshot, because grab() draws child widgets too and the panel
    // would otherwise be in the picture.
    QList<SharePanelView::Target> targets = SharePanelView::availableTargets();
    _shareCtrlView = new SharePanelView(true, targets, ScreenMetrics::current().width, this);
    connect(_shareCtrlView, &SharePanelView::shareTapped, this, &RoomDetailCtrl::shareBtnAction);
    // Cancel arrives as tag 0, which is not among the share targets, so shareBtnAction skips the
    // sharing and just closes up.
    connect(_shareCtrlView, &SharePanelView::cancelTapped, this, [this] { shareBtnAction(0); });
}

void RoomDetailCtrl::showShareCtrlView()
{
    if (_shareCtrlView)
        _shareCtrlView->slideIn(ScreenMetrics::current().height);
}

// The common end of the panel, for a share as well as for a cancel: a known target with a picture
// is shared first, then in each case the panel and the success view go.
void RoomDetailCtrl::shareBtnAction(int tag)
{
    static const QHash<int, QString> events{{SharePanelView::WeChatTag, QStringLiteral("房间内_微信分享")},
                                            {SharePanelView::MomentsTag, QStringLiteral("房间内_朋友圈分享")},
                                            {SharePanelView::WeiboTag, QStringLiteral("房间内_微博分享")},
                                            {SharePanelView::QQTag, QStringLiteral("房间内_QQ分享")},
                                            {SharePanelView::QZoneTag, QStringLiteral("房间内_QQ空间分享")}};
    if (events.contains(tag) && !_snapImg.isNull()) {
        TalkingDataManager::shareInstance().sendBaseMessage(events.value(tag));
        ShareInstance &share = ShareInstance::shareInstance();
        const QVariant img = QVariant::fromValue(_snapImg);
        // The room does not act on the outcome of a share, so the result is dropped.
        const auto ignore = [](ShareInstance::State) {};
        switch (tag) {
        case SharePanelView::WeChatTag:
            share.shareWxFriend(std::nullopt, img, std::nullopt, std::nullopt, ignore);
            break;
        case SharePanelView::MomentsTag:
            share.shareWxMoment(std::nullopt, img, std::nullopt, std::nullopt, ignore);
            break;
        case SharePanelView::WeiboTag:
            share.shareSinaWeibo(std::nullopt, img, std::nullopt, std::nullopt, ignore);
            break;
        case SharePanelView::QQTag:
            share.shareQQFirend(std::nullopt, img, std::nullopt, std::nullopt, ignore);
            break;
        // Stands for QZoneTag: the lookup in events has already ruled out other tags. A new target
        // therefore needs its own case as well as an entry in events.
        default:
            share.shareQQZone(RavaveTools::getBundleDisplayName(), img, std::nullopt, std::nullopt, false,
                              ignore);
            break;
        }
    }
    delete _shareCtrlView;
    if (_firstPageView)
        _firstPageView->hideSuccessView();
}

// Closes the chat bar and the share panel together. Unlike exitRoom, which uses deleteLater for
// the bar, this deletes both at once.
void RoomDetailCtrl::dissMissChatUi()
{
    delete _chatView.data();
    _chatView.clear();
    delete _shareCtrlView;
}

void RoomDetailCtrl::snapshotScreenInView(QWidget *view)
{
    if (!view)
        return;
    // Drawn at once rather than queued: the caller (the share panel) may need it in the same turn.
    _snapImg = view->grab(view->rect()).toImage();
}

// --- Music and sounds ----------------------------------------------------------------------------------

void RoomDetailCtrl::initAudio()
{
    // Music is off for "0" alone; an empty or other value plays. When it is off no player is made,
    // and the interruption handlers below then find nothing to pause or resume.
    if (DataUtil::curUserBgmSwitch() == QLatin1String("0"))
        return;
    // Room ids are positive: room 1 plays file 2, room 4 file 1.
    const qint64 room = gameNumber(m_roomId).value_or(0);
    // The remainder is 0 to 3, so the file number is 1 to 4: room 7 gives 3 + 1 and plays room04.
    // An id that cannot be read counts as 0 and plays room01.
    const int n = int(room % 4 + 1);
    _avAudioPlayer = new AudioPlayer(QStringLiteral("room0%1").arg(n), QStringLiteral("mp3"), this);
    // exitRoom finds the music by this object name, so a change here has to be made there too.
    _avAudioPlayer->setObjectName(QStringLiteral("roomMusic"));
    _avAudioPlayer->setVolume(1.0f);
    _avAudioPlayer->setNumberOfLoops(-1);
    _avAudioPlayer->play();
}

void RoomDetailCtrl::audioPlayerBeginInterruption()
{
    if (DataUtil::curUserBgmSwitch() != QLatin1String("0") && _avAudioPlayer)
        _avAudioPlayer->pause();
}

void RoomDetailCtrl::audioPlayerEndInterruption()
{
    // An interruption may end after the room was left; the test of m_exited keeps the music that
    // exitRoom stopped from starting again.
    if (DataUtil::curUserBgmSwitch() != QLatin1String("0") && _avAudioPlayer && !m_exited)
        _avAudioPlayer->play();
}

void RoomDetailCtrl::playSoundEffect(const QString &name, const QString &type)
{
    if (DataUtil::curUserVoiceSwitch() == QLatin1String("0"))
        return;
    // Each effect gets a player of its own, so effects can overlap each other and the music.
    auto *effect = new AudioPlayer(name, type, this);
    effect->setObjectName(QStringLiteral("soundEffect:") + name);
    effect->setVolume(1.0f);
    effect->play();
    const bool long_ =
        name == QLatin1String("success") || name == QLatin1String("failure") || name == QLatin1String("claw");
    // The effect is a child of the room and may be deleted with it before the delay is over, which
    // the guard then shows.
    QPointer<AudioPlayer> guard(effect);
    after(long_ ? 3000 : 500, effect, [guard] {
        if (!guard)
            return;
        guard->stop();
        guard->deleteLater();
    });
}

void RoomDetailCtrl::openDollList(const QString &userId)
{
    if (userId.isEmpty() || m_exited)
        return;
    // The same screen serves both cases: isOther is false when the id is this player's own.
    pushScreenNamed(QStringLiteral("MyDollCtrl"), {{QStringLiteral("isOther"), userId != DataUtil::userID()},
                                                   {QStringLiteral("otherUserID"), userId}});
}

void RoomDetailCtrl::pushScreenNamed(const QString &name, const ScreenRegistry::Arguments &arguments)
{
    // The wallet, doll and personal screens stand above the room: they are opened by their registered
    // names, so the room does not depend on them.
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // When the registry gives no screen for the name, nothing is pushed and the room stays on top.
    if (ViewController *screen = ScreenRegistry::instance().create(name, arguments))
        navigation->pushViewController(screen, true);
}

// The room is shut down before the navigation stack changes, since popping may delete this screen.
// Without a navigation controller the room is still left, but stays where it is.
void RoomDetailCtrl::backAction()
{
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_离开房间"));
    exitRoom();
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // Back to the machine list the room came from, else the lobby (unless the personal page is in the
    // stack, which the room then returns to), else the screen below.
    ViewController *list = nullptr;
    ViewController *lobby = nullptr;
    bool personal = false;
    // Example: HomeCtrl, HomeListCtrl, room goes back to HomeListCtrl; HomeCtrl, room goes back to
    // HomeCtrl; HomeCtrl, MyCtrl, room goes one screen down, to MyCtrl. Screens are matched by
    // class name, so the room needs none of their headers. If a class occurs twice, the later one
    // in the list is taken.
    for (ViewController *screen : navigation->viewControllers()) {
        const QByteArray name = screen->metaObject()->className();
        if (name == "HomeListCtrl")
            list = screen;
        else if (name == "HomeCtrl")
            lobby = screen;
        else if (name == "MyCtrl")
            personal = true;
    }
    if (list)
        navigation->popToViewController(list, true);
    else if (lobby && !personal)
        navigation->popToViewController(lobby, true);
    else
        navigation->popViewControllerAnimated(true);
}

} // namespace clawplay
