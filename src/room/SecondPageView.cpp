/*
 * Builds a card with three pages side by side (doll pictures, latest catches, top catchers) on a
 * strip that slides behind a window one page wide. A tab click or a sideways swipe picks a page,
 * asks the owner through a callback for fresh rows when a list page is chosen, and ends in
 * showTab, which moves the strip and the underline together. The owner hands data in through the
 * three array setters, each of which replaces the whole content of its page. Swipes are recognised
 * in an application-wide event filter, since the views inside the pages receive the mouse events
 * themselves.
 */
#include "room/SecondPageView.h"

#include "platform/ui/Animations.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/RoomDetailCell.h"
#include "room/RoomImageView.h"
#include "room/RoomdetailModel.h"
#include "services/RavaveTools.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace clawplay {

namespace {

// A white card with round corners that clips its pages.
class Card final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect(), 5, 5);
    }
};

// The content is not resized with the area, so the size the callers give it sets the scroll range.
// An empty content widget goes in at once, so widget() is not null before the first data arrives.
QScrollArea *makeScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->setStyleSheet(QStringLiteral(
        "QScrollArea { background: white; } QScrollArea > QWidget > QWidget { background: white; }"));
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    area->setWidget(content);
    return area;
}

} // namespace

SecondPageView::SecondPageView(const QRect &rect, QWidget *parent) : QWidget(parent)
{
    setGeometry(rect);
    const int W = ScreenMetrics::current().width;
    (new RoomImageView(this, QStringLiteral("SecondBg.png")))->setGeometry(0, 0, W, height());
    m_secondView = new Card(this);
    m_secondView->setObjectName(QStringLiteral("secondView"));
    // The card leaves 7 points on either side and 25 below: a screen 375 wide gives a card of 361.
    m_secondView->setGeometry(7, 0, W - 14, height() - 25);
    const int cardW = m_secondView->width();
    const int cardH = m_secondView->height();

    m_tabViewScrollView = new QWidget(m_secondView);
    m_tabViewScrollView->setObjectName(QStringLiteral("tabViewScrollView"));
    m_tabViewScrollView->setGeometry(0, 43, cardW, cardH - 43);
    m_tabPages = new QWidget(m_tabViewScrollView);
    // Three pages wide, inside a parent of one page that crops the rest. With a card of 361 the
    // strip is 1083 wide and the pages start at 0, 361 and 722.
    m_tabPages->setGeometry(0, 0, 3 * cardW, cardH - 43);
    const QSize page(cardW, cardH - 43);
    m_dollDetailScrollView = makeScrollArea(m_tabPages);
    m_dollDetailScrollView->setGeometry(QRect(QPoint(0, 0), page));
    m_latestTable = makeScrollArea(m_tabPages);
    m_latestTable->setProperty("tag", kLatestTableTag);
    m_latestTable->setGeometry(QRect(QPoint(cardW, 0), page));
    m_masterTable = makeScrollArea(m_tabPages);
    m_masterTable->setProperty("tag", kMasterTableTag);
    m_masterTable->setGeometry(QRect(QPoint(2 * cardW, 0), page));
    // Installed on the application, the filter sees an event before the cell, list or picture it
    // is meant for, so a swipe can be taken away from them.
    qApp->installEventFilter(this);

    m_tabBarView = new QWidget(m_secondView);
    m_tabBarView->setObjectName(QStringLiteral("tabBarView"));
    m_tabBarView->setGeometry(0, 0, cardW, 43);
    const QStringList titles{QStringLiteral("娃娃详情"), QStringLiteral("最近抓中记录"),
                             QStringLiteral("抓娃娃达人")};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(titles.at(i), m_tabBarView);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(i * (cardW / 3), 0, cardW / 3, 40);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #4d4c4c; font-weight: bold; "
                                             "font-size: 14px; background: transparent; }"
                                             "QPushButton:disabled { color: #ff846c; }"));
        connect(button, &QPushButton::clicked, this, [this, i] { exchanePageAction(i); });
        m_itemBtnArr.append(button);
    }
    // Being disabled is what marks the selected tab: the style gives it the accent colour, and it
    // cannot be clicked again.
    m_itemBtnArr.first()->setEnabled(false);
    m_selectScrollView = new QWidget(m_tabBarView);
    m_selectScrollView->setObjectName(QStringLiteral("selectScrollView"));
    m_selectScrollView->setStyleSheet(QStringLiteral("background: #ff846c;"));
    m_selectScrollView->setAttribute(Qt::WA_StyledBackground);
    m_selectScrollView->setGeometry(0, 43 - 3, cardW / 3, 2);
}

SecondPageView::~SecondPageView()
{
    // Ends the filter calls before the members they use are destroyed.
    qApp->removeEventFilter(this);
}

// Gives nullptr for a tag that is neither list's; showList does not test for it, so it must be
// passed one of the two.
QScrollArea *SecondPageView::table(int tag) const
{
    return tag == kLatestTableTag ? m_latestTable : tag == kMasterTableTag ? m_masterTable : nullptr;
}

// Reads the cells out of the list's present content. The pointers last only until the next
// showList on that list, which deletes the content with its cells.
QList<RoomDetailCell *> SecondPageView::cells(int tag) const
{
    QScrollArea *list = table(tag);
    return list ? list->widget()->findChildren<RoomDetailCell *>(Qt::FindDirectChildrenOnly)
                : QList<RoomDetailCell *>();
}

// Builds the doll page anew: the title picture with the name on it, then the pictures one below
// another. The label takes m_dollDetailName as it stands at this moment. With no pictures the
// title alone remains.
void SecondPageView::setDollDetailArr(const QStringList &pictures)
{
    m_dollDetailArr = pictures;
    const ScreenMetrics &metrics = ScreenMetrics::current();
    const qreal tw = float(metrics.width * 0.5166666666666667);
    const qreal th = float(metrics.height * 0.10677083333333333);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    const int pageW = m_dollDetailScrollView->width();
    const qreal g = m_dollDetailScrollView->height() / 3.0 * 2;
    // Each picture is two thirds of a page high with a gap of 10. For a page of 600 and th = 80, g
    // is 400: two pictures start at 110 and 520, the last ends at 920, and the content is 930
    // high.
    content->resize(m_tabViewScrollView->width(), qRound(th + (g + 10) * pictures.size() + 30));
    auto *title = new RoomImageView(content, QStringLiteral("DollTitle.png"));
    title->setGeometry(qRound((metrics.width - tw) / 2), 30, qRound(tw), qRound(th));
    auto *name = new QLabel(m_dollDetailName, title);
    name->setObjectName(QStringLiteral("dollDetailNameLabel"));
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(
        QStringLiteral("color: white; font-weight: bold; font-size: 16px; background: transparent;"));
    name->setGeometry(title->rect());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        auto *picture = new RoomImageView(content);
        picture->setObjectName(QStringLiteral("dollPicture"));
        picture->setMode(RoomImageView::Mode::AspectFit);
        picture->setGeometry(0, qRound(th + (g + 10) * i + 30), pageW, qRound(g));
        // The address is the common prefix followed by the delivered path; the default picture
        // stands in until the load succeeds.
        picture->setImageUrl(RavaveTools::getAvatarPrexifURl() + pictures.at(i),
                             QStringLiteral("HomeCellDefaultImg.png"));
    }
    // takeWidget() hands ownership back, so the old content has to be deleted here, and its labels
    // and pictures go with it.
    delete m_dollDetailScrollView->takeWidget();
    m_dollDetailScrollView->setWidget(content);
}

void SecondPageView::setCurDragArr(const QList<RoomdetailModel *> &rows)
{
    m_curDragArr.clear();
    for (RoomdetailModel *row : rows)
        m_curDragArr.append(row);
    showList(kLatestTableTag, rows);
}

void SecondPageView::setDragPersonArr(const QList<RoomdetailModel *> &rows)
{
    m_dragPersonArr.clear();
    for (RoomdetailModel *row : rows)
        m_dragPersonArr.append(row);
    showList(kMasterTableTag, rows);
}

// Turns the rows into a fresh set of cells and swaps it in; nothing is reused from the former
// list. Order matters at the end: the empty view is built on the list's current content, so the
// new content must be in place first.
void SecondPageView::showList(int tag, const QList<RoomdetailModel *> &rows)
{
    QScrollArea *list = table(tag);
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    // Never lower than the list itself, so the empty view has room when there are no rows. If rows
    // were 60 high in a list of 500, 3 rows would give 500 and 10 rows 600.
    content->resize(list->width(), qMax(list->height(), int(rows.size()) * RoomDetailCell::kRowHeight));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *cell = new RoomDetailCell(content);
        cell->setGeometry(0, int(i) * RoomDetailCell::kRowHeight, list->width(), RoomDetailCell::kRowHeight);
        // The callback is looked up when the cell reports, not when it is built, so one set or
        // replaced later still takes effect, and an unset one is skipped.
        cell->cellTurnCtrl = [this](const QString &userId) {
            if (notifyTurnCtrl)
                notifyTurnCtrl(userId);
        };
        // Ranks count from 1 in delivered order; rows of the latest list carry 0.
        if (tag == kMasterTableTag)
            cell->setRank(int(i) + 1);
        else
            cell->setRank(0);
        cell->setTableViewTag(tag);
        cell->setModel(rows.at(i));
    }
    delete list->takeWidget();
    list->setWidget(content);
    if (rows.isEmpty())
        creatNoDataImg(list);
    else
        removeNoDataImg();
}

// May be called with no empty view present, as deleting a null pointer does nothing.
void SecondPageView::removeNoDataImg()
{
    delete m_noDataImgview.data();
    delete m_noDataTipLabel.data();
}

void SecondPageView::creatNoDataImg(QScrollArea *list)
{
    // One empty view at a time: building it on one list takes it off the other.
    removeNoDataImg();
    QWidget *content = list->widget();
    m_noDataImgview = new RoomImageView(content, QStringLiteral("NoDataImage.png"));
    // Centred across the list: 361 wide gives x = 103. The text follows 18 points below the
    // picture, at y 303.
    m_noDataImgview->setGeometry((list->width() - 155) / 2, 130, 155, 155);
    m_noDataTipLabel = new QLabel(QStringLiteral("暂无数据哦!"), content);
    m_noDataTipLabel->setObjectName(QStringLiteral("noDataTipLabel"));
    m_noDataTipLabel->setAlignment(Qt::AlignCenter);
    m_noDataTipLabel->setStyleSheet(QStringLiteral("color: #a29f9f; font-size: 14px;"));
    m_noDataTipLabel->setGeometry(0, 130 + 155 + 18, list->width(), 15);
    // The content is already in its list by now, and children added to a visible parent stay
    // hidden until shown.
    m_noDataImgview->show();
    m_noDataTipLabel->show();
}

// Handles a tab click. The selected tab's button is disabled, so asking for the page already in
// view returns here and sends no second request. The doll page has no request of its own.
void SecondPageView::exchanePageAction(int index)
{
    if (index < 0 || index >= m_itemBtnArr.size() || !m_itemBtnArr.at(index)->isEnabled())
        return;
    if (index == 1 && getCurDragedReqBlock)
        getCurDragedReqBlock();
    else if (index == 2 && dragPersonReqBlock)
        dragPersonReqBlock();
    showTab(index, true);
}

void SecondPageView::showTab(int index, bool animated)
{
    // Enabling the old tab before disabling the new one matters when both are the same, as after a
    // swipe that falls back: the other way round, the selected tab would end up enabled.
    m_itemBtnArr.at(m_selectedIndex)->setEnabled(true);
    m_itemBtnArr.at(index)->setEnabled(false);
    m_selectedIndex = index;
    const int cardW = m_secondView->width();
    // Two animations would otherwise both place the strip. The new one starts from where the strip
    // is now, so a released swipe carries on from the finger's last position.
    if (m_tabAnimation)
        m_tabAnimation->stop();
    if (!animated || !Animations::isEnabled()) {
        placePages(cardW * index);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(pagesOffset());
    animation->setEndValue(cardW * index);
    animation->setDuration(250);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { placePages(value.toInt()); });
    m_tabAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The strip moves left as the offset grows: x = -361 is offset 361, the second page.
int SecondPageView::pagesOffset() const
{
    return -m_tabPages->x();
}

void SecondPageView::placePages(int offset)
{
    // The underline moves a third of the way the pages do: it stands under the tab of the page in view.
    const int cardW = m_secondView->width();
    m_tabPages->move(-offset, 0);
    // With a card of 361, offsets 361 and 722 put the underline at 120 and 240, the left edges of
    // the second and third tabs.
    m_selectScrollView->setGeometry(offset / 3, m_tabBarView->height() - 2, cardW / 3, 2);
}

// Settles a finished swipe. More than a fifth of the card turns one page: at 361 wide, 73 points
// turn it and 72 do not. The page counts from the one selected at the press, so one swipe moves by
// one page at most, and the bound keeps the first and last in place.
void SecondPageView::scrollViewDidEndDecelerating()
{
    const int cardW = m_secondView->width();
    const int moved = pagesOffset() - m_dragStartOffset;
    int page = m_dragStartPage;
    if (moved > cardW / 5)
        page += 1;
    else if (moved < -cardW / 5)
        page -= 1;
    page = qBound(0, page, int(m_itemBtnArr.size()) - 1);
    // Rows are requested only for a real change of page, and compared before showTab, which
    // overwrites m_selectedIndex. showTab runs in either case, to slide an unfinished swipe back.
    if (page != m_selectedIndex) {
        if (page == 1 && getCurDragedReqBlock)
            getCurDragedReqBlock();
        else if (page == 2 && dragPersonReqBlock)
            dragPersonReqBlock();
    }
    showTab(page, true);
}

bool SecondPageView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)
        return followDrag(watched, event);
    return false;
}

// Follows one drag from None through Undecided to Sideways or Vertical, and back to None on
// release. Returning true withholds the event from the views: moves are withheld while undecided
// or sideways, whereas presses, releases and vertical moves pass, so taps and list scrolling keep
// working.
bool SecondPageView::followDrag(QObject *watched, QEvent *event)
{
    // A mouse event passes here once for each view it is offered to on its way up; the press is taken the
    // first time, and a move or release decides the same every time.
    constexpr int kSlop = 10;     // points the finger moves before the drag is taken as a swipe or not
    constexpr int kPullBack = 40; // pulling a list down this far at its top goes back to the upper page
    // The window gets each event before its views; only the views' copies are followed (a release taken
    // from the window itself would leave the views' press unfinished).
    if (!watched->isWidgetType())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        if (m_drag != Drag::None || mouse->button() != Qt::LeftButton || !isVisible())
            return false;
        // The view the press goes to first is the one under the finger.
        auto *under = static_cast<QWidget *>(watched);
        // A press on the tab bar or elsewhere outside the pages leaves m_drag at None, and the
        // moves after it are not followed.
        if (!m_tabViewScrollView->isAncestorOf(under))
            return false;
        m_drag = Drag::Undecided;
        m_dragStart = mouse->globalPosition();
        m_dragStartPage = m_selectedIndex;
        // The strip is held where the finger caught it; an animation left running would pull
        // against the drag.
        if (m_tabAnimation)
            m_tabAnimation->stop();
        m_dragStartOffset = pagesOffset();
        m_dragList = nullptr;
        // Remembers which page's scroll area lies under the finger, for the pull-down test below.
        for (QScrollArea *list : {m_latestTable, m_masterTable, m_dollDetailScrollView}) {
            if (list->isAncestorOf(under))
                m_dragList = list;
        }
        return false;
    }
    if (m_drag == Drag::None)
        return false;
    // Measured in global coordinates, because the events come through different views, some of
    // which move with the strip.
    const QPointF moved = mouse->globalPosition() - m_dragStart;
    if (event->type() == QEvent::MouseButtonRelease) {
        // The release goes on to the views (the row it began on knows a travelled finger made no tap;
        // the room's pager, if it took the press, ends its drag where it stood).
        if (std::exchange(m_drag, Drag::None) == Drag::Sideways)
            scrollViewDidEndDecelerating();
        return false;
    }
    if (!(mouse->buttons() & Qt::LeftButton)) {
        m_drag = Drag::None;
        return false;
    }
    if (m_drag == Drag::Undecided) {
        // Sideways needs more than 10 points across and more across than down: (12, 8) is
        // sideways, (12, 15) and (11, 11) are vertical, (5, 8) waits. The choice then holds until
        // the drag ends.
        if (qAbs(moved.x()) > kSlop && qAbs(moved.x()) > qAbs(moved.y()))
            m_drag = Drag::Sideways;
        else if (qAbs(moved.y()) > kSlop)
            m_drag = Drag::Vertical;
        else
            return true; // not decided yet: the room's pager beneath does not move either
    }
    if (m_drag == Drag::Vertical) {
        // Counts only while the list stands at its very top. Clearing m_dragList makes the page
        // turn fire once per drag, however far the finger goes on.
        if (m_dragList && m_dragList->verticalScrollBar()->value() == 0 && moved.y() > kPullBack) {
            m_dragList = nullptr;
            if (notifyTurnPage)
                notifyTurnPage();
        }
        return false;
    }
    // Sideways: the pages follow the finger, never beyond the first or the last.
    const int cardW = m_secondView->width();
    // Moving the finger left raises the offset: from 361, a move of -100 gives 461. Every copy of
    // one move yields the same position, so repeats do no harm.
    placePages(qBound(0, m_dragStartOffset - int(moved.x()), 2 * cardW));
    return true;
}

} // namespace clawplay
