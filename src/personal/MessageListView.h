#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>

#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/LoadMoreControl.h"
#include "platform/ui/list/PullToRefreshControl.h"

// One page of the messages screen: rows stacked top to bottom (each keeps its own height), an optional
// end-of-list label under them, the empty-list view, a pull-to-refresh control and, while more pages
// remain, a load-more control.
class MessageListView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageListView)
public:
    explicit MessageListView(std::function<void()> refresh, QWidget *parent = nullptr);
    ~MessageListView() override;

    // Replaces the rows (taken over) and lays them out; `gap` points above each row.
    void setRows(const QList<QWidget *> &rows, int gap);
    QList<QWidget *> rows() const { return m_rows; }
    void setFooterShown(bool shown);
    clawplay::ListEndLabel *footerLabel() const { return m_footer; }
    void setEmptyViewShown(bool shown);
    clawplay::EmptyListView *emptyView() const { return m_emptyView; }
    // A new load-more control running `loadMore`; nullptr removes the current one.
    void attachLoadMore(std::function<void()> loadMore);
    void removeLoadMore();
    clawplay::LoadMoreControl *loadMoreControl() const { return m_loadMore; }
    clawplay::PullToRefreshControl *refreshControl() const { return m_refresh; }
    void endRefreshing();

private:
    void layoutRows();

    QWidget *m_content;
    QList<QWidget *> m_rows;
    int m_gap = 0;
    QPointer<clawplay::ListEndLabel> m_footer;
    QPointer<clawplay::EmptyListView> m_emptyView;
    QPointer<clawplay::LoadMoreControl> m_loadMore;
    clawplay::PullToRefreshControl *m_refresh;
};
