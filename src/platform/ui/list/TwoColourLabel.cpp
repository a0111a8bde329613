/*
 * Draws a single line of text in a base font and colour with styled ranges laid over it. Ranges
 * are stored as clamped runs of character positions, and both the size hint and the painting turn
 * them into text layout formats through the same helper, so measuring and drawing agree. Set the
 * text before adding ranges, because new text discards them.
 */
#include "platform/ui/list/TwoColourLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace clawplay {

// Takes a copy of the widget's font at construction; later changes go through setBaseFont().
TwoColourLabel::TwoColourLabel(QWidget *parent) : QWidget(parent), m_baseFont(font()) {}

void TwoColourLabel::setText(const QString &text)
{
    m_text = text;
    // The runs hold positions in the old text and would style the wrong characters in the new one.
    m_runs.clear();
    updateGeometry();
    update();
}

void TwoColourLabel::setBaseColour(const QColor &colour)
{
    m_baseColour = colour;
    update();
}

void TwoColourLabel::setBaseFont(const QFont &font)
{
    m_baseFont = font;
    updateGeometry();
    update();
}

void TwoColourLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TwoColourLabel::addStyledRange(int start, int length, const QColor &colour, const QFont &font)
{
    const int from = qBound(0, start, int(m_text.size()));
    // Clamps to the text: in 10 characters, start 8 with length 5 keeps 2, and start -2 with
    // length 5 keeps the first 3. A range left empty is not stored.
    const int to = qBound(from, start + length, int(m_text.size()));
    if (to > from)
        m_runs.push_back({from, to - from, colour, font});
    update();
}

void TwoColourLabel::setHighlight(const QString &part, const QColor &colour, const QFont &font)
{
    clearStyledRanges();
    // An empty part matches everywhere without moving the search on, so the loop below would not
    // end.
    if (part.isEmpty())
        return;
    // A font equal to a default-made QFont stands for the base font.
    const QFont runFont = font == QFont() ? m_baseFont : font;
    // The search resumes after each match, so matches do not overlap: "aa" in "aaa" is styled
    // once.
    for (qsizetype at = m_text.indexOf(part); at >= 0; at = m_text.indexOf(part, at + part.size()))
        addStyledRange(int(at), int(part.size()), colour, runFont);
}

void TwoColourLabel::clearStyledRanges()
{
    m_runs.clear();
    update();
}

// The returned pointer goes into m_runs and is good only until the runs change; null means the
// base style applies.
const TwoColourLabel::Run *TwoColourLabel::runAt(int index) const
{
    // Later runs lie over earlier ones.
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
        if (index >= it->start && index < it->start + it->length)
            return &*it;
    }
    return nullptr;
}

QColor TwoColourLabel::colourAt(int index) const
{
    const Run *run = runAt(index);
    return run ? run->colour : m_baseColour;
}

QFont TwoColourLabel::fontAt(int index) const
{
    const Run *run = runAt(index);
    return run ? run->font : m_baseFont;
}

// The returned line refers to `layout`, so the caller must keep the layout alive while using it.
// Only one line is created and it gets no width limit, so long text is not wrapped.
QTextLine TwoColourLabel::layOutLine(QTextLayout &layout) const
{
    QList<QTextLayout::FormatRange> formats;
    for (const Run &run : m_runs) {
        QTextCharFormat format;
        format.setFont(run.font);
        format.setForeground(run.colour);
        formats.append({run.start, run.length, format});
    }
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

QSize TwoColourLabel::sizeHint() const
{
    QTextLayout layout(m_text, m_baseFont);
    const QTextLine line = layOutLine(layout);
    return QSize(qCeil(line.naturalTextWidth()), qCeil(line.height()));
}

void TwoColourLabel::paintEvent(QPaintEvent *)
{
    QTextLayout layout(m_text, m_baseFont);
    const QTextLine line = layOutLine(layout);
    if (!line.isValid())
        return;

    const qreal textWidth = line.naturalTextWidth();
    qreal x = 0;
    // With a width of 100, text 60 wide starts at 20 and text 120 wide at -10, losing both ends
    // alike. With no matching flag the text stays at the left, and likewise at the top.
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - textWidth) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - textWidth;
    qreal y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - line.height()) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - line.height();

    QPainter painter(this);
    // The pen colours only the text outside the runs, which bring their own foreground.
    painter.setPen(m_baseColour);
    layout.draw(&painter, QPointF(x, y));
}

} // namespace clawplay
