#pragma once

#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/ListPaging.h"
#include "platform/ui/list/LoadMoreControl.h"
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class RowListView;
class QWidget;

namespace clawplay {
class EmptyListView;
class ListEndLabel;
class LoadMoreControl;
class PullToRefreshControl;
} // namespace clawplay

// One paged list of the wallet (the bills, the two points tabs): pages of 20 from one path, counted from
// 1, a pull-down that reloads page 1, a load-more control while pages remain, the end label when a list
// longer than one screen has arrived whole, and the empty-list picture. Each request carries its page
// and the list's generation (raised by every reload from page 1); a reply that is not the answer to the
// newest request is dropped, so a slow old page never lands in a newer list. A failed load-more gives
// its page back, so the next pull-up asks for it again.
class PagedList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagedList)
public:
    // Makes the row view of one item of "data" (nullptr to skip it).
    using RowFactory = std::function<QWidget *(const QJsonObject &item)>;

    static constexpr int kPageSize = clawplay::ListPaging::kPageSize;

    PagedList(const QString &path, int rowHeight, QWidget *tableParent, RowFactory rowFactory,
              QObject *parent = nullptr);
    ~PagedList() override;

    RowListView *tableView() const { return m_table; }
    // Rows one screen of the list holds (the end label shows only for longer lists).
    void setScreenRows(int rows) { m_screenRows = rows; }

    // Asks for page `page` (1 reloads); `overlay` shows the loading overlay over the key window.
    void load(int page, bool overlay);
    void reload(bool overlay) { load(1, overlay); }
    void loadMore() { load(m_currentPage + 1, false); }

    int currentPage() const { return m_currentPage; }
    int totalPage() const { return m_totalPage; }
    int rowCount() const;
    bool isRequesting() const { return m_inFlight; }
    bool showsEndLabel() const;
    bool hasLoadMore() const { return bool(m_loadMore); }
    bool showsEmptyView() const;

Q_SIGNALS:
    // A reply was handled (after the rows and controls were updated).
    void replyHandled(int page);

private:
    void handleReply(int page, bool overlay, const QJsonObject &reply);
    void handleFailure(int page);
    void stopControls();
    void showEmptyView(bool show);

    const QString m_path;
    RowFactory m_rowFactory;
    RowListView *m_table;
    clawplay::PullToRefreshControl *m_pull;
    QPointer<clawplay::LoadMoreControl> m_loadMore;
    QPointer<clawplay::EmptyListView> m_emptyView;
    int m_screenRows = 0;
    int m_currentPage = 1;
    int m_totalPage = 0;
    int m_generation = 0;
    bool m_inFlight = false;
};
