#pragma once

#include "lobby/AspectImageView.h"
#include "lobby/LiveUpdates.h"
#include "lobby/WebCtrl.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/list/BannerCarouselView.h"
#include "room/ChatSocketProtocol.h"
#include "widgets/SharePanelView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class HomeCell;
#include "lobby/NewContentModel.h"
#include "lobby/ParentModel.h"
class QLabel;
class QPushButton;
class QScrollArea;

namespace clawplay {
class ListEndLabel;
class PullToRefreshControl;
} // namespace clawplay

// The lobby: the home screen and the root of the main navigation. It shows the room groups as a grid under
// its bar and the banner of notices, keeps the groups' figures current from the room socket, opens a
// group's machine list or, for a group of one machine, the room through the room-entry check; it also
// opens the notices' targets, the share page of a notice with its share panel, and the "my" page with its
// red dot for unread and customer-service messages.
class HomeCtrl final : public clawplay::ViewController, public clawplay::ChatSocketProtocol
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeCtrl)
public:
    explicit HomeCtrl(QWidget *parent = nullptr);
    ~HomeCtrl() override;

    // The storyboard identifiers of the personal-centre screens that can be opened by name.
    static const QStringList &storyboardIdentifiers();
    // The class names of the application's own screens that can be opened by name.
    static const QStringList &openableClassNames();
    // A customer-service message is waiting (one flag for the whole application).
    static bool instanceCount();

    // Pushes the screen named by a storyboard identifier or an accepted class name on this screen's
    // navigation stack; any other name opens nothing. Returns the screen pushed, or nullptr.
    clawplay::ViewController *gotoCtrByName(const QString &name);

    // Requests.
    void getParendRoomListReq(bool showLoading);
    void getenterRoomCheckReq(const QString &roomId);
    void getNewsReq(bool showLoading);
    void checkUnreadMsgCount();
    void GetEaseMobAccount();
    void acceptAppointmentClawReq(bool respond, const QJsonValue &roomId, std::function<void()> callback);

    // Taps.
    void didSelectItem(int index);
    void bannerTapAction(NewContentModel *notice);
    void myBtnAction();
    void myTapAction();
    void initShareCtrlView();
    void goWebPageWithShare(NewContentModel *notice);
    void shareBtnAction(int tag);
    void cancelShareAction();

    // State and parts, for the screens that open this one and for tests.
    bool hasHomeArray() const { return m_homeArray.has_value(); }
    QList<ParentModel *> homeArray() const { return m_homeArray.value_or(QList<ParentModel *>()); }
    QList<NewContentModel *> newsDataArray() const { return m_newsDataArray; }
    QList<HomeCell *> visibleCells() const;
    QScrollArea *collectionView() const { return m_collectionView; }
    QWidget *headerView() const { return m_headerView; }
    clawplay::BannerCarouselView *carouselView() const { return m_carousel; }
    AspectImageView *headerImgView() const { return m_headerImgView; }
    QPushButton *myBtn() const { return m_myBtn; }
    QPushButton *shopBtn() const { return m_shopBtn; }
    QLabel *titleLabel() const { return m_titleLabel; }
    SharePanelView *shareCtrlView() const { return m_shareCtrlView; }
    WebCtrl *webShareCtrl() const { return m_webShareCtrl; }
    clawplay::PullToRefreshControl *refreshControl() const { return m_refresh; }
    bool hasUnreadMsg() const { return m_hasUnreadMsg; }
    bool checkingRoomDetail() const { return m_checkingRoomDetail; }
    // Redraws of the grid since the screen was made (a burst of live updates costs one).
    int reloadCount() const { return m_reloadCount; }
    // Feeds a room socket message to the live updates as the socket would (benchmarks).
    void receiveSocketMessage(const QJsonObject &message);

signals:
    // After each redraw of the grid.
    void gridReloaded();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBar();
    void buildGrid();
    void reloadData();
    void creatHeaderView(const QList<NewContentModel *> &notices);
    void dropHeaderView();
    void goWebPage(NewContentModel *notice);
    void applyLiveUpdates(const QList<LiveUpdates::Patch> &patches);
    void showRewardOnce();
    void openMyPage(bool fromButton);
    void pushScreen(clawplay::ViewController *screen);
    void setCustomerServiceMessage(bool waiting);

    std::optional<QList<ParentModel *>> m_homeArray;
    QList<NewContentModel *> m_newsDataArray;
    QPointer<NewContentModel> m_firstNewContentModel;
    QPointer<NewContentModel> m_shareContentModel;

    QWidget *m_navBarView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_myBtn = nullptr;
    QPushButton *m_shopBtn = nullptr;
    QScrollArea *m_collectionView = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_headerView;
    QPointer<clawplay::BannerCarouselView> m_carousel;
    QPointer<AspectImageView> m_headerImgView;
    clawplay::ListEndLabel *m_footerLabel = nullptr;
    clawplay::PullToRefreshControl *m_refresh = nullptr;
    QList<HomeCell *> m_cells; // reused from one reload to the next
    QPointer<SharePanelView> m_shareCtrlView;
    QPointer<WebCtrl> m_webShareCtrl;

    bool m_checkingRoomDetail = false;
    bool m_didToNextVC = false;
    bool m_hasUnreadMsg = false;
    bool m_pushing = false; // a screen is being pushed: further taps on groups wait for the lobby
    int m_reloadCount = 0;
    std::unique_ptr<LiveUpdates> m_liveUpdates;

    static std::atomic<bool> s_customerServiceMessage;
};
