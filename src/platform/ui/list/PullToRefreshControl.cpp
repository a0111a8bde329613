/*
 * Recognises a pull past the top of a scroll area from viewport events and drives a small state
 * machine. A drag moves between idle, pulling and ready, and refreshes on release; wheel turns add
 * up and refresh directly. While a refresh runs, viewport events are ignored until endRefreshing()
 * returns the control to idle.
 */
#include "platform/ui/list/PullToRefreshControl.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace clawplay {

namespace {
const QString kPullText = QStringLiteral("下拉可以刷新");
const QString kReleaseText = QStringLiteral("松开立即刷新");
const QString kRefreshingText = QStringLiteral("正在刷新数据中...");
} // namespace

PullToRefreshControl::PullToRefreshControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock)
    : ListStatusStrip(area, Edge::Top, kHeight, std::move(refreshingBlock))
{
    setObjectName(QStringLiteral("pullToRefreshControl"));
}

QString PullToRefreshControl::stateText() const
{
    switch (m_state) {
    case State::ReadyToRefresh:
        return kReleaseText;
    case State::Refreshing:
        return kRefreshingText;
    default:
        return kPullText;
    }
}

bool PullToRefreshControl::atTop() const
{
    return area() && area()->verticalScrollBar()->value() <= area()->verticalScrollBar()->minimum();
}

// Sole writer of the state after construction, so caption, position and visibility stay in step.
// It places the strip each time because a hidden strip does not follow resizes.
void PullToRefreshControl::setState(State state)
{
    m_state = state;
    label()->setText(stateText());
    place();
    setVisible(state != State::Idle);
    raise();
}

void PullToRefreshControl::beginRefreshing()
{
    if (m_state == State::Refreshing)
        return;
    // Both gestures are forgotten here, because the release that ends a drag goes unseen during a
    // refresh; a leftover press would turn later mouse moves into a pull.
    m_wheelPull = 0;
    m_pressY = -1;
    setState(State::Refreshing);
    emit refreshRequested();
    runRefreshingBlock();
}

void PullToRefreshControl::endRefreshing()
{
    // A call outside a refresh does nothing, so it cannot interrupt a drag in progress.
    if (m_state == State::Refreshing)
        setState(State::Idle);
}

void PullToRefreshControl::viewportEvent(QEvent *event)
{
    if (m_state == State::Refreshing)
        return;
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int dy = wheel->angleDelta().y();
        if (dy > 0 && atTop()) {
            // One notch of the wheel (120) past the top counts as a full pull.
            m_wheelPull += dy;
            // Small steps add up, so two of 60 also start a refresh.
            if (m_wheelPull >= 120)
                beginRefreshing();
        } else {
            // Turning down, or turning while away from the top, starts the count again.
            m_wheelPull = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // Only a left press made at the top arms a drag; otherwise m_pressY keeps -1, which means
        // no drag.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && atTop())
            m_pressY = qRound(static_cast<QMouseEvent *>(event)->position().y());
        break;
    case QEvent::MouseMove:
        if (m_pressY >= 0) {
            const int pulled = qRound(static_cast<QMouseEvent *>(event)->position().y()) - m_pressY;
            // Pressed at y 100, the pointer at 153 is still pulling and at 154 is ready. Moving
            // back to 100 or above hides the strip but keeps the press, so the same drag can pull
            // again.
            if (pulled > 0)
                setState(pulled >= kThreshold ? State::ReadyToRefresh : State::Pulling);
            else if (m_state != State::Idle)
                setState(State::Idle);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressY >= 0) {
            m_pressY = -1;
            if (m_state == State::ReadyToRefresh)
                beginRefreshing();
            else if (m_state != State::Idle)
                setState(State::Idle);
        }
        break;
    default:
        break;
    }
}

} // namespace clawplay
