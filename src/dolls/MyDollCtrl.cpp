/*
 * Loads a paged list of dolls from the server and shows it as a two-column grid that reuses its
 * cells. The screen appearing, a pull on the grid and the load-more control start requests; each
 * sets m_currentPage first, because getMydollReq reads the page from there. Requests are tagged,
 * and just the latest one's answer gets through to handleReply or handleFailure, which both finish
 * by emitting listReplied. A first page replaces m_dataArr and later pages append to it, after
 * which reloadData brings the header, cells and content height in line with the stored state.
 */
#include "dolls/MyDollCtrl.h"

#include "dolls/DollImage.h"
#include "dolls/DollListArea.h"
#include "dolls/GameRecordCtrl.h"
#include "dolls/MyDollCell.h"
#include "dolls/MyDollModel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/ListPaging.h"
#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/ScreenRotationViewController.h"
#include "widgets/Toast.h"

#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace clawplay;

namespace {

constexpr int kInsetTop = 9;
constexpr int kInsetSide = 8;
constexpr int kLineSpacing = 13;

// Falls back to the given widget when no window is key, so the loading overlay still has something
// to sit on.
QWidget *keyWindowOr(QWidget *fallback)
{
    QWidget *key = Window::keyWindow();
    return key ? key : fallback;
}

} // namespace

MyDollCtrl::MyDollCtrl(QWidget *parent) : ViewController(parent) {}

QList<MyDollCell *> MyDollCtrl::cells() const
{
    return m_collectionView ? m_collectionView->rowViewsAs<MyDollCell>() : QList<MyDollCell *>();
}

// Covers a screen destroyed with its request pending: the reply's guard is null by then, so its
// callback returns before it could take the overlay down.
MyDollCtrl::~MyDollCtrl()
{
    removeOwnLoading();
}

// Index 3 on a 375 wide screen: cells are 175 by 260, the gap is 375 - 16 - 350 = 9, row and
// column are both 1, so x = 8 + 184 = 192 and y = 74 + 9 + 273 = 356. Taking the gap from the
// truncated cell width leaves exactly 8 to the right of the second column.
QRect MyDollCtrl::itemFrame(int index) const
{
    const QSize item = itemSize();
    const int gap = ScreenMetrics::current().width - 2 * kInsetSide - 2 * item.width();
    const int row = index / 2;
    const int x = kInsetSide + (index % 2) * (item.width() + gap);
    const int y = kHeaderHeight + kInsetTop + row * (item.height() + kLineSpacing);
    return {x, y, item.width(), item.height()};
}

// On a 375 wide screen w is 175; the player's own cells get 175 * 231 / 168 + 20 = 260.6, cut to
// 260, and another player's get 239. The height depends on m_isOther, so changing that flag after
// the grid is laid out would leave the frames out of date.
QSize MyDollCtrl::itemSize() const
{
    const qreal w = (ScreenMetrics::current().width - 25) / 2.0;
    const qreal h = w * (m_isOther ? 211 : 231) / 168 + 20;
    return {int(w), int(h)};
}

void MyDollCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MyDollCtrl"));
    m_currentPage = 1;
    m_totalPage = 1;
    setBackgroundColor(QColor(0xf2, 0xf2, 0xf2));
    initNavigationBar();
    initCollectionViews();
}

void MyDollCtrl::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The bar's blocks belong to the stack: a screen pushed over this one replaced them.
    installBarBlocks();
}

// The old dolls go before the request is sent, so the grid is empty while the overlay shows. The
// header keeps its avatar, name and count until a reply brings new ones.
void MyDollCtrl::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    m_currentPage = 1;
    clearData();
    getMydollReq(true);
}

void MyDollCtrl::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The overlay belongs to the grid's request: it must not stay over whatever the player goes to.
    removeOwnLoading();
}

void MyDollCtrl::removeOwnLoading()
{
    // The overlay is reached through a shared instance; without this flag the screen could take
    // down one that another screen had put up.
    if (!m_showsLoading)
        return;
    m_showsLoading = false;
    LoadViewAccess::shareInstance()->removeLoadingUI();
}

void MyDollCtrl::initNavigationBar()
{
    auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController());
    if (!navigation)
        return;
    navigation->initVCNavigationBar(m_isOther ? QStringLiteral("TA的娃娃") : QStringLiteral("我的娃娃"),
                                    nullptr, m_isOther ? NavBarItem() : NavBarItem("游戏记录"));
    installBarBlocks();
}

// Run on load and again on each appearance, so it must stay repeatable: it replaces both blocks
// and adds nothing.
void MyDollCtrl::installBarBlocks()
{
    auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController());
    if (!navigation)
        return;
    navigation->setLeftBtnEventBlock(&ScreenRotationViewController::popTopScreen);
    // The navigation controller can outlive this screen while still holding the block, so the
    // block keeps a QPointer that turns null instead of a bare this.
    QPointer<MyDollCtrl> guard(this);
    navigation->setRightBtnEventBlock([guard] {
        if (guard && !guard->m_isOther)
            guard->recordBtnAction();
    });
}

void MyDollCtrl::recordBtnAction()
{
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(new GameRecordCtrl, true);
}

// The first grid found in viewControllers() wins and ends the search. The toast goes on that grid
// because the screen that asked for the pop is leaving.
void MyDollCtrl::popBackWithToast(NavigationController *navigation, const QString &toast)
{
    if (!navigation)
        return;
    for (ViewController *screen : navigation->viewControllers()) {
        if (auto *grid = qobject_cast<MyDollCtrl *>(screen)) {
            navigation->popToViewController(grid, true);
            Toast::toastWithMessage(toast)->showOnView(grid);
            return;
        }
    }
}

void MyDollCtrl::backButtonAction()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void MyDollCtrl::initCollectionViews()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_collectionView = new DollListArea(QStringLiteral("#eaeaea"), this);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setGeometry(0, ScreenRotationViewController::kBarHeight, screen.width,
                                  screen.height - ScreenRotationViewController::kBarHeight);
    m_content = m_collectionView->content();
    // The header is built as soon as m_content exists, since it is parented to it and the closing
    // reloadData writes to its labels.
    initCollectionHeaderView();
    // The grid is given three functions: the frame of an index, a new cell, and the filling of a
    // cell for an index. The last may cast statically because the second creates nothing but
    // MyDollCell.
    m_collectionView->setRowSource([this](int index) { return itemFrame(index); },
                                   [this]() -> QWidget * {
                                       auto *cell = new MyDollCell(m_content);
                                       cell->setObjectName(QStringLiteral("MyDoll_Cell"));
                                       // A cell shows one doll after another as the grid scrolls: the tap
                                       // goes to the doll it shows.
                                       connect(cell, &MyDollCell::tapped, this, [this, cell] {
                                           didSelectItem(m_collectionView->rowOf(cell));
                                       });
                                       return cell;
                                   },
                                   [this](QWidget *view, int index) {
                                       auto *cell = static_cast<MyDollCell *>(view);
                                       // value() gives null for an index outside the list, where
                                       // at() would assert.
                                       MyDollModel *doll = m_dataArr.value(index);
                                       if (cell->isMine() != !m_isOther)
                                           cell->setIsMine(!m_isOther);
                                       // Refilling with the same doll is skipped, so scrolling
                                       // does not rebuild a cell that already shows it.
                                       if (cell->model() != doll)
                                           cell->setModel(doll);
                                   });

    QPointer<MyDollCtrl> guard(this);
    m_refresh = new PullToRefreshControl(m_collectionView, [guard] {
        if (!guard)
            return;
        // A pull resets the page but leaves the dolls in place; handleReply clears them once the
        // first page has arrived.
        guard->m_currentPage = 1;
        guard->getMydollReq(false);
    });
    reloadData();
}

void MyDollCtrl::initCollectionHeaderView()
{
    const int w = ScreenMetrics::current().width;
    m_headerView = new QWidget(m_content);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_headerView->setAttribute(Qt::WA_StyledBackground);
    m_headerView->setStyleSheet(QStringLiteral("#headerView { background: white; }"));
    m_headerView->setGeometry(0, 0, w, kHeaderHeight);
    m_avatarImgView = new QLabel(m_headerView);
    m_avatarImgView->setObjectName(QStringLiteral("avatarImgView"));
    m_avatarImgView->setGeometry(28, 18, 38, 38);
    DollImage::show(m_avatarImgView, {}, QStringLiteral("AvatarImgDefault.png"), DollImage::Mode::Circle);
    m_nameLabel = new QLabel(m_headerView);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    // At a width of 375 the name is 187 wide and ends at 265, while the count's label spans 0 to
    // 363 and aligns its text right.
    m_nameLabel->setGeometry(78, 28, w - 78 - 110, 18);
    m_nameLabel->setFont(boldSystemFont(16));
    m_nameLabel->setStyleSheet(QStringLiteral("color: #494b4d;"));
    m_recordLabel = new QLabel(m_headerView);
    m_recordLabel->setObjectName(QStringLiteral("recordLabel"));
    m_recordLabel->setTextFormat(Qt::PlainText);
    m_recordLabel->setGeometry(0, 30, w - 12, 14);
    m_recordLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_recordLabel->setFont(systemFont(12));
    m_recordLabel->setStyleSheet(QStringLiteral("color: #fa9a7e;"));
    // The name runs under the count's free left part only; the count stays readable on the right.
    m_recordLabel->lower();
}

void MyDollCtrl::getMydollReq(bool showLoading)
{
    QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                       {QStringLiteral("uuid"), DataUtil::uuid()},
                       {QStringLiteral("page"), QString::number(m_currentPage)},
                       {QStringLiteral("pageSize"), QString::number(ListPaging::kPageSize)}};
    if (m_isOther)
        params.insert(QStringLiteral("otherUserId"), m_otherUserID);
    // The flag is set here but not reset when showLoading is false. If a pull overtakes the
    // request that put the overlay up, the flag survives and the pull's own answer takes the
    // overlay down.
    if (showLoading) {
        LoadViewAccess::shareInstance()->showLoadingUI(keyWindowOr(this),
                                                       localizedString(QStringLiteral("loading")));
        m_showsLoading = true;
    }
    const QString path = m_isOther ? QStringLiteral("doll/list/other") : QStringLiteral("doll/list/mine");
    // handleReply judges a reply by m_currentPage, not by the page it was asked for. If a pull
    // resets the page to 1 while page 2 is pending, the late page 2 would pass for a first page;
    // its outdated tag stops it.
    const int tag = m_listTag.next();
    QPointer<MyDollCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + path, QStringLiteral("POST"), params, std::nullopt,
        [guard, tag](const QJsonValue &value) {
            if (!guard)
                return;
            if (!guard->m_listTag.isLatest(tag)) {
                // A newer request is under way; it owns the overlay and the refresh controls.
                return;
            }
            guard->handleReply(value.toObject());
        },
        [guard, tag](const HttpError &) {
            if (!guard || !guard->m_listTag.isLatest(tag))
                return;
            guard->handleFailure();
        });
}

void MyDollCtrl::endRefreshing()
{
    // m_refresh lives as long as the grid, whereas the load-more control exists only while more
    // pages are expected, hence the check.
    m_refresh->endRefreshing();
    if (m_loadMore)
        m_loadMore->endRefreshing();
}

void MyDollCtrl::handleReply(const QJsonObject &reply)
{
    endRefreshing();
    // Clearing comes before the status is looked at, so a refused first page empties the grid too.
    if (m_currentPage == 1)
        clearData();
    removeOwnLoading();
    if (DollsReply::isFail(reply)) {
        DollsReply::handleFail(this, reply, QStringLiteral("提示"));
    } else if (DollsReply::isOk(reply)) {
        const qint64 total = DollsReply::wholeNumber(reply.value(QStringLiteral("iTotalDisplayRecords")));
        // The page count is fixed by the first page; later pages are compared with that same
        // count.
        if (m_currentPage == 1)
            m_totalPage = ListPaging::pageCount(total);
        // The number of whole cell heights that fit under the header: a 603 high grid with 260
        // high cells gives (603 - 74) / 260 = 2. std::max keeps the divisor from being zero.
        const int fit = (m_collectionView->height() - kHeaderHeight) / std::max(1, itemSize().height());
        m_showsEndLabel = ListPaging::showsEndLabel(m_currentPage, m_totalPage, total, fit);
        const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        m_avatarPic = MyDollModel::shown(data.value(QStringLiteral("avatar")));
        m_nameStr = MyDollModel::shown(data.value(QStringLiteral("nickname")));
        m_catchStr =
            QStringLiteral("共抓中%1次").arg(MyDollModel::shown(data.value(QStringLiteral("catchCount"))));
        m_dataArr.append(MyDollModel::modelsFrom(data.value(QStringLiteral("dollList")), this));
        // Tests the whole list gathered so far, so an empty later page does not bring up the empty
        // view over dolls already shown.
        if (m_dataArr.isEmpty())
            creatNoDataImg();
        else
            removeNoDataImg();
        if (ListPaging::hasNextPage(m_currentPage, m_totalPage))
            creatEGOFooterView();
        else
            removeEGOFooterView();
        // Comes last because it reads the strings, the dolls and the end label decision set above.
        reloadData();
    }
    emit listReplied();
}

// Dolls already in the grid stay, as nothing is cleared on this path.
void MyDollCtrl::handleFailure()
{
    endRefreshing();
    removeOwnLoading();
    DollsReply::showNetworkFail();
    emit listReplied();
}

void MyDollCtrl::creatNoDataImg()
{
    removeNoDataImg();
    m_noDataView = new EmptyListView(m_collectionView);
    m_noDataView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noDataView->setGeometry(0, 0, m_collectionView->width(), m_collectionView->height());
    m_noDataView->show();
}

void MyDollCtrl::removeNoDataImg()
{
    // Deleting through the QPointer also nulls it, and deleting null does nothing, so this can be
    // called whether or not the view exists.
    delete m_noDataView;
}

void MyDollCtrl::creatEGOFooterView()
{
    // One control serves all further pages; without this check each reply with a next page would
    // stack another on the grid.
    if (m_loadMore)
        return;
    QPointer<MyDollCtrl> guard(this);
    m_loadMore = new LoadMoreControl(m_collectionView, [guard] {
        if (!guard)
            return;
        // The page moves on before the call because getMydollReq sends whatever m_currentPage
        // holds.
        guard->m_currentPage += 1;
        guard->getMydollReq(false);
    });
}

void MyDollCtrl::removeEGOFooterView()
{
    delete m_loadMore;
}

// The models are children of this screen, but waiting for its destructor would let them pile up
// with every reload, so they are deleted here. The list is emptied before reloadData, which would
// otherwise hand deleted dolls to the cells.
void MyDollCtrl::clearData()
{
    qDeleteAll(m_dataArr);
    m_dataArr.clear();
    // The grid never shows a doll the list no longer holds.
    reloadData();
}

void MyDollCtrl::reloadData()
{
    // Before the view is loaded there is no content and no label to write to.
    if (!m_content)
        return;
    const int w = ScreenMetrics::current().width;
    // Until a reply has brought an avatar or a name, the default picture set with the header
    // stays.
    if (!m_avatarPic.isEmpty() || !m_nameStr.isEmpty()) {
        DollImage::show(m_avatarImgView, m_avatarPic, QStringLiteral("AvatarImgDefault.png"),
                        DollImage::Mode::Circle);
    }
    m_nameLabel->setText(m_nameStr);
    m_recordLabel->setText(m_catchStr);

    // Only the dolls within a screen of the visible part have cells.
    m_collectionView->setRowCount(int(m_dataArr.size()));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With three dolls at a
    // width of 375 the last frame starts at 356 and is 260 high, so bottom is 616, and 666 with
    // the end label.
    const int bottom =
        m_dataArr.isEmpty() ? kHeaderHeight : itemFrame(int(m_dataArr.size()) - 1).bottom() + 1;
    // The end label was decided with the last reply; an emptied list shows none.
    if (m_showsEndLabel && !m_dataArr.isEmpty()) {
        // Created on first need, then hidden and shown again instead of being rebuilt.
        if (!m_footerLabel) {
            m_footerLabel = new ListEndLabel(w, m_content);
            m_footerLabel->setObjectName(QStringLiteral("MyDoll_Footer"));
        }
        m_footerLabel->setGeometry(0, bottom, w, kFooterHeight);
        m_footerLabel->show();
        m_collectionView->setContentHeight(bottom + kFooterHeight);
        return;
    }
    if (m_footerLabel)
        m_footerLabel->hide();
    m_collectionView->setContentHeight(bottom);
}

// Another player's dolls do not react to taps, and neither does a doll whose status has no detail
// screen. The index is checked because the tap looks up the cell's row at that moment.
void MyDollCtrl::didSelectItem(int index)
{
    if (m_isOther || index < 0 || index >= m_dataArr.size())
        return;
    MyDollModel *doll = m_dataArr.at(index);
    const QString identifier = MyDollModel::detailIdentifier(doll->statusCode());
    if (identifier.isEmpty())
        return;
    // The chosen doll is stored as JSON before the detail screen is created, so it is already in
    // place for whatever that screen reads.
    DataUtil::setUserSelectDoll(RavaveTools::jsonStringFromDictionary(RavaveTools::objToDic(doll)));
    ViewController *detail = ScreenRegistry::instance().create(identifier);
    NavigationController *navigation = navigationController();
    if (!detail)
        return;
    if (!navigation) {
        // With no stack to take it over, the new screen is still owned here and would leak.
        delete detail;
        return;
    }
    navigation->pushViewController(detail, true);
}
