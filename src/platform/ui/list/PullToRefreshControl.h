#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QLabel;

namespace clawplay {

// Pull-to-refresh for a list or grid view: pulling the content down past its top (a drag, or the wheel
// turned up while the list is at its top) starts a refresh; a strip over the top of the list says so
// until the owner calls endRefreshing(). Lives as a child of the scroll area.
class PullToRefreshControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullToRefreshControl)

public:
    enum class State { Idle, Pulling, ReadyToRefresh, Refreshing };

    explicit PullToRefreshControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock = {});

    void setRefreshingBlock(std::function<void()> block) { m_refreshingBlock = std::move(block); }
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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool atTop() const;
    void setState(State state);
    void place();

    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_refreshingBlock;
    State m_state = State::Idle;
    QLabel *m_label;
    int m_pressY = -1;
    int m_wheelPull = 0;
};

} // namespace clawplay
