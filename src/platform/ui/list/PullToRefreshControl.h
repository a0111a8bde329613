#pragma once

#include "platform/ui/list/ListStatusStrip.h"

namespace clawplay {

// Pull-to-refresh for a list or grid view: pulling the content down past its top (a drag, or the wheel
// turned up while the list is at its top) starts a refresh; a strip over the top of the list says so
// until the owner calls endRefreshing(). Lives as a child of the scroll area.
class PullToRefreshControl final : public ListStatusStrip
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullToRefreshControl)

public:
    enum class State { Idle, Pulling, ReadyToRefresh, Refreshing };

    explicit PullToRefreshControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock = {});

    // Starts a refresh as if the user had pulled (runs the block).
    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_state == State::Refreshing; }
    State state() const { return m_state; }
    QString stateText() const;

    // How far (points) the content must be pulled to refresh.
    static constexpr int kThreshold = 54;
    static constexpr int kHeight = 54;

signals:
    void refreshRequested();

protected:
    void viewportEvent(QEvent *event) override;

private:
    bool atTop() const;
    void setState(State state);

    State m_state = State::Idle;
    int m_pressY = -1;
    int m_wheelPull = 0;
};

} // namespace clawplay
