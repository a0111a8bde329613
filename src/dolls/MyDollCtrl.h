#pragma once

#include "dolls/DollsReply.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/LoadMoreControl.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class QLabel;
class DollListArea;
class MyDollCell;
class MyDollModel;

namespace clawplay {
class ListEndLabel;
class PullToRefreshControl;
} // namespace clawplay

// The won-dolls grid: the signed-in player's dolls ("我的娃娃"), or another player's ("TA的娃娃") when
// `isOther` is set, two to a row under a header with the player's avatar, name and catch count. Pages of
// 20 from "doll/list/mine" or "doll/list/other"; the list is asked for again from page 1 every time the
// screen comes on screen. A tap on one of the player's own dolls opens its detail by shipping status.
class MyDollCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyDollCtrl)
public:
    explicit MyDollCtrl(QWidget *parent = nullptr);
    ~MyDollCtrl() override;

    // Set by the opener before the screen shows.
    bool isOther() const { return m_isOther; }
    void setIsOther(bool isOther) { m_isOther = isOther; }
    QString otherUserID() const { return m_otherUserID; }
    void setOtherUserID(const QString &otherUserID) { m_otherUserID = otherUserID; }

    // Asks for the page `currentPage`, with the loading overlay when `showLoading`.
    void getMydollReq(bool showLoading);
    void recordBtnAction();
    // Pops `navigation` back to the won-dolls grid nearest its bottom and shows `toast` on it; nothing when
    // the stack holds no grid.
    static void popBackWithToast(clawplay::NavigationController *navigation, const QString &toast);
    void backButtonAction();

    static constexpr int kHeaderHeight = 74;
    static constexpr int kFooterHeight = 50;

    // For tests and the screens that come back here.
    DollListArea *collectionView() const { return m_collectionView; }
    const QList<MyDollModel *> &dataArr() const { return m_dataArr; }
    // The cells of the dolls within a screen of the visible part, in list order (no other doll has one).
    QList<MyDollCell *> cells() const;
    qint64 currentPage() const { return m_currentPage; }
    qint64 totalPage() const { return m_totalPage; }
    QWidget *headerView() const { return m_headerView; }
    QLabel *avatarImgView() const { return m_avatarImgView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *recordLabel() const { return m_recordLabel; }
    clawplay::EmptyListView *noDataView() const { return m_noDataView; }
    clawplay::ListEndLabel *footerLabel() const { return m_footerLabel; }
    clawplay::LoadMoreControl *loadMoreControl() const { return m_loadMore; }
    clawplay::PullToRefreshControl *refreshControl() const { return m_refresh; }
    QSize itemSize() const;
    // The frame of the doll at `index` on the grid's content.
    QRect itemFrame(int index) const;

signals:
    // After each reply to the list has been applied (or a failure handled).
    void listReplied();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void initNavigationBar();
    void installBarBlocks();
    void initCollectionViews();
    void initCollectionHeaderView();
    void handleReply(const QJsonObject &reply);
    void handleFailure();
    // Takes the loading overlay away when this screen put it up; nothing otherwise.
    void removeOwnLoading();
    void endRefreshing();
    void creatNoDataImg();
    void removeNoDataImg();
    void creatEGOFooterView();
    void removeEGOFooterView();
    void clearData();
    void reloadData();
    void didSelectItem(int index);

    bool m_isOther = false;
    QString m_otherUserID;
    QList<MyDollModel *> m_dataArr;
    qint64 m_currentPage = 1;
    qint64 m_totalPage = 1;
    QString m_avatarPic;
    QString m_nameStr;
    QString m_catchStr;
    // Whether the end label goes under the dolls, decided with the last reply.
    bool m_showsEndLabel = false;
    DollsReply::RequestTag m_listTag;
    // The loading overlay on show is this screen's: shown for a list request that has not been answered.
    bool m_showsLoading = false;

    DollListArea *m_collectionView = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_headerView = nullptr;
    QLabel *m_avatarImgView = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_recordLabel = nullptr;
    QPointer<clawplay::EmptyListView> m_noDataView;
    clawplay::ListEndLabel *m_footerLabel = nullptr;
    QPointer<clawplay::LoadMoreControl> m_loadMore;
    clawplay::PullToRefreshControl *m_refresh = nullptr;
};
