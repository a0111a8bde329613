#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <QLabel>
class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace clawplay {

class RoomDetailCell;
class RoomImageView;
class RoomdetailModel;

// The room's lower page: a white card with three tabs about the room's doll and its winners: "娃娃详情"
// (the doll's name and pictures), "最近抓中记录" (the latest catches) and "抓娃娃达人" (the top catchers).
// A tab is shown by a tap on its button or by swiping the pages sideways. It asks its owner for the lists
// through blocks, and to go back up or to open a player's dolls.
//
// Swipes are seen through an application event filter: a drag that starts anywhere on the pages (a row, a
// picture, an empty list) reaches whichever view took the press, and the room's own pager beneath takes
// the vertical ones.
class SecondPageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecondPageView)
public:
    static constexpr int kLatestTableTag = 100001;
    static constexpr int kMasterTableTag = 100002;

    explicit SecondPageView(const QRect &frame, QWidget *parent = nullptr);
    ~SecondPageView() override;

    void setDollDetailName(const QString &name) { m_dollDetailName = name; }
    QString dollDetailName() const { return m_dollDetailName; }
    void setDollDetailArr(const QStringList &pictures);
    void setCurDragArr(const QList<RoomdetailModel *> &rows);
    void setDragPersonArr(const QList<RoomdetailModel *> &rows);
    // A tab button's tap (only an enabled one, not the tab shown, reacts).
    void exchanePageAction(int index);
    int selectedIndex() const { return m_selectedIndex; }
    // A swipe has settled on the page the pages stand nearest to (with a bias in the swipe's direction):
    // the latest catches and the top catchers load again when their page comes, and its tab is selected.
    void scrollViewDidEndDecelerating();
    // How far the pages stand from the first one (points).
    int pagesOffset() const;

    std::function<void()> getCurDragedReqBlock;
    std::function<void()> dragPersonReqBlock;
    std::function<void()> notifyTurnPage;
    std::function<void(const QString &userId)> notifyTurnCtrl;

    QList<QPushButton *> itemBtnArr() const { return m_itemBtnArr; }
    QWidget *secondView() const { return m_secondView; }
    QWidget *tabViewScrollView() const { return m_tabViewScrollView; }
    QScrollArea *dollDetailScrollView() const { return m_dollDetailScrollView; }
    QScrollArea *table(int tag) const;
    // The rows shown by a table, and the empty view (nullptr when none is shown).
    QList<RoomDetailCell *> cells(int tag) const;
    QLabel *noDataTipLabel() const { return m_noDataTipLabel; }
    QWidget *selectScrollView() const { return m_selectScrollView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showList(int tag, const QList<RoomdetailModel *> &rows);
    void creatNoDataImg(QScrollArea *table);
    void removeNoDataImg();
    void showTab(int index, bool animated);
    void placePages(int offset);
    // The swipe the finger on the pages is doing, decided once it has moved far enough.
    enum class Drag { None, Undecided, Sideways, Vertical };
    bool followDrag(QObject *watched, QEvent *event);

    QString m_dollDetailName;
    QStringList m_dollDetailArr;
    QList<QPointer<RoomdetailModel>> m_curDragArr;
    QList<QPointer<RoomdetailModel>> m_dragPersonArr;
    int m_selectedIndex = 0;
    QWidget *m_secondView = nullptr;
    QWidget *m_tabBarView = nullptr;
    QList<QPushButton *> m_itemBtnArr;
    QWidget *m_selectScrollView = nullptr;
    QWidget *m_tabViewScrollView = nullptr; // the clip of the three pages
    QWidget *m_tabPages = nullptr;          // the three pages side by side, moved inside the clip
    QScrollArea *m_dollDetailScrollView = nullptr;
    QScrollArea *m_latestTable = nullptr;
    QScrollArea *m_masterTable = nullptr;
    QPointer<RoomImageView> m_noDataImgview;
    QPointer<QLabel> m_noDataTipLabel;
    QPointer<QVariantAnimation> m_tabAnimation;
    Drag m_drag = Drag::None;
    QPointF m_dragStart;     // global position of the press
    int m_dragStartPage = 0; // the tab shown when the press came
    int m_dragStartOffset = 0;
    QPointer<QScrollArea> m_dragList; // the list the press came on, for the pull back to the upper page
};

} // namespace clawplay
