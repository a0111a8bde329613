/*
 * Scrolls one content widget by moving it to a negative y inside the pager, which crops it. Drags,
 * the wheel, animations and direct calls all end in applyOffset, the one place that changes the
 * offset, moves the content and emits didScroll. The reachable range is 0 to maxOffset(), and a
 * released drag or a wheel turn always heads for one of those two ends.
 */
#include "room/RoomPager.h"

#include "platform/ui/Animations.h"

#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace clawplay {

RoomPager::RoomPager(QWidget *parent) : QWidget(parent), m_content(new QWidget(this))
{
    m_content->setObjectName(QStringLiteral("roomPagerContent"));
}

RoomPager::~RoomPager() = default;

void RoomPager::setContentHeight(int height)
{
    m_contentHeight = height;
    m_content->resize(width(), height);
    // Shrinking the content may leave the offset past the end: with a pager 600 high, offset 600
    // and a new height of 900, it falls back to 300.
    applyOffset(qBound(0, m_offset, maxOffset()));
}

int RoomPager::maxOffset() const
{
    return qMax(0, m_contentHeight - height());
}

void RoomPager::setContentOffset(int offset, bool animated, int ms)
{
    // A running animation would go on writing its own offsets over the new target.
    if (m_animation)
        m_animation->stop();
    if (!animated || !Animations::isEnabled() || offset == m_offset) {
        applyOffset(offset);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_offset);
    animation->setEndValue(offset);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyOffset(value.toInt()); });
    m_animation = animation;
    // The animation deletes itself once stopped, and the QPointer member then clears.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RoomPager::applyOffset(int offset)
{
    m_offset = offset;
    m_content->move(0, -offset);
    Q_EMIT didScroll(offset);
}

void RoomPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->resize(width(), m_contentHeight);
}

void RoomPager::mousePressEvent(QMouseEvent *event)
{
    // The base handler is not called: it would ignore the press and pass it on to the parent.
    m_dragging = m_scrollEnabled && event->button() == Qt::LeftButton;
    m_dragStartY = int(event->position().y());
    m_dragStartOffset = m_offset;
}

void RoomPager::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The content follows the finger, so moving up 50 points raises the offset by 50.
    const int offset = m_dragStartOffset - (int(event->position().y()) - m_dragStartY);
    applyOffset(qBound(0, offset, maxOffset()));
}

void RoomPager::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    if (!m_dragging)
        return;
    m_dragging = false;
    // Paging: settle on the nearer page.
    setContentOffset(m_offset * 2 < maxOffset() ? 0 : maxOffset(), true);
}

void RoomPager::wheelEvent(QWheelEvent *event)
{
    if (!m_scrollEnabled)
        return;
    const int delta = event->angleDelta().y();
    if (delta != 0)
        setContentOffset(delta < 0 ? maxOffset() : 0, true);
}

} // namespace clawplay
