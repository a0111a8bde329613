/*
 * Keeps a caption band over one edge of a scroll area and passes the viewport's events to a
 * subclass hook. The strip starts hidden, and the subclass decides when to place and show it and
 * when to run the stored block.
 */
#include "platform/ui/list/ListStatusStrip.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace clawplay {

ListStatusStrip::ListStatusStrip(QAbstractScrollArea *area, Edge edge, int height,
                                 std::function<void()> refreshingBlock)
    : QWidget(area), m_area(area), m_refreshingBlock(std::move(refreshingBlock)), m_edge(edge),
      m_height(height), m_label(new QLabel(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(12);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: #7d7d7d;"));
    // Two objects are watched: the viewport for the subclass's gestures, the area itself for
    // resizes.
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
    hide();
}

QAbstractScrollArea *ListStatusStrip::area() const
{
    return m_area;
}

void ListStatusStrip::place()
{
    if (!m_area)
        return;
    const QRect viewport = m_area->viewport()->geometry();
    // QRect::bottom() is the last row inside, hence the 1: a viewport at y 0, 400 high, puts a 44
    // high strip at 356.
    const int y = m_edge == Edge::Top ? viewport.y() : viewport.bottom() + 1 - m_height;
    setGeometry(viewport.x(), y, viewport.width(), m_height);
    m_label->setGeometry(rect());
}

void ListStatusStrip::runRefreshingBlock()
{
    // Calls a copy, so the block may replace itself through setRefreshingBlock() while it runs.
    if (auto block = m_refreshingBlock)
        block();
}

bool ListStatusStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_area)
        return false;
    if (watched == m_area) {
        if (event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }
    viewportEvent(event);
    return false;
}

void ListStatusStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(245, 245, 245, 235));
}

} // namespace clawplay
