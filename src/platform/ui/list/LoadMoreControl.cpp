/*
 * Turns reaching the bottom of a scroll area into one request for more rows. Scroll bar changes
 * and downward wheel turns both lead to beginRefreshing(), and the refreshing flag blocks further
 * requests until endRefreshing() clears it.
 */
#include "platform/ui/list/LoadMoreControl.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

namespace clawplay {

const QString LoadMoreControl::kLoadingText = QStringLiteral("正在加载更多的数据...");

LoadMoreControl::LoadMoreControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock)
    : ListStatusStrip(area, Edge::Bottom, kHeight, std::move(refreshingBlock))
{
    setObjectName(QStringLiteral("loadMoreControl"));
    label()->setText(kLoadingText);
    // Scrolling to the end asks for more; queued so that the owner's own reaction to the scroll comes first.
    connect(
        area->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) {
            // The maximum is read on delivery: if a queued 500 arrives after new rows raised the
            // maximum to 900, nothing is asked. A value of 0 is ignored, so content that fits the
            // view asks only through the wheel.
            if (!m_refreshing && value > 0 && value >= this->area()->verticalScrollBar()->maximum())
                beginRefreshing();
        },
        Qt::QueuedConnection);
}

bool LoadMoreControl::atBottom() const
{
    return area() && area()->verticalScrollBar()->value() >= area()->verticalScrollBar()->maximum();
}

void LoadMoreControl::beginRefreshing()
{
    if (m_refreshing)
        return;
    // Set before the signal and the block, so a nested call is ignored and an endRefreshing() made
    // inside them holds.
    m_refreshing = true;
    place();
    show();
    raise();
    emit loadMoreRequested();
    runRefreshingBlock();
}

void LoadMoreControl::endRefreshing()
{
    m_refreshing = false;
    hide();
}

void LoadMoreControl::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Wheel && !m_refreshing) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->angleDelta().y() < 0 && atBottom())
            beginRefreshing();
    }
}

} // namespace clawplay
