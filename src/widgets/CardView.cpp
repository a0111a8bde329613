/*
 * Paints a flat card with a hairline border and passes a tap reported by TapGesture on as
 * tapped().
 */
#include "widgets/CardView.h"

#include "widgets/TapGesture.h"

#include <QPainter>

namespace clawplay {

CardView::CardView(const QColor &fill, const QColor &border, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border)
{
    TapGesture::attach(this, [this] { emit tapped(); });
}

CardView::~CardView() = default;

void CardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    painter.setPen(QPen(m_border, 0.5));
    // The inset is half the 0.5 pen width, so the whole stroke falls inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}

} // namespace clawplay
