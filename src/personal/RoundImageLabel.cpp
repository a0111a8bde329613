/*
 * Paints the label's pixmap through a rounded clip and then strokes the same outline as the
 * border.
 */
#include "personal/RoundImageLabel.h"

#include <QPainter>
#include <QPainterPath>

RoundImageLabel::RoundImageLabel(qreal radius, QWidget *parent) : QLabel(parent), m_radius(radius) {}

RoundImageLabel::~RoundImageLabel() = default;

void RoundImageLabel::setBorder(const QColor &colour, qreal width)
{
    m_borderColour = colour;
    m_borderWidth = width;
    update();
}

void RoundImageLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    // A pen is centred on its path, so half its width is taken off each side: a border of 2 on a
    // 40 by 40 label follows a 38 by 38 outline.
    const QRectF bounds =
        QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    path.addRoundedRect(bounds, m_radius, m_radius);
    const QPixmap picture = pixmap();
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(path);
        painter.drawPixmap(rect(), picture);
        // The clip ends here; otherwise it would cut off the outer half of the border.
        painter.restore();
    }
    if (m_borderWidth > 0 && m_borderColour.isValid()) {
        painter.setPen(QPen(m_borderColour, m_borderWidth));
        painter.drawPath(path);
    }
}
