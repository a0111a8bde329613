// The game flow of the room: the coin check, asking for a game, the queue, a game running in another
// room, resuming a running game, the two countdowns, the results and the offer of another game.
#include "room/RoomDetailCtrl.h"

#include "platform/core/Dispatch.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Window.h"
#include "room/FailView.h"
#include "room/FirstPageView.h"
#include "room/PlayAlerts.h"
#include "room/RoomButton.h"
#include "room/RoomEnterCheck.h"
#include "room/SuccessAlert.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "widgets/CustomAlert.h"
#include "widgets/LobbyValues.h"
#include "widgets/MaskView.h"
#include "widgets/Toast.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>

#include <cmath>

namespace clawplay {

using namespace lobby;

namespace {

const QString kIntendPlay = QStringLiteral("room/intend/play");
const QString kKeepOnPlaying = QStringLiteral("room/keep/on/playing");
const QString kPlayingGameInfo = QStringLiteral("room/playing/game/info");
const QString kAppointmentCancel = QStringLiteral("appointment/cancel");
// kSuccess and kFail tell the play-again countdown which view offers the game: the tick writes its
// title there, and declineAgain tidies up to match.
const QString kSuccess = QStringLiteral("SUCCESS");
const QString kFail = QStringLiteral("FAIL");
// Time between a win and the snapshot of the screen, which is taken only if _snapImg is still
// empty by then.
constexpr int kSnapshotDelayMs = 600;
// After a declined game the socket stays open this long once playCdnVideo was called, so the two
// video sources overlap instead of leaving a gap.
constexpr int kCloseVideoSocketDelayMs = 1000;

// Integer halves: on a screen 375 wide a view of 300 gets x = 37. A view larger than the screen
// gets a negative origin and overhangs on both sides.
QRect centred(int width, int height)
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    return {(metrics.width - width) / 2, (metrics.height - height) / 2, width, height};
}

// A nickname as the banners show it: whole when shorter than 7 characters, else its first `keep`
// characters and "..".
QString bannerName(const QJsonValue &nickName, int keep)
{
    const QString name = shownText(nickName);
    // With keep = 5 a name of 6 characters stays whole, while one of 9 becomes its first 5 plus
    // "..", 7 characters in all. The losing banner passes 3, so there a 7-character name shrinks
    // to 5.
    return name.size() < 7 ? name : name.left(keep) + QStringLiteral("..");
}

} // namespace

// --- Coin check ----------------------------------------------------------------------------------------

bool RoomDetailCtrl::enoughGold()
{
    // Not a pure check: when the coins do not cover _roomCost it also puts up the alert, so a
    // caller only has to stop on false.
    if (PlayAlerts::coinsPay(_roomCost))
        return true;
    showAlertTip(PlayAlerts::notEnoughCoinsContent());
    return false;
}

void RoomDetailCtrl::showAlertTip(const QJsonObject &content)
{
    // m_alert holds one alert at a time. The earlier one is hidden before the pointer is
    // overwritten, otherwise it would stay up with nothing here referring to it.
    if (m_alert)
        m_alert->hideCustomAlert();
    // The alert can outlive this screen, so its callback holds a guarded pointer and does nothing
    // once the controller is gone.
    QPointer<RoomDetailCtrl> guard(this);
    m_alert = PlayAlerts::showNotEnoughCoins(content, QStringLiteral("notEnoughCoinsAlert"),
                                             [guard](const QString &screen) {
                                                 // An empty name means there is no screen to open.
                                                 if (guard && !screen.isEmpty())
                                                     guard->pushScreenNamed(screen);
                                             });
}

void RoomDetailCtrl::showRequestFailure(const QJsonObject &reply)
{
    // The expired sign-in comes first: when it is handled there, no tip alert is added on top.
    if (goToSignInWhenExpired(reply, this))
        return;
    const QString message = firstErrorMessage(reply);
    // A reply without an error message falls back to the general network text, so the alert is not
    // shown blank.
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                              message.isEmpty() ? localizedString(QStringLiteral("networt_fail")) : message);
}

// --- Asking for a game ----------------------------------------------------------------------------------

void RoomDetailCtrl::startReq()
{
    // The lobby may ask before the screen is pushed; the reply always comes later, with the views built.
    m_startRequested = true;
    playSoundEffect(QStringLiteral("button"), QStringLiteral("mp3"));
    showLoading(localizedString(QStringLiteral("acquiring")));
    // The reply has three outcomes of its own: the game starts now, the player is queued, or a
    // game of the player runs in another room. Anything else goes to showRequestFailure.
    postApi(
        kIntendPlay, QJsonObject{{QStringLiteral("roomId"), m_roomId}}, this,
        [this](const QJsonValue &value) {
            removeLoading();
            // The player may have left while the request was under way. The loading view is
            // removed before this test, because it must go in either case.
            if (m_exited)
                return;
            const QJsonObject reply = value.toObject();
            const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
            if (isOk(reply)) {
                if (data.value(QStringLiteral("playing")).toBool()) {
                    // This request and getPlayingDataReq can both bring the same game. Whichever
                    // reply comes first sets it up, and the other must not restart the countdown
                    // or show the reward again.
                    if (isGameSetUp(data))
                        return; // the entry's resume has set this game up already
                    // Set up first: it puts the status and the end time in place, which the view
                    // update and the countdown started below depend on.
                    setUpGame(data, false);
                    UpdateRoomView();
                    playWsVideo();
                    initThirtyTimer();
                    showReward(data);
                } else {
                    // An accepted request without a running game means waiting in line. No game id
                    // or end time is set, as there is no game yet.
                    _roomStatus = StatusQueued;
                    DataUtil::setCurAppointmentCost(shownText(_roomCost));
                    UpdateRoomView();
                    if (_firstPageView)
                        _firstPageView->setAppointmentInfo(data);
                }
                return;
            }
            if (isFail(reply) && firstErrorCode(reply).contains(QLatin1String("161"))) {
                // Stored before the alert goes up, because the alert's button reads _playingRoomId
                // when it is pressed, not when it is shown.
                _playingRoomId = data.value(QStringLiteral("roomId"));
                goToRoomAlert(shownText(data.value(QStringLiteral("roomName"))));
                return;
            }
            showRequestFailure(reply);
        },
        [this] {
            removeLoading();
            if (!m_exited)
                showNetworkFailure();
        });
}

bool RoomDetailCtrl::isGameSetUp(const QJsonObject &data) const
{
    // A reply without a whole-number gameId never counts as set up. The status is compared too:
    // the same id with a status other than StatusPlaying has to go through setUpGame again.
    const std::optional<qint64> game = wholeNumber(data.value(QStringLiteral("gameId")));
    return game && m_setUpGame == game && _roomStatus == StatusPlaying;
}

// Takes over the id and times of a game from a reply, for a new game and a resumed one alike. With
// resume set, _roomStatus is left as it is; otherwise it becomes StatusPlaying.
void RoomDetailCtrl::setUpGame(const QJsonObject &data, bool resume)
{
    // Keys still held from the game before belong to it: the new game starts with none held.
    releaseHeldKeys();
    m_gameId = data.value(QStringLiteral("gameId"));
    // The number beside the raw value lets isGameSetUp compare ids however the JSON wrote them.
    m_setUpGame = wholeNumber(m_gameId);
    if (!resume)
        _roomStatus = StatusPlaying;
    _thirtySec = int(numberOr0(data.value(QStringLiteral("gameTimeout"))));
    // The seconds for the later play-again offer arrive with the game itself. initTenTimer does
    // not set them, so this is where that countdown gets its start value.
    m_tenSecIndex = int(numberOr0(data.value(QStringLiteral("waitingForUserTimeout"))));
    const QJsonValue start = data.value(QStringLiteral("gameStartTimestamp"));
    // The start time is accepted both as a JSON number and as text.
    _startTimestamp = start.isDouble() ? start.toDouble() : shownText(start).toDouble();
    // The timeout is in seconds and the timestamps in milliseconds: a start of 1000000 with a
    // timeout of 30 ends at 1030000.
    _endTimestamp = _startTimestamp + _thirtySec * 1000.0;
}

void RoomDetailCtrl::showReward(const QJsonObject &data)
{
    const qint64 reward = numberOr0(data.value(QStringLiteral("rewardScore")));
    if (reward != 0)
        Toast::toastWithMessage(QStringLiteral("+%1积分").arg(reward))->showOnView(this);
}

// --- A game running in another room ---------------------------------------------------------------------

void RoomDetailCtrl::goToRoomAlert(const QString &roomName)
{
    Q_UNUSED(roomName); // not shown
    if (m_alert)
        m_alert->hideCustomAlert();
    QPointer<RoomDetailCtrl> guard(this);
    // The room id is read at the moment of the tap, through the guard, so the alert may safely
    // outlast this screen.
    m_alert = PlayAlerts::showGameRunning(QStringLiteral("gameRunningAlert"), [guard] {
        if (guard)
            guard->getenterRoomCheckReq(textForm(guard->_playingRoomId));
    });
}

// Checks and opens the other room, then leaves this one. m_goingToOtherRoom drops a second tap
// while the first check is still running, so that two rooms are not opened.
void RoomDetailCtrl::getenterRoomCheckReq(const QString &roomId)
{
    NavigationController *navigation = navigationController();
    if (!navigation || m_goingToOtherRoom)
        return;
    m_goingToOtherRoom = true;
    QPointer<RoomDetailCtrl> guard(this);
    // This room is left only when the other one opened: a refused or failed check leaves the player here,
    // in a room that still plays.
    RoomEnterCheck::getenterRoomCheckReq(QJsonValue(roomId), navigation, {}, [guard](RoomDetailCtrl *room) {
        if (!guard)
            return;
        // Cleared whether or not a room opened, so that the player can try again after a refusal.
        guard->m_goingToOtherRoom = false;
        if (room)
            guard->exitRoom();
    });
}

// --- Booking ---------------------------------------------------------------------------------------------

void RoomDetailCtrl::cancelAppointmentReq()
{
    playSoundEffect(QStringLiteral("button"), QStringLiteral("mp3"));
    showLoading(localizedString(QStringLiteral("acquiring")));
    postApi(
        kAppointmentCancel, QJsonObject{{QStringLiteral("roomId"), m_roomId}}, this,
        [this](const QJsonValue &value) {
            removeLoading();
            const QJsonObject reply = value.toObject();
            // The sign-in check runs only for a refusal, and when it handles an expired session no
            // tip follows. An accepted cancellation changes no room state here: _roomStatus keeps
            // its value.
            if (isFail(reply) && !goToSignInWhenExpired(reply, this))
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), firstErrorMessage(reply));
        },
        [] { removeLoading(); });
}

// --- Resuming a running game -----------------------------------------------------------------------------

void RoomDetailCtrl::getPlayingDataReq()
{
    showLoading(localizedString(QStringLiteral("acquiring")));
    postApi(
        kPlayingGameInfo, QJsonObject{{QStringLiteral("roomId"), m_roomId}}, this,
        [this](const QJsonValue &value) {
            removeLoading();
            if (m_exited)
                return;
            const QJsonObject reply = value.toObject();
            const QJsonValue data = reply.value(QStringLiteral("data"));
            // An accepted reply with a missing or empty data object carries no game, so it is
            // treated like a failed resume.
            if (isOk(reply) && data.isObject() && !data.toObject().isEmpty()) {
                if (isGameSetUp(data.toObject()))
                    return; // a start request has set this game up already
                setUpGame(data.toObject(), true);
                initThirtyTimer();
                UpdateRoomView();
                playWsVideo();
                return;
            }
            // No game to resume, a refusal or a reply of another shape: the player watches again.
            if (isFail(reply))
                showRequestFailure(reply);
            // Reached after a refusal as well as after an empty reply: the alert alone would leave
            // the room marked as playing without a game.
            watchAfterFailedResume();
        },
        [this] {
            removeLoading();
            if (!m_exited)
                watchAfterFailedResume();
        });
}

void RoomDetailCtrl::watchAfterFailedResume()
{
    // If the status has moved on while the request was running, the newer one is kept.
    if (_roomStatus != StatusPlaying)
        return;
    // The entry said the machine is in play; without a game of this player it is somebody else's turn
    // (or the machine's own state), as the next room update will confirm.
    _roomStatus = m_entryStatus == StatusPlaying ? StatusOtherPlays : m_entryStatus;
    m_gameId = QJsonValue();
    m_setUpGame.reset();
    // Status and ids are corrected even when the views are not built yet; only the video and the
    // view update need them.
    if (_firstPageView) {
        playCdnVideo();
        UpdateRoomView();
    }
}

// --- The game countdown ----------------------------------------------------------------------------------

void RoomDetailCtrl::initThirtyTimer()
{
    runOnMain(this, [this] {
        // The old timer is stopped and deleted first, so that two countdowns do not write to the
        // same label.
        if (m_thirtySecTimer) {
            removeTimer(m_thirtySecTimer);
            delete m_thirtySecTimer;
        }
        // removeTimer hides this label when it stops a game countdown, so it has to be shown again
        // for the new one.
        if (_firstPageView && _firstPageView->thirtySecLabel())
            _firstPageView->thirtySecLabel()->show();
        m_thirtySecTimer = new QTimer(this);
        m_thirtySecTimer->setObjectName(QStringLiteral("thirtySecTimer"));
        m_thirtySecTimer->setInterval(1000);
        connect(m_thirtySecTimer, &QTimer::timeout, this, &RoomDetailCtrl::thirtySecTimerAction);
        m_thirtySecTimer->start();
    });
}

int RoomDetailCtrl::caculateTime() const
{
    // The seconds come from the clock and the stored end time, not from counting ticks, so late
    // ticks or a resumed game still show the right value. Rounded up: 2600 ms left gives 3, and
    // exactly 0 ms gives 0.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    return int(std::ceil((_endTimestamp - now) / 1000.0));
}

void RoomDetailCtrl::thirtySecTimerAction()
{
    const int left = caculateTime();
    // Running out only stops the timer and hides the label. The room stays in StatusPlaying with
    // its game id, so that handleClawResult can still recognise the result as this player's own.
    if (left < 1) {
        removeTimer(m_thirtySecTimer);
        return;
    }
    if (_firstPageView && _firstPageView->thirtySecLabel())
        _firstPageView->thirtySecLabel()->setText(QStringLiteral("%1s").arg(left));
}

void RoomDetailCtrl::removeTimer(QTimer *timer)
{
    // The timer may be deleted before the block below runs, as initThirtyTimer does right after
    // this call. The guarded pointer then reads null and only the label is handled.
    QPointer<QTimer> target(timer);
    // Decided now, because m_tenSecTimer may already point to another timer when the block runs. A
    // null timer counts as the game countdown, so the label is still hidden.
    const bool playAgainCountdown = timer && timer == m_tenSecTimer;
    runOnMain(this, [this, target, playAgainCountdown] {
        if (target)
            target->stop();
        // The play-again countdown may stop after a new game's countdown started (its callback runs after
        // the game set-up): that must not hide the new game's seconds.
        if (playAgainCountdown)
            return;
        if (_firstPageView && _firstPageView->thirtySecLabel()) {
            _firstPageView->thirtySecLabel()->clear();
            _firstPageView->thirtySecLabel()->hide();
        }
    });
}

// --- Results ---------------------------------------------------------------------------------------------

void RoomDetailCtrl::handleClawResult(const QJsonObject &message)
{
    // Handles results of every player in the room. Others get a banner only; the player's own
    // current game also stops the countdown and opens the offer of another game.
    const QJsonValue dataValue = message.value(QStringLiteral("data"));
    if (!dataValue.isObject() || !_firstPageView)
        return;
    const QJsonObject data = dataValue.toObject();
    // Any other op is taken as a miss.
    const bool win = message.value(QStringLiteral("op")).toString() == QLatin1String("USER_CLAW_SUCCESS");
    const QString me = DataUtil::userID();
    // Without the test for an empty id, a signed-out player would match a message that has no
    // userId.
    const bool mine = !me.isEmpty() && shownText(data.value(QStringLiteral("userId"))) == me;
    // A result is this player's own only for the game the room plays now: an old game's or a replayed
    // message opens nothing.
    const std::optional<qint64> resultGame = wholeNumber(data.value(QStringLiteral("gameId")));
    const std::optional<qint64> currentGame = wholeNumber(m_gameId);
    // Once gameAnswered has cleared m_gameId, currentGame is empty and nothing matches. An id of 0
    // is not accepted as a game either.
    const bool currentOwn =
        mine && resultGame && currentGame && *currentGame != 0 && *resultGame == *currentGame;
    // A game has one result: the same message again (a replay) is not taken twice.
    if (currentOwn && m_resultGame == resultGame)
        return;
    if (currentOwn) {
        m_resultGame = resultGame;
        releaseHeldKeys(); // the claw has dropped: nothing steers any more
    }
    QWidget *video = _firstPageView->videoControlView();
    const ScreenMetrics &metrics = ScreenMetrics::current();
    if (win) {
        static const char *const texts[] = {"厉害了，%1抓中了娃娃！！", "%1抓中了娃娃，请为TA疯狂打call !!!",
                                            "%1抓中了娃娃，请收下我们的膝盖!!", "%1抓中了娃娃，膜拜, 大神!!",
                                            "%1抓中了娃娃，走起你的freestyle !!"};
        // The 5 is the number of texts above and has to change with them.
        const QString text = QString::fromUtf8(texts[QRandomGenerator::global()->generate() % 5])
                                 .arg(bannerName(data.value(QStringLiteral("nickName")), 5));
        // The banner is a child of the video view and starts one screen width to the right.
        _successAlert = new SuccessAlert(QRect(metrics.width, 40, 500, 22), text, true, video);
        _successAlert->showSuccessAlert();
        if (!currentOwn)
            return;
        scrollToUpperPage();
        playSoundEffect(QStringLiteral("success"), QStringLiteral("mp3"));
        removeTimer(m_thirtySecTimer);
        _firstPageView->showSuccessView();
        const QString sharePic = _successSharePic;
        // Without a share picture the first room picture is used; value(0) gives an empty entry
        // when the list is empty, where an index would be out of range.
        _firstPageView->setCurUserCatchDollInfo(QJsonObject{
            {QStringLiteral("dollName"), shownText(data.value(QStringLiteral("dollName")))},
            {QStringLiteral("avatar"), !RavaveTools::isBlankString(sharePic) ? sharePic : _picArr.value(0)}});
        delete _firstPageView->againView();
        _firstPageView->creatAgainView();
        // Started after the again view is rebuilt, since each tick looks for its button there.
        initTenTimer(kSuccess);
        if (_snapImg.isNull()) {
            // Checked again after the delay, because a snapshot may have been taken in the
            // meantime and must not be replaced.
            after(kSnapshotDelayMs, this, [this] {
                if (_snapImg.isNull())
                    snapshotScreenInView(this);
            });
        }
        delete _firstPageView->controlView();
        restoreViews();
        // Every running banner stays readable above the win overlay.
        for (SuccessAlert *banner : video->findChildren<SuccessAlert *>(Qt::FindDirectChildrenOnly))
            banner->raise();
        return;
    }
    if (mine) {
        playSoundEffect(QStringLiteral("failure"), QStringLiteral("mp3"));
        scrollToUpperPage();
        // A miss of this player from an old game still gets the sound and the banner, but no new
        // offer, which would belong to a game already answered.
        if (currentOwn) {
            removeTimer(m_thirtySecTimer);
            creatFailTipView();
        }
    }
    static const char *const texts[] = {"%1没有抓中娃娃，怪我喽~~", "%1没有抓中娃娃，乖，表哭~~",
                                        "%1没有抓中娃娃，被大家diss了~~", "%1没有抓中娃娃，请为TA默哀~~"};
    // The mask gives 0 to 3 for the four texts. It works only for a power of two; with a fifth
    // text it would have to become % 5.
    const QString text = QString::fromUtf8(texts[QRandomGenerator::global()->generate() & 3])
                             .arg(bannerName(data.value(QStringLiteral("nickName")), 3));
    _successAlert = new SuccessAlert(QRect(video->width(), 40, 500, 22), text, false, video);
    _successAlert->showSuccessAlert();
}

void RoomDetailCtrl::creatFailTipView()
{
    delete _maskView;
    delete _failView;
    const ScreenMetrics &metrics = ScreenMetrics::current();
    _maskView = new QWidget(this);
    _maskView->setObjectName(QStringLiteral("failMaskView"));
    _maskView->setAttribute(Qt::WA_StyledBackground);
    // An alpha of 102 out of 255 dims the room to 40 percent black.
    _maskView->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 102);"));
    _maskView->setGeometry(metrics.bounds());
    _maskView->show();
    _maskView->raise();
    _failView = new FailView(centred(FailView::kWidth, FailView::kHeight), this);
    _failView->show();
    // Raised after the mask, so the buttons lie above the dimmed area and can be tapped.
    _failView->raise();
    QPointer<RoomDetailCtrl> guard(this);
    // Passed on as the callback of continueClawReq, so it runs only once the server has accepted
    // the answer.
    auto stopCountdown = [guard] {
        if (guard)
            guard->removeTimer(guard->m_tenSecTimer);
    };
    _failView->cancelBtnBlock = [guard, stopCountdown] {
        if (!guard)
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间页_无力再战"));
        // Deleted later, not at once: this code is running from a button of that same view.
        guard->_failView->deleteLater();
        guard->_maskView->deleteLater();
        guard->continueClawReq(false, true, stopCountdown);
    };
    _failView->againBtnBlock = [guard, stopCountdown] {
        if (!guard)
            return;
        guard->_maskView->deleteLater();
        guard->_failView->deleteLater();
        // Without coins the alert is up and the countdown declines at 0.
        if (!guard->enoughGold())
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间页_再来一局"));
        // A yes to the offer. The new game comes in the reply to this request; startReq is not
        // called.
        guard->continueClawReq(true, true, stopCountdown);
    };
    initTenTimer(kFail);
}

// --- The offer of another game ---------------------------------------------------------------------------

void RoomDetailCtrl::initTenTimer(const QString &kind)
{
    if (m_tenSecTimer)
        removeTimer(m_tenSecTimer);
    // The tick has no arguments, so the kind is kept here for tenSecTimerAction and the decline at
    // 0.
    m_tenSecKind = kind;
    runOnMain(this, [this] {
        delete m_tenSecTimer;
        m_tenSecTimer = new QTimer(this);
        m_tenSecTimer->setObjectName(QStringLiteral("tenSecTimer"));
        m_tenSecTimer->setInterval(1000);
        connect(m_tenSecTimer, &QTimer::timeout, this, &RoomDetailCtrl::tenSecTimerAction);
        m_tenSecTimer->start();
    });
}

void RoomDetailCtrl::tenSecTimerAction()
{
    // Lowered before it is shown: with a start value of 10 the first tick, one second in, writes
    // 9, and the tenth reaches 0 and declines.
    m_tenSecIndex -= 1;
    const QString title = QStringLiteral("再来一局(%1)").arg(m_tenSecIndex);
    if (m_tenSecKind == kSuccess) {
        if (_firstPageView && _firstPageView->againView()) {
            if (auto *again = qobject_cast<RoomButton *>(
                    FirstPageView::viewWithTag(_firstPageView->againView(), FirstPageView::kAgainButtonTag)))
                again->setTitle(RoomButton::State::Normal, title);
        }
    } else if (_failView && _failView->againButton()) {
        _failView->againButton()->setText(title);
    }
    if (m_tenSecIndex == 0) {
        // Stopped before the decline goes out, since continueClawReq restarts a countdown it found
        // running when the network fails.
        removeTimer(m_tenSecTimer);
        declineAgain(m_tenSecKind);
    }
}

void RoomDetailCtrl::declineAgain(const QString &kind)
{
    QPointer<RoomDetailCtrl> guard(this);
    if (kind == kSuccess) {
        if (_firstPageView) {
            // After a win the overlay goes and the controls are rebuilt at once, without waiting
            // for the server.
            delete _firstPageView->controlView();
            restoreViews();
            _firstPageView->hideSuccessView();
        }
        continueClawReq(false, true, [guard] {
            if (!guard)
                return;
            if (guard->_firstPageView && guard->_firstPageView->againView()) {
                if (auto *again = qobject_cast<RoomButton *>(FirstPageView::viewWithTag(
                        guard->_firstPageView->againView(), FirstPageView::kAgainButtonTag)))
                    again->setSelected(true);
            }
            delete guard->_maskView;
            delete guard->_failView;
        });
        return;
    }
    // After a miss the fail view stays up until the decline is accepted. If the server refuses it,
    // continueClawReq removes the view and the mask itself.
    continueClawReq(false, true, [guard] {
        if (!guard)
            return;
        if (guard->_failView && guard->_failView->againButton())
            guard->_failView->againButton()->setEnabled(false);
        delete guard->_maskView;
        delete guard->_failView;
    });
}

void RoomDetailCtrl::gameAnswered()
{
    // A result of this game that arrives now (late, or replayed) is not this room's current game's.
    m_gameId = QJsonValue();
    // Cleared together with m_gameId, so that isGameSetUp does not take a later reply for a game
    // already in place.
    m_setUpGame.reset();
}

// Sends the answer to the offer: respond true takes another game, false gives it up. The callback
// runs only after an accepted answer, not after a refusal or a network failure.
void RoomDetailCtrl::continueClawReq(bool respond, bool isShowLoading, std::function<void()> callback)
{
    // The countdown waits while the answer is on its way: an automatic decline must not cross a tap's
    // answer. It goes on only when the answer never reached the server.
    const bool countdownWasRunning = m_tenSecTimer && m_tenSecTimer->isActive();
    if (m_tenSecTimer)
        m_tenSecTimer->stop();
    if (isShowLoading)
        showLoading(localizedString(QStringLiteral("acquiring")));
    postApi(
        kKeepOnPlaying,
        QJsonObject{{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("respond"), respond}}, this,
        [this, respond, isShowLoading, callback](const QJsonValue &value) {
            if (isShowLoading)
                removeLoading();
            if (m_exited)
                return;
            const QJsonObject reply = value.toObject();
            const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
            if (isOk(reply) && respond) {
                if (!isGameSetUp(data)) {
                    // The accepted yes carries the new game in data, so the steps are those of an
                    // immediate start in startReq. This also refills m_tenSecIndex for the next
                    // offer.
                    setUpGame(data, false);
                    UpdateRoomView();
                    playWsVideo();
                    initThirtyTimer();
                    showReward(data);
                }
                if (callback)
                    callback();
                return;
            }
            if (isOk(reply)) {
                gameAnswered();
                // After a decline the server names the player's state in the room; a missing value
                // is read as 0.
                _roomStatus = int(numberOr0(data.value(QStringLiteral("userRoomStatus"))));
                playCdnVideo();
                after(kCloseVideoSocketDelayMs, this, [this] {
                    // Tested after the delay, because a new game may have started within that
                    // second and still needs the socket.
                    if (!m_exited && _roomStatus != StatusPlaying)
                        closeVideoSocket();
                });
                UpdateRoomView();
                if (_firstPageView)
                    _firstPageView->setAppointmentInfo(data);
                if (callback)
                    callback();
                return;
            }
            // The offer is gone at the server whatever the answer was.
            gameAnswered();
            delete _failView;
            delete _maskView;
            removeTimer(m_tenSecTimer);
            showRequestFailure(reply);
        },
        [this, isShowLoading, countdownWasRunning] {
            if (isShowLoading)
                removeLoading();
            if (m_exited)
                return;
            showNetworkFailure();
            // m_tenSecIndex was not touched while waiting: paused at 6, the countdown shows 5 one
            // full second after this restart. At 0 it still sends the decline.
            if (countdownWasRunning && m_tenSecTimer)
                m_tenSecTimer->start();
        });
}

} // namespace clawplay
