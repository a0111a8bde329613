#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace clawplay {

class RoomButton;
class RoomImageView;

// The room's upper page: the bar with the back button and the people present, the video area with the
// camera-switch badge, the badge of the player at the machine and the game countdown, and below the video
// one of the state area (chat, start / book / cancel, cost and balance, recharge), the claw control pad
// or the result actions after a win; over the video the win overlay.
//
// The page draws and reports; it sends nothing and changes no room state. The one thing it stores is the
// player's coins and points, which it writes to the settings store when they arrive. Every user action
// goes out through a block that the room sets; a block not set does nothing.
class FirstPageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstPageView)
public:
    // Tags other parts of the room rely on.
    static constexpr int kStateButtonTag = 123456;
    static constexpr int kAgainButtonTag = 100002;
    static constexpr int kUpTag = 10001, kDownTag = 10002, kLeftTag = 10003, kRightTag = 10004,
                         kClawTag = 10005;

    explicit FirstPageView(const QRect &frame, QWidget *parent = nullptr);
    ~FirstPageView() override;

    // The tag of a view ("tag" property; 0 when it has none), and the child of `parent` with a tag.
    static int tagOf(const QObject *view);
    static QWidget *viewWithTag(QWidget *parent, int tag);

    void creatUserStateView(int status);
    void creatControlView();
    void creatAgainView();
    void showSuccessView();
    void hideSuccessView();

    void setCurRoomInfo(const QJsonObject &info);
    void setAppointmentInfo(const QJsonObject &info);
    void setCurUserInfo(const QJsonObject &info);
    void setUsersArr(const QJsonArray &users);
    void setCurUserCounts(qint64 count) { m_curUserCounts = count; }
    void setAddUserInfo(const QJsonObject &user);
    void setRemoveUserInfo(const QJsonObject &user);
    void setCurUserCatchDollInfo(const QJsonObject &doll);

    QJsonArray usersArr() const { return m_usersArr; }
    bool hasUsersArr() const { return m_hasUsersArr; }
    qint64 curUserCounts() const { return m_curUserCounts; }
    QJsonObject curRoomInfo() const { return m_curRoomInfo; }
    QJsonObject appointmentInfo() const { return m_appointmentInfo; }

    QWidget *navigationBarView() const { return m_navigationBarView; }
    QScrollArea *avatarScrollView() const { return m_avatarScrollView; }
    QWidget *videoControlView() const { return m_videoControlView; }
    QWidget *changeImgView() const { return m_changeImgView; }
    QLabel *thirtySecLabel() const { return m_thirtySecLabel; }
    QWidget *userStateView() const { return m_userStateView; }
    QWidget *controlView() const { return m_controlView; }
    QWidget *againView() const { return m_againView; }
    QWidget *successBgView() const { return m_successBgView; }
    // Internal views, for tests that look at what the player sees.
    QLabel *userCountLabel() const { return m_userCountLabel; }
    QLabel *tipLabel() const { return m_tipLabel; }
    QWidget *curUserView() const { return m_curUserView; }
    QLabel *curUserLabel() const { return m_curUserLabel; }
    QLabel *needCoinsLabel() const { return m_needCoinsLabel; }
    QLabel *curCoinsLabel() const { return m_curCoinsLabel; }
    QLabel *dollNameLabel() const { return m_dollNameLabel; }
    RoomImageView *dollImgView() const;
    QWidget *backButton() const { return m_backButton; }
    QWidget *changeVideoButton() const { return m_changeVideoButton; }

    // Action blocks.
    std::function<void()> backBtnBlock;
    std::function<void()> shareBtnBlock;
    std::function<void()> againBtnBlock;
    std::function<void()> appoinmentBlock;
    std::function<void()> cancelAppoinmentBlock;
    std::function<void()> beginDragBlock;
    std::function<void()> payBtnBlock;
    std::function<void()> chatBtnBlock;
    std::function<void()> changeVideoBtnBlock;
    std::function<void(const QString &userId)> avatarTapBtnBlock;
    std::function<void(QWidget *button)> controlBtnInBlock;
    std::function<void(QWidget *button)> controlBtnOutBlock;

private:
    void initNavigationBar();
    void initFirstPageViews();
    void reloadUserScrollViews();
    void reloadCurRoomInfo();
    void reloadAppointmentInfo();
    void reloadStateButtonTitle(const QJsonObject &info);
    void reloadCurInGameUser(const QJsonObject &info);
    void reloadCurUserInfo();
    void creatSuccessView();
    void reloadSuccessView();
    int areaHeight() const; // the height below the video area
    static void call(const std::function<void()> &block);

    qreal W = 375;
    qreal H = 667;
    QJsonArray m_usersArr;
    bool m_hasUsersArr = false;
    qint64 m_curUserCounts = 0;
    QJsonObject m_curRoomInfo;
    QJsonObject m_appointmentInfo;
    QJsonObject m_curUserInfo;
    QJsonObject m_addUserInfo;
    QJsonObject m_removeUserInfo;
    QJsonObject m_curUserCatchDollInfo;

    QWidget *m_navigationBarView = nullptr;
    QWidget *m_backButton = nullptr;
    QScrollArea *m_avatarScrollView = nullptr;
    QWidget *m_avatarStrip = nullptr;
    QLabel *m_userCountLabel = nullptr;
    QLabel *m_tipLabel = nullptr;
    QWidget *m_videoControlView = nullptr;
    QWidget *m_changeImgView = nullptr;
    QWidget *m_changeVideoButton = nullptr;
    QLabel *m_thirtySecLabel = nullptr;
    QWidget *m_curUserView = nullptr;
    RoomImageView *m_curUserAvatar = nullptr;
    QLabel *m_curUserLabel = nullptr;
    QLabel *m_curUserTipLabel = nullptr;
    QWidget *m_curUserTapArea = nullptr;
    QPointer<QWidget> m_userStateView;
    QPointer<QWidget> m_controlView;
    QPointer<QWidget> m_againView;
    QPointer<QWidget> m_successBgView;
    QPointer<QLabel> m_needCoinsLabel;
    QPointer<QLabel> m_curCoinsLabel;
    QPointer<RoomImageView> m_dollImgView;
    QPointer<QLabel> m_dollNameLabel;
};

} // namespace clawplay
