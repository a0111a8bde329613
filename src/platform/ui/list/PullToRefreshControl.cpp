#include "platform/ui/list/PullToRefreshControl.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace clawplay {

namespace {
const QString kPullText = QStringLiteral("下拉可以刷新");
const QString kReleaseText = QStringLiteral("松开立即刷新");
const QString kRefreshingText = QStringLiteral("正在刷新数据中...");
} // namespace

PullToRefreshControl::PullToRefreshControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock)
    : QWidget(area), m_area(area), m_refreshingBlock(std::move(refreshingBlock)), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("pullToRefreshControl"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(12);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: #7d7d7d;"));
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
    hide();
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
    return m_area && m_area->verticalScrollBar()->value() <= m_area->verticalScrollBar()->minimum();
}

void PullToRefreshControl::place()
{
    if (!m_area)
        return;
    const QRect viewport = m_area->viewport()->geometry();
    setGeometry(viewport.x(), viewport.y(), viewport.width(), kHeight);
    m_label->setGeometry(rect());
}

void PullToRefreshControl::setState(State state)
{
    m_state = state;
    m_label->setText(stateText());
    place();
    setVisible(state != State::Idle);
    raise();
}

void PullToRefreshControl::beginRefreshing()
{
    if (m_state == State::Refreshing)
        return;
    m_wheelPull = 0;
    m_pressY = -1;
    setState(State::Refreshing);
    emit refreshRequested();
    if (auto block = m_refreshingBlock)
        block();
}

void PullToRefreshControl::endRefreshing()
{
    if (m_state == State::Refreshing)
        setState(State::Idle);
}

bool PullToRefreshControl::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_area)
        return false;
    if (watched == m_area) {
        if (event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }
    if (m_state == State::Refreshing)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int dy = wheel->angleDelta().y();
        if (dy > 0 && atTop()) {
            // One notch of the wheel (120) past the top counts as a full pull.
            m_wheelPull += dy;
            if (m_wheelPull >= 120)
                beginRefreshing();
        } else {
            m_wheelPull = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && atTop())
            m_pressY = qRound(static_cast<QMouseEvent *>(event)->position().y());
        break;
    case QEvent::MouseMove:
        if (m_pressY >= 0) {
            const int pulled = qRound(static_cast<QMouseEvent *>(event)->position().y()) - m_pressY;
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
    return false;
}

void PullToRefreshControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(245, 245, 245, 235));
}

} // namespace clawplay
