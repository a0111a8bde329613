#include "platform/ui/list/LoadMoreControl.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace clawplay {

const QString LoadMoreControl::kLoadingText = QStringLiteral("正在加载更多的数据...");

LoadMoreControl::LoadMoreControl(QAbstractScrollArea *area, std::function<void()> refreshingBlock)
    : QWidget(area), m_area(area), m_refreshingBlock(std::move(refreshingBlock)),
      m_label(new QLabel(kLoadingText, this))
{
    setObjectName(QStringLiteral("loadMoreControl"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(12);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: #7d7d7d;"));
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
    // Scrolling to the end asks for more; queued so that the owner's own reaction to the scroll comes first.
    connect(
        area->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) {
            if (!m_refreshing && value > 0 && value >= m_area->verticalScrollBar()->maximum())
                beginRefreshing();
        },
        Qt::QueuedConnection);
    hide();
}

bool LoadMoreControl::atBottom() const
{
    return m_area && m_area->verticalScrollBar()->value() >= m_area->verticalScrollBar()->maximum();
}

void LoadMoreControl::place()
{
    if (!m_area)
        return;
    const QRect viewport = m_area->viewport()->geometry();
    setGeometry(viewport.x(), viewport.bottom() + 1 - kHeight, viewport.width(), kHeight);
    m_label->setGeometry(rect());
}

void LoadMoreControl::beginRefreshing()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    place();
    show();
    raise();
    emit loadMoreRequested();
    if (auto block = m_refreshingBlock)
        block();
}

void LoadMoreControl::endRefreshing()
{
    m_refreshing = false;
    hide();
}

bool LoadMoreControl::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_area)
        return false;
    if (watched == m_area) {
        if (event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }
    if (event->type() == QEvent::Wheel && !m_refreshing) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->angleDelta().y() < 0 && atBottom())
            beginRefreshing();
    }
    return false;
}

void LoadMoreControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(245, 245, 245, 235));
}

} // namespace clawplay
