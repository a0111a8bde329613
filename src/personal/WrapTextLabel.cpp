/*
 * Measures and paints a wrapped text through one shared line-breaking routine, so the height
 * reported to the parent layout is the one the painted lines need. Setters store their value and
 * ask for a repaint; text and padding also alter the size, so their setters call updateGeometry()
 * to have the hints asked for again. Sizes are computed afresh on each request.
 */
#include "personal/WrapTextLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>

namespace {

QTextOption wrapOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays `text` out in lines of `width`; calls `line(textLine)` for each, placed one under the other.
template <typename Each> void layOut(QTextLayout &layout, int width, Each each)
{
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // At least 1, since the room left inside the padding can be zero or negative in a very
        // narrow widget.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        each(line);
    }
    layout.endLayout();
}

} // namespace

WrapTextLabel::WrapTextLabel(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

WrapTextLabel::~WrapTextLabel() = default;

void WrapTextLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void WrapTextLabel::setTextColor(const QColor &colour)
{
    m_textColour = colour;
    update();
}

void WrapTextLabel::setBackground(const QColor &colour, int radius)
{
    m_background = colour;
    m_radius = radius;
    update();
}

void WrapTextLabel::setPadding(const QMargins &padding)
{
    m_padding = padding;
    updateGeometry();
    update();
}

QSize WrapTextLabel::textSize(const QString &text, const QFont &font, int maxWidth)
{
    if (text.isEmpty())
        return {0, QFontMetrics(font).height()};
    QTextLayout layout(text, font);
    qreal width = 0;
    qreal height = 0;
    layOut(layout, maxWidth, [&](const QTextLine &line) {
        width = qMax(width, line.naturalTextWidth());
        height = line.y() + line.height();
    });
    // Rounded up so that no part of a line is lost: 80.2 by 33.5 gives 81 by 34. The cap keeps the
    // rounding from passing maxWidth.
    return {qMin(maxWidth, qCeil(width)), qCeil(height)};
}

QSize WrapTextLabel::sizeHint() const
{
    const int horizontal = m_padding.left() + m_padding.right();
    // A set maximum loses the padding first: 200 with 10 on either side wraps at 180, and adding
    // the padding back keeps the hint within 200.
    const int widest = maximumWidth() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : maximumWidth() - horizontal;
    const QSize text = textSize(m_text, font(), qMax(1, widest));
    return {text.width() + horizontal, text.height() + m_padding.top() + m_padding.bottom()};
}

QSize WrapTextLabel::minimumSizeHint() const
{
    return {m_padding.left() + m_padding.right() + fontMetrics().averageCharWidth(),
            m_padding.top() + m_padding.bottom() + fontMetrics().height()};
}

int WrapTextLabel::heightForWidth(int width) const
{
    // Must be the same wrapping width as in paintEvent(): 120 with 10 on either side gives lines
    // of 100.
    const int textWidth = width - m_padding.left() - m_padding.right();
    return textSize(m_text, font(), qMax(1, textWidth)).height() + m_padding.top() + m_padding.bottom();
}

void WrapTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isValid()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_background);
    }
    const QRect area = rect().marginsRemoved(m_padding);
    QTextLayout layout(m_text, font());
    // The callback has nothing to do: the layout keeps the lines and their positions, and draw()
    // shifts them by the area's corner.
    layOut(layout, area.width(), [](const QTextLine &) {});
    painter.setPen(m_textColour);
    layout.draw(&painter, area.topLeft());
}

void WrapTextLabel::changeEvent(QEvent *event)
{
    // A new font changes the measured sizes, so the hints must be asked for again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
