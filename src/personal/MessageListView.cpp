/*
 * Stacks ready-made rows in a scrolling content widget and owns the extras around them. A change
 * of rows, footer or empty view ends in layoutRows, which recomputes all positions. The optional
 * parts are held by QPointer, so deleting one clears its pointer and a later call can create it
 * again.
 */
#include "personal/MessageListView.h"

#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/PullToRefreshControl.h"

using namespace clawplay;

MessageListView::MessageListView(std::function<void()> refresh, QWidget *parent)
    : QScrollArea(parent), m_content(new QWidget),
      m_refresh(new PullToRefreshControl(this, std::move(refresh)))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: #f3f5f7; }"));
    m_content->setObjectName(QStringLiteral("listContent"));
    m_content->setStyleSheet(QStringLiteral("#listContent { background: #f3f5f7; }"));
    setWidget(m_content);
}

MessageListView::~MessageListView() = default;

void MessageListView::setRows(const QList<QWidget *> &rows, int gap)
{
    // The former rows are deleted at once, so the new list must not contain any of them.
    qDeleteAll(m_rows);
    m_rows = rows;
    m_gap = gap;
    for (QWidget *row : m_rows) {
        row->setParent(m_content);
        // A widget given a new parent is hidden until shown again.
        row->show();
    }
    layoutRows();
}

void MessageListView::layoutRows()
{
    const int width = this->width();
    int y = 0;
    // Rows keep their height but take the list's width. With a gap of 5, rows of 70 and 90 land at
    // 5 and 80, and the footer at 170.
    for (QWidget *row : m_rows) {
        y += m_gap;
        row->setGeometry(0, y, width, row->height());
        y += row->height();
    }
    if (m_footer) {
        m_footer->move(0, y);
        y += m_footer->height();
    }
    // Never lower than the view, so the background fills it even with few rows.
    m_content->resize(width, qMax(y, height()));
    if (m_emptyView)
        m_emptyView->setGeometry(0, 0, width, height());
}

void MessageListView::setFooterShown(bool shown)
{
    if (shown && !m_footer) {
        m_footer = new ListEndLabel(width(), m_content);
        m_footer->show();
    } else if (!shown && m_footer) {
        delete m_footer;
    }
    layoutRows();
}

void MessageListView::setEmptyViewShown(bool shown)
{
    if (shown && !m_emptyView) {
        m_emptyView = new EmptyListView(m_content);
        m_emptyView->show();
    } else if (!shown && m_emptyView) {
        delete m_emptyView;
    }
    layoutRows();
}

void MessageListView::attachLoadMore(std::function<void()> loadMore)
{
    // Removing the old control first keeps at most one attached.
    removeLoadMore();
    m_loadMore = new LoadMoreControl(this, std::move(loadMore));
    m_loadMore->show();
}

void MessageListView::removeLoadMore()
{
    delete m_loadMore;
}

void MessageListView::endRefreshing()
{
    // Ends both kinds of loading, as the caller does not say which one started the request.
    m_refresh->endRefreshing();
    if (m_loadMore)
        m_loadMore->endRefreshing();
}
