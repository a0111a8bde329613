#pragma once

#include "platform/media/LivePlayer.h"
#include "platform/ui/ViewController.h"
#include "room/ChatSocketProtocol.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace clawplay {

class FirstPageView;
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
    // Forgets which player-error alerts this run has shown (tests).
    static void resetShownPlayerErrorsForTesting();

    // --- Game flow (filled in by the game-flow work) ---------------------------------------------------
    void startReq();
    bool isStartRequested() const { return m_startRequested; }
    void getPlayingDataReq();
    void removeTimer(QTimer *timer);
    void handleClawResult(const QJsonObject &message);

    // --- Page actions ----------------------------------------------------------------------------------
    void initFirstPageViews();
    void initAudio();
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
    void viewDidDisappear(bool animated) override;
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

private:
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
