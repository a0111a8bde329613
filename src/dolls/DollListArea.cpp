/*
 * A scrolling list that keeps views just for the rows near the visible part. The row source
 * supplies each row's frame, creates views and fills them; scrolling, resizing and a new count all
 * lead to layOutRows(), which moves views between the map of placed rows and a spare list. Frames
 * must run downwards in row order, because the range is found by binary search.
 */
#include "dolls/DollListArea.h"

#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// The first of the rows 0 to `count` - 1 for which `before` is false (it is true for the rows up to some
// point and false from there on); `count` when there is none.
int firstRowNotBefore(int count, const std::function<bool(int)> &before)
{
    // Rows below `low` are known to be before the point and rows from `high` on are not. With 10
    // rows and the point at 3, the middles 5, 2, 4 and 3 are tried and 3 is returned.
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

DollListArea::DollListArea(const QString &background, QWidget *parent)
    : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // A palette, not a style sheet: a sheet without a selector would paint every row's labels too.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor(background));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    m_content->setObjectName(QStringLiteral("listContent"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    m_content->setStyleSheet(QStringLiteral("#listContent { background: %1; }").arg(background));
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layOutRows(false); });
}

DollListArea::~DollListArea() = default;

void DollListArea::setContentHeight(int height)
{
    // Never lower than the viewport, so a short list still fills it.
    m_content->resize(viewport()->width(), std::max(height, viewport()->height()));
    layOutRows(false);
}

void DollListArea::setRowSource(FrameOf frameOf, MakeRow make, FillRow fill)
{
    // Lays out nothing by itself; setRowCount() afterwards places and fills the rows from the new
    // source.
    m_frameOf = std::move(frameOf);
    m_make = std::move(make);
    m_fill = std::move(fill);
}

void DollListArea::setRowCount(int count)
{
    m_rowCount = std::max(0, count);
    // Refills even when the count is unchanged, since the data behind the rows may differ.
    layOutRows(true);
}

int DollListArea::rowOf(const QWidget *view) const
{
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (it.value() == view)
            return it.key();
    }
    return -1;
}

void DollListArea::layOutRows(bool refill)
{
    if (!m_make)
        return;
    // Reach: the visible part, one screen above it and one below.
    const int screen = viewport()->height();
    const int top = verticalScrollBar()->value() - screen;
    const int bottom = verticalScrollBar()->value() + 2 * screen;
    // With a 600 high viewport scrolled to 1000 the reach is 400 to 2200. Rows 100 high then give
    // first 4 and end 22, so rows 4 to 21 get views.
    const int first = firstRowNotBefore(m_rowCount, [&](int i) { return m_frameOf(i).bottom() < top; });
    const int end = firstRowNotBefore(m_rowCount, [&](int i) { return m_frameOf(i).top() < bottom; });

    // Rows out of reach are released first, so the loop below can reuse their views before making
    // new ones.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (it.key() >= first && it.key() < end) {
            ++it;
            continue;
        }
        it.value()->hide();
        m_spare.append(it.value());
        it = m_views.erase(it);
    }
    for (int index = first; index < end; ++index) {
        QWidget *view = m_views.value(index);
        const bool fresh = !view;
        if (fresh) {
            view = m_spare.isEmpty() ? m_make() : m_spare.takeLast();
            if (!view)
                return;
            m_views.insert(index, view);
        }
        // A row that stays in reach is left untouched while scrolling; a view that was just placed
        // must be filled because it may still show another row.
        if (fresh || refill) {
            view->setGeometry(m_frameOf(index));
            m_fill(view, index);
            view->show();
        }
    }
}

void DollListArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_content->resize(viewport()->width(), std::max(m_content->height(), viewport()->height()));
    layOutRows(false);
}
