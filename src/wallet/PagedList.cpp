/*
 * Loads one paged list from the server and keeps its table, pull-down and load-more controls,
 * footer and empty picture in step with what arrived. A request starts in load(), which notes the
 * page and generation it belongs to; the answer comes back into handleReply() or handleFailure()
 * only while both still match. Both handlers end with replyHandled, so a listener reads the state
 * after the update. m_currentPage moves forward when a page is asked for, not when it arrives, and
 * the handlers move it back if the page was not received.
 */
#include "wallet/PagedList.h"

#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/ListPaging.h"
#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "wallet/RowListView.h"
#include "wallet/WalletReplies.h"
#include "widgets/LoadViewAccess.h"

#include <QJsonArray>

using namespace clawplay;

PagedList::PagedList(const QString &path, int rowHeight, QWidget *tableParent, RowFactory rowFactory,
                     QObject *parent)
    : QObject(parent), m_path(path), m_rowFactory(std::move(rowFactory)),
      m_table(new RowListView(rowHeight, tableParent))
{
    // Built in the body because it needs the finished table. A pull-down reloads without the
    // loading overlay.
    m_pull = new PullToRefreshControl(m_table, [this] { reload(false); });
}

PagedList::~PagedList() = default;

int PagedList::rowCount() const
{
    return m_table->rowCount();
}

bool PagedList::showsEndLabel() const
{
    return qobject_cast<ListEndLabel *>(m_table->footer()) != nullptr;
}

bool PagedList::showsEmptyView() const
{
    return m_emptyView && m_emptyView->isVisible();
}

void PagedList::load(int page, bool overlay)
{
    if (page < 1)
        page = 1;
    // Only a reload starts a new generation; later pages share that of their page 1. If page 2 is
    // still on its way when the user pulls down, its reply carries the old generation and is
    // dropped.
    if (page == 1)
        ++m_generation;
    // Set before the reply, so current() can compare against it and a following loadMore() counts
    // on from here.
    m_currentPage = page;
    m_inFlight = true;
    const int generation = m_generation;
    if (overlay)
        LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(),
                                                       localizedString(QStringLiteral("loading")));
    QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                       {QStringLiteral("uuid"), DataUtil::uuid()},
                       {QStringLiteral("page"), QString::number(page)},
                       {QStringLiteral("pageSize"), QString::number(kPageSize)}};
    // The reply may arrive after the list is destroyed; the guard is then null and current() is
    // false.
    QPointer<PagedList> guard(this);
    // A reply counts only when it answers the newest request: same generation, same page.
    auto current = [guard, generation, page] {
        return guard && guard->m_generation == generation && guard->m_currentPage == page;
    };
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + m_path, QStringLiteral("POST"), params, std::nullopt,
        [guard, current, page, overlay](const QJsonValue &value) {
            // Taken down before the check for a current reply, because even a dropped reply must
            // remove the overlay its request put up.
            if (overlay)
                LoadViewAccess::shareInstance()->removeLoadingUI();
            if (current())
                guard->handleReply(page, overlay, value.toObject());
        },
        [guard, current, page](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (!current())
                return;
            guard->handleFailure(page);
            wallet::showNetworkFail();
        });
}

void PagedList::stopControls()
{
    m_inFlight = false;
    if (m_pull->isRefreshing())
        m_pull->endRefreshing();
    // The load-more control is null while no further page is offered, and the QPointer also clears
    // itself when the control is deleted.
    if (m_loadMore)
        m_loadMore->endRefreshing();
}

void PagedList::showEmptyView(bool show)
{
    if (!show) {
        if (m_emptyView)
            m_emptyView->hide();
        return;
    }
    if (!m_emptyView) {
        m_emptyView = new EmptyListView(m_table);
        m_emptyView->setObjectName(QStringLiteral("emptyListView"));
        // The picture lies over the table, so it lets mouse events through; otherwise it would
        // block the pull-down on an empty list.
        m_emptyView->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The size is taken again at each showing, since the table may have been resized since the
    // picture was made.
    m_emptyView->setGeometry(m_table->rect());
    m_emptyView->show();
    m_emptyView->raise();
}

void PagedList::handleReply(int page, bool overlay, const QJsonObject &reply)
{
    Q_UNUSED(overlay);
    // The reply to page 1 replaces the list, whatever it says.
    if (page == 1)
        m_table->clearRows();
    stopControls();

    if (wallet::isOk(reply)) {
        const qint64 total =
            std::max<qint64>(0, wallet::leadingInteger(reply.value(QStringLiteral("iTotalDisplayRecords"))));
        // hasNextPage() and the end label below both rely on this count, so it is renewed from
        // each accepted reply before they are asked.
        m_totalPage = static_cast<int>(ListPaging::pageCount(total));
        const QJsonArray items = reply.value(QStringLiteral("data")).toArray();
        // One page is never more than a page: a server that sends more does not grow the list unbounded.
        const qsizetype taken = ListPaging::rowsToTake(items.size(), kPageSize);
        for (qsizetype i = 0; i < taken; ++i) {
            if (!items.at(i).isObject())
                continue;
            // The factory may return nullptr to leave an item out, so fewer rows than items can be
            // added.
            if (QWidget *row = m_rowFactory(items.at(i).toObject()))
                m_table->appendRow(row);
        }
        if (m_table->rowCount() == 0) {
            m_table->setFooter(nullptr);
            showEmptyView(true);
        } else {
            if (ListPaging::showsEndLabel(m_currentPage, m_totalPage, total, m_screenRows)) {
                delete m_loadMore;
                m_table->setFooter(new ListEndLabel(ScreenMetrics::current().width));
            }
            showEmptyView(false);
        }
    } else if (page > 1) {
        // A refused next page is not a page received: the next pull-up asks for it again.
        m_currentPage = page - 1;
    }
    m_table->reloadData();

    // While pages remain there is no footer, and the load-more control is made anew after the rows
    // have been laid out.
    if (ListPaging::hasNextPage(m_currentPage, m_totalPage)) {
        m_table->setFooter(nullptr);
        delete m_loadMore;
        m_loadMore = new LoadMoreControl(m_table, [this] { loadMore(); });
        m_loadMore->setObjectName(QStringLiteral("loadMoreControl"));
    }
    if (wallet::isFail(reply))
        wallet::showFail(m_table, reply);
    Q_EMIT replyHandled(page);
}

void PagedList::handleFailure(int page)
{
    stopControls();
    if (page > 1) {
        // Gives the page back: if page 3 fails, m_currentPage returns to 2 and the next loadMore()
        // asks for 3 again.
        m_currentPage = page - 1;
        if (!m_loadMore && ListPaging::hasNextPage(m_currentPage, m_totalPage)) {
            m_loadMore = new LoadMoreControl(m_table, [this] { loadMore(); });
            m_loadMore->setObjectName(QStringLiteral("loadMoreControl"));
        }
    }
    Q_EMIT replyHandled(page);
}
