#pragma once

#include "platform/ui/list/ListStatusStrip.h"

namespace clawplay {

// Load-more for a list or grid view: reaching the end of the content (scrolling to the bottom, or the wheel
// turned down there) asks for the next page once; a strip over the bottom of the list shows it is loading
// until the owner calls endRefreshing(). The owner removes the control by deleting it.
class LoadMoreControl final : public ListStatusStrip
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadMoreControl)

public:
    explicit LoadMoreControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock = {});

    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_refreshing; }

    static const QString kLoadingText;
    static constexpr int kHeight = 44;

signals:
    void loadMoreRequested();

protected:
    void viewportEvent(QEvent *event) override;

private:
    bool atBottom() const;

    bool m_refreshing = false;
};

} // namespace clawplay
