/*
 * Loads a paged list from the server and keeps its records, cells and end controls in step.
 * viewDidLoad builds the list and its pull control, then requests page 1; pulling down resets the
 * page number and loading more raises it before the same request is sent. Replies to the newest
 * request reach handleReply, which changes m_dataArray and calls reloadData, the one place that
 * sizes the content. The callbacks hold guards because they may outlive the screen.
 */
#include "dolls/GameRecordCtrl.h"

#include "dolls/DollListArea.h"
#include "dolls/GameRecordCell.h"
#include "dolls/GameRecordModel.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/ListPaging.h"
#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/ScreenRotationViewController.h"

using namespace clawplay;

namespace {

// The section's header (0.1) and footer (1) heights round to these gaps around the rows.
constexpr int kSectionTop = 0;
constexpr int kSectionBottom = 1;

} // namespace

GameRecordCtrl::GameRecordCtrl(QWidget *parent) : ViewController(parent) {}

GameRecordCtrl::~GameRecordCtrl() = default;

QList<GameRecordCell *> GameRecordCtrl::cells() const
{
    // The list does not exist until viewDidLoad has run, so an unloaded screen reports no cells.
    return m_tabView ? m_tabView->rowViewsAs<GameRecordCell>() : QList<GameRecordCell *>();
}

void GameRecordCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("GameRecordCtrl"));
    setBackgroundColor(QColor(0xee, 0xee, 0xee));
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("游戏记录"));
        navigation->setLeftBtnEventBlock(&ScreenRotationViewController::popTopScreen);
    }
    m_currentPage = 1;
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_tabView = new DollListArea(QStringLiteral("#eeeeee"), this);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    m_tabView->setGeometry(0, ScreenRotationViewController::kBarHeight, screen.width,
                           screen.height - ScreenRotationViewController::kBarHeight);
    // The three callbacks place, make and fill a row. Row 3, for example, starts at 3 * 66 = 198.
    m_tabView->setRowSource(
        [w = screen.width](int index) {
            return QRect(0, kSectionTop + index * GameRecordCell::kHeight, w, GameRecordCell::kHeight);
        },
        [this]() -> QWidget * {
            auto *cell = new GameRecordCell(m_tabView->content());
            cell->setObjectName(QStringLiteral("GameRecordCell"));
            return cell;
        },
        [this](QWidget *view, int index) {
            auto *cell = static_cast<GameRecordCell *>(view);
            // A cell that already shows this record is left alone, which avoids loading its
            // picture again. The comparison holds up after a refresh because the cell's pointer is
            // null once its old record is deleted, so it cannot match a new record by address.
            if (GameRecordModel *record = m_dataArray.value(index); cell->model() != record)
                cell->setModel(record);
        });
    QPointer<GameRecordCtrl> guard(this);
    m_refresh = new PullToRefreshControl(m_tabView, [guard] {
        if (!guard)
            return;
        guard->m_currentPage = 1;
        guard->getGameRecordReq(false);
    });
    // Gives the empty list its size before the first reply arrives.
    reloadData();
    // Must come after m_refresh is created, since both the reply and the failure path call
    // endRefreshing, which uses it unchecked.
    getGameRecordReq(true);
}

void GameRecordCtrl::backButtonAction()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// The page is taken from m_currentPage, so callers set that first. `showLoading` puts the loading
// view over the key window, or over this screen when there is none.
void GameRecordCtrl::getGameRecordReq(bool showLoading)
{
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()},
                             {QStringLiteral("page"), QString::number(m_currentPage)},
                             {QStringLiteral("pageSize"), QString::number(ListPaging::kPageSize)}};
    if (showLoading) {
        LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow() ? Window::keyWindow() : this,
                                                       localizedString(QStringLiteral("loading")));
    }
    // Each request makes the earlier ones stale. If a refresh overtakes a request for page 2, the
    // late page 2 reply is dropped instead of being added to the new list.
    const int tag = m_tag.next();
    QPointer<GameRecordCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("record/game/list"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard, tag, showLoading](const QJsonValue &value) {
            if (guard && guard->m_tag.isLatest(tag))
                guard->handleReply(value.toObject(), showLoading);
        },
        [guard, tag](const HttpError &) {
            if (!guard || !guard->m_tag.isLatest(tag))
                return;
            guard->endRefreshing();
            LoadViewAccess::shareInstance()->removeLoadingUI();
            DollsReply::showNetworkFail();
            emit guard->listReplied();
        });
}

void GameRecordCtrl::endRefreshing()
{
    m_refresh->endRefreshing();
    if (m_loadMore)
        m_loadMore->endRefreshing();
}

// Works in a fixed order: stop the indicators, empty the list for page 1, add the new records,
// then choose between the end label and the load-more control.
void GameRecordCtrl::handleReply(const QJsonObject &reply, bool showLoading)
{
    endRefreshing();
    if (showLoading)
        LoadViewAccess::shareInstance()->removeLoadingUI();
    if (m_currentPage == 1) {
        // The records are children of this screen and would otherwise stay until it is destroyed,
        // so a restart deletes them here.
        qDeleteAll(m_dataArray);
        m_dataArray.clear();
        // Takes the cells away at once, so none is left showing a deleted record if the reply
        // brings no new ones.
        reloadData();
    }
    const qint64 total = DollsReply::wholeNumber(reply.value(QStringLiteral("iTotalDisplayRecords")));
    if (DollsReply::isOk(reply)) {
        // The page count is fixed by the first page and kept for the later ones.
        if (m_currentPage == 1)
            m_totalPage = ListPaging::pageCount(total);
        m_dataArray.append(GameRecordModel::modelsFrom(reply.value(QStringLiteral("data")), this));
        // No empty-list picture here: even an empty list ends with the end label.
        if (ListPaging::reachedEnd(m_currentPage, m_totalPage, total)) {
            // The label has to exist and be marked as shown before reloadData, which places it and
            // adds its height.
            creatFooterView();
            // m_loadMore is a QPointer and becomes null here, so creatEGOFooterView can build a
            // new control when a refresh finds more pages.
            delete m_loadMore;
        }
        reloadData();
    }
    if (ListPaging::hasNextPage(m_currentPage, m_totalPage)) {
        // Only hides the end label, which is kept for reuse; the reload below then drops its
        // height from the content.
        m_footerShown = false;
        creatEGOFooterView();
        reloadData();
    }
    if (DollsReply::isFail(reply))
        RavaveTools::goToSelectLoginCtrl(this, DollsReply::errorMessage(reply), false);
    emit listReplied();
}

void GameRecordCtrl::creatFooterView()
{
    if (!m_footerLabel) {
        m_footerLabel = new ListEndLabel(ScreenMetrics::current().width, m_tabView->content());
        m_footerLabel->setObjectName(QStringLiteral("footerLabel"));
    }
    m_footerShown = true;
}

void GameRecordCtrl::creatEGOFooterView()
{
    // One control serves all further pages, so later replies must not add a second one.
    if (m_loadMore)
        return;
    QPointer<GameRecordCtrl> guard(this);
    m_loadMore = new LoadMoreControl(m_tabView, [guard] {
        if (!guard)
            return;
        // Raised before the request, which reads the page number from this field.
        guard->m_currentPage += 1;
        guard->getGameRecordReq(false);
    });
}

void GameRecordCtrl::reloadData()
{
    const int w = ScreenMetrics::current().width;
    // Only the records within a screen of the visible part have cells.
    m_tabView->setRowCount(int(m_dataArray.size()));
    // With 3 records this is 0 + 3 * 66 + 1 = 199. A shown end label sits at 199 and its height is
    // added to the content.
    int bottom = kSectionTop + int(m_dataArray.size()) * GameRecordCell::kHeight + kSectionBottom;
    if (m_footerLabel) {
        m_footerLabel->setVisible(m_footerShown);
        if (m_footerShown) {
            m_footerLabel->setGeometry(0, bottom, w, ListEndLabel::kHeight);
            bottom += ListEndLabel::kHeight;
        }
    }
    m_tabView->setContentHeight(bottom);
}
