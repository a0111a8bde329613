#pragma once

#include "platform/media/AudioPlayer.h"
#include "platform/media/LivePlayer.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"
#include "room/ChatSocketProtocol.h"
#include "room/FailView.h"
#include "room/SuccessAlert.h"
#include "widgets/SharePanelView.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace clawplay {

class CustomAlert;
class FirstPageView;
class RoomButton;
class RoomPager;

class RoomdetailModel;
class SecondPageView;

// The game room: one machine, its two camera streams, the people present, the queue, the game and the
// chat. A new screen is made for every visit and handed the whole reply of the room-entry check before it
// is pushed (RoomEnterCheck does both). The class is large, so its code lives in several files along its
// seams: entry, state and messages (RoomDetailCtrl.cpp), guides and chat glue (RoomDetailCtrlGuides.cpp),
// video presentation (RoomDetailCtrlVideo.cpp), game flow (RoomDetailCtrlGameFlow.cpp), page actions
// (RoomDetailCtrlActions.cpp) and the lower page (RoomDetailCtrlLowerPage.cpp).
//
// Threads: main thread only; the room socket hands its messages over on the main thread.
class RoomDetailCtrl final : public ViewController, public ChatSocketProtocol
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomDetailCtrl)
public:
    // This player's room status (the server's "userRoomStatus" for this player and room).
    enum RoomStatus { StatusFree = 1, StatusOtherPlays = 2, StatusQueued = 4, StatusPlaying = 5 };

    explicit RoomDetailCtrl(QWidget *parent = nullptr);
    ~RoomDetailCtrl() override;

    // --- Entry and state -------------------------------------------------------------------------------
    // Stores the whole entry reply and reads it into the room's state (initRoomData); once, before the push.
    void setCurRoomDataDicInfo(const QJsonObject &reply);
    QJsonObject curRoomDataDicInfo() const { return m_curRoomDataDicInfo; }
    void setIsNeedReloadChatMsg(bool reload) { m_isNeedReloadChatMsg = reload; }
    bool isNeedReloadChatMsg() const { return m_isNeedReloadChatMsg; }
    QJsonValue roomId() const { return m_roomId; }
    void setRoomId(const QJsonValue &roomId) { m_roomId = roomId; }
    QJsonValue gameId() const { return m_gameId; }
    void setGameId(const QJsonValue &gameId) { m_gameId = gameId; }
    int tenSecIndex() const { return m_tenSecIndex; }
    void setTenSecIndex(int seconds) { m_tenSecIndex = seconds; }
    QTimer *tenSecTimer() const { return m_tenSecTimer; }
    QTimer *thirtySecTimer() const { return m_thirtySecTimer; }
    int roomStatus() const { return _roomStatus; }
    QJsonValue usingUserId() const { return _usingUserId; }
    QJsonValue roomCost() const { return _roomCost; }
    QString successSharePic() const { return _successSharePic; }
    QStringList cdnArray() const { return _cdnArray; }
    QStringList wsArray() const { return _wsArray; }
    QString wawajiId() const { return _wawajiId; }

    // Stops everything the room runs except the room socket: music, countdowns, the video socket, the
    // stream players (released 1.5 s later), and every observer of the screen.
    void exitRoom();
    bool hasExited() const { return m_exited; }

    void initViews();
    void extendViews();
    void restoreViews();
    void UpdateRoomView();
    // The outer pager back at the upper page, animated.
    void scrollToUpperPage();

    void initChatView();
    void initChatShowView();
    void creatGuideView();
    void creatChatGuideView();
    void knowBtnAction();
    void knowChatBtnAction();

    void getCurRoomUserListReq();
    void UpdateRoomData(const QJsonObject &message) override;
    // The last chat lines of this visit and the stored ones of every room ("curFiveMsgs").
    QJsonArray chatMsgArr() const { return _chatMsgArr; }

    // --- Video presentation ----------------------------------------------------------------------------
    // The players' frame on this screen (the video-socket view is one point wider on each side).
    static QRect videoFrame();
    void initCdnVideo();
    void initVideoLayer();
    void initVideoLayer2();
    void addCdnVideoView();
    void removeCdnVideoView();
    void playCdnVideo();
    void addWsVideoView();
    void removeWsVideoView();
    void setSuperView(QWidget *view);
    void openVideoSocket();
    void switchVideoSocket();
    void closeVideoSocket();
    void playWsVideo();
    void changeVideo();
    void switchCDNAction();
    void sendErrorMessage(int code);
    int currentWSUrlIndex() const { return _currentWSUrlIndex; }
    LivePlayer *player() const { return m_player; }
    LivePlayer *player2() const { return m_player2; }
    QWidget *videoView() const { return _videoView; }
    // The alert texts of the player errors (code -> text); codes without one only report.
    static QString playerErrorAlert(int code);

    // --- Game flow -------------------------------------------------------------------------------------
    // The coin check before a game is asked for; shows the not-enough-coins alert when it answers false.
    bool enoughGold();
    void showAlertTip(const QJsonObject &content);
    // "room/intend/play": a game granted at once, or the player queued.
    void startReq();
    bool isStartRequested() const { return m_startRequested; }
    // The alert that the player's previous game still runs in another room, and the entry check that
    // opens that room; this room is left only once the other room's entry check has succeeded.
    void goToRoomAlert(const QString &roomName);
    void getenterRoomCheckReq(const QString &roomId);
    void cancelAppointmentReq();
    // "room/keep/on/playing": another game (respond true) or the machine released (false).
    void continueClawReq(bool respond, bool isShowLoading, std::function<void()> callback);
    // "room/playing/game/info": the player's game still running in this room, resumed.
    void getPlayingDataReq();
    void initThirtyTimer();
    void thirtySecTimerAction();
    // Whole seconds left of the game, rounded up (0 or less when the time is up).
    int caculateTime() const;
    void initTenTimer(const QString &kind);
    void tenSecTimerAction();
    QString tenSecKind() const { return m_tenSecKind; }
    // Stops a timer. Stopping the game countdown (or nothing) also empties and hides its label; stopping
    // the play-again countdown leaves the label of a game that is already running again alone.
    void removeTimer(QTimer *timer);
    void handleClawResult(const QJsonObject &message);
    void creatFailTipView();
    int thirtySec() const { return _thirtySec; }
    double endTimestamp() const { return _endTimestamp; }
    FailView *failView() const { return _failView; }
    QWidget *maskView() const { return _maskView; }
    SuccessAlert *successAlert() const { return _successAlert; }

    // --- Page actions ----------------------------------------------------------------------------------
    void initFirstPageViews();
    void initAudio();
    void audioPlayerBeginInterruption();
    void audioPlayerEndInterruption();
    // One sound effect from the resources ("button", "claw", "success", "failure"; type "mp3"), stopped
    // 3 s ("success", "failure", "claw") or 0.5 s later; nothing when the sound switch is "0".
    void playSoundEffect(const QString &name, const QString &type);
    AudioPlayer *musicPlayer() const { return _avAudioPlayer; }
    // The control pad: a press (key-down, or the claw) and a release (key-up) of a pad button.
    void controlBtnIn(QWidget *button);
    void controlBtnOut(QWidget *button);
    // The pad buttons held through the keyboard (their tags).
    QList<int> keysHeld() const { return m_keysDown.keys(); }
    // The share panel after a win, and a share to one of its targets (30000 .. 30004).
    void initShareCtrlView();
    void showShareCtrlView();
    void shareBtnAction(int tag);
    void dissMissChatUi();
    void snapshotScreenInView(QWidget *view);
    QImage snapImg() const { return _snapImg; }
    SharePanelView *shareCtrlView() const { return _shareCtrlView; }
    // The back button: leaves the room and pops back to the list, the lobby or the screen below.
    void backAction();
    // A player's won dolls (another player's, or this player's own), pushed over the room.
    void openDollList(const QString &userId);

    // --- Lower page ------------------------------------------------------------------------------------
    void initSecondPageViews();
    void getDollDetailReq();
    void getCurDragedReq();
    void getPersonDragReq();
    QStringList picArr() const { return _picArr; }

    // Views, for the screens and tests that look at them.
    FirstPageView *firstPageView() const { return _firstPageView; }
    SecondPageView *secondPageView() const { return _secondPageView; }
    RoomPager *bgScrollView() const { return _bgScrollView; }
    QWidget *guideBgView() const { return _guideBgView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Arrow keys and space steer and drop while a game runs (the desktop's stand-in for the pad).
    bool eventFilter(QObject *watched, QEvent *event) override;
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

private:
    // Pushes the screen registered under `name` (a wallet, doll or personal screen) over the room.
    void pushScreenNamed(const QString &name, const clawplay::ScreenRegistry::Arguments &arguments = {});
    void initRoomData();
    void observeNotifications();
    void roomInfoUpdate(const QJsonObject &data);
    void storeChatMessage(const QJsonObject &data);
    void refillChatMessages();
    void appHasGoneInForeground();
    void appInForeground();
    void keyboardDown();
    void observePlayerErrors(LivePlayer *player);
    // Stops, shuts down and deletes a player with its view; nothing when it is gone already.
    static void releasePlayer(QPointer<LivePlayer> &player);
    // A game reply's fields into the game's state; resume keeps the room status as it is.
    void setUpGame(const QJsonObject &data, bool resume);
    void showReward(const QJsonObject &data);
    // A refused game request: sign-in for a lapsed session, else the server's message.
    void showRequestFailure(const QJsonObject &reply);
    // Back to watching the machine with its camera streams after a game could not be resumed.
    void watchAfterFailedResume();
    void declineAgain(const QString &kind);
    // The game has been answered (declined, or the answer refused): its late messages open nothing.
    void gameAnswered();
    // Whether `data` is a game reply for the game this room already set up (a second reply for it, as the
    // entry's resume and a start request can both bring).
    bool isGameSetUp(const QJsonObject &data) const;
    RoomButton *padButton(int tag) const;
    // Sends the key-up of a pad direction (nothing for the claw or without a game).
    void sendKeyUp(int tag);
    // Every key held through the keyboard ends as a release (key-up sent, the pad button up), as a pad
    // touch does when the system takes it away: focus gone, an alert up, the room left, the game over.
    void releaseHeldKeys();

    // Entry and state.
    QJsonObject m_curRoomDataDicInfo;
    QJsonValue m_roomId;
    QJsonValue m_gameId;
    bool m_isNeedReloadChatMsg = false;
    int m_tenSecIndex = 10;
    QPointer<QTimer> m_tenSecTimer;
    QPointer<QTimer> m_thirtySecTimer;
    int _roomStatus = 0;
    QJsonValue _usingUserId;
    QJsonValue _roomCost;
    QString _successSharePic;
    QStringList _cdnArray;
    QStringList _wsArray;
    QString _wawajiId;
    bool m_exited = false;
    bool m_startRequested = false;

    // Game.
    int _thirtySec = 0;
    double _startTimestamp = 0;
    double _endTimestamp = 0;
    QJsonValue _playingRoomId;
    int m_entryStatus = 0; // the room status the entry reply gave, before mapping this player's game to 5
    // The game whose set-up (countdown, pad, video socket) has been done, and the game whose result has been
    // taken: each happens once per game.
    std::optional<qint64> m_setUpGame;
    std::optional<qint64> m_resultGame;
    QString m_tenSecKind;
    QPointer<QWidget> _maskView;
    QPointer<FailView> _failView;
    QPointer<SuccessAlert> _successAlert;
    QPointer<CustomAlert> m_alert;
    bool m_goingToOtherRoom = false;

    // Page actions.
    QPointer<SharePanelView> _shareCtrlView;
    QImage _snapImg;
    QPointer<AudioPlayer> _avAudioPlayer;
    QHash<int, bool> m_keysDown; // pad tags held through the keyboard

    // Video.
    int _currentWSUrlIndex = 0;
    QHash<QString, int> _gameIDSwitchCDNTimes;
    QPointer<LivePlayer> m_player;
    QPointer<LivePlayer> m_player2;
    QPointer<QWidget> _videoView;

    // Views.
    RoomPager *_bgScrollView = nullptr;
    FirstPageView *_firstPageView = nullptr;
    SecondPageView *_secondPageView = nullptr;
    QPointer<QWidget> _guideBgView;
    QPointer<QWidget> _chatView;

    // Chat store.
    QJsonArray _chatMsgArr;
    QJsonObject _chatDic;

    // Lower page.
    QList<RoomdetailModel *> _curDragedArr;
    QList<RoomdetailModel *> _dragPersonArr;
    QStringList _picArr;
};

} // namespace clawplay
