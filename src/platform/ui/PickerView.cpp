/*
 * Draws columns of text that turn like drums and picks the row resting in the middle band. A
 * column's only position is its offset in points: row r is in the band when the offset is r times
 * the row height, and the selected row is worked out from that rather than stored. Reloading
 * copies the titles from the data source, and painting and hit tests use those copies. Drags move
 * the offset directly; releases, taps, wheel steps and selectRow() go through turnTo(), the one
 * place that runs didSelectRow.
 */
#include "platform/ui/PickerView.h"

#include "platform/ui/Animations.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace clawplay {

namespace {

// A press that moves less than this is a tap.
constexpr int kTapSlop = 6;
// A turn takes this many milliseconds however many rows it crosses.
constexpr int kTurnMs = 200;

} // namespace

PickerView::PickerView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pickerView"));
    m_font = font();
    m_font.setPixelSize(14);
}

PickerView::~PickerView() = default;

// Columns that remain keep their offsets as far as their reloaded rows allow. A negative count is
// taken as zero.
void PickerView::setNumberOfComponents(int count)
{
    m_columns.resize(std::max(0, count));
    reloadAllComponents();
}

void PickerView::setDataSource(RowCount rowCount, RowTitle rowTitle)
{
    m_rowCount = std::move(rowCount);
    m_rowTitle = std::move(rowTitle);
    reloadAllComponents();
}

void PickerView::setComponentWidth(int width)
{
    m_componentWidth = width;
    update();
}

void PickerView::setRowHeight(int height)
{
    // At least 1, because the row calculations divide by it.
    m_rowHeight = std::max(1, height);
    update();
}

void PickerView::reloadAllComponents()
{
    for (int component = 0; component < m_columns.size(); ++component)
        reloadComponent(component);
}

// Without a title callback the rows still exist but are blank; without a count callback there are
// none.
void PickerView::reloadComponent(int component)
{
    if (component < 0 || component >= m_columns.size())
        return;
    Column &column = m_columns[component];
    column.titles.clear();
    const int count = m_rowCount ? std::max(0, m_rowCount(component)) : 0;
    for (int row = 0; row < count; ++row)
        column.titles.append(m_rowTitle ? m_rowTitle(row, component) : QString());
    // Pulls the column back when it got shorter: at 30 points a row, an offset of 270 (row 9) with
    // only 5 rows left becomes 120 (row 4). This change of selection is not reported.
    column.offset = clampOffset(component, column.offset);
    update();
}

int PickerView::numberOfRowsInComponent(int component) const
{
    return component >= 0 && component < m_columns.size()
               ? static_cast<int>(m_columns[component].titles.size())
               : 0;
}

// A row or column out of range gives an empty string, since value() falls back to a default.
QString PickerView::titleForRow(int row, int component) const
{
    return m_columns.value(component).titles.value(row);
}

// During a turn this is the row nearest the band at that moment, not the one the turn is heading
// for. An empty column gives -1.
int PickerView::selectedRowInComponent(int component) const
{
    if (numberOfRowsInComponent(component) == 0)
        return -1;
    return rowAt(component, m_columns[component].offset);
}

// Rounds to the nearest row: at 30 points a row, offset 44 is row 1 and offset 45 is row 2. An
// empty column gives 0, so callers check the row count themselves.
int PickerView::rowAt(int component, qreal offset) const
{
    const int count = numberOfRowsInComponent(component);
    return std::clamp(int(std::lround(offset / m_rowHeight)), 0, std::max(0, count - 1));
}

// The range runs from the first row to the last in the band, so 5 rows of 30 points allow 0 to
// 120.
qreal PickerView::clampOffset(int component, qreal offset) const
{
    const int count = numberOfRowsInComponent(component);
    return std::clamp(offset, 0.0, qreal(std::max(0, count - 1) * m_rowHeight));
}

void PickerView::selectRow(int row, int component, bool animated)
{
    turnTo(component, row, animated, false);
}

// Turns a column to a row, at once or animated, and calls didSelectRow at the end if asked to
// report.
void PickerView::turnTo(int component, int row, bool animated, bool report)
{
    if (component < 0 || component >= m_columns.size())
        return;
    Column &column = m_columns[component];
    // Two animations must not write the same offset. One stopped midway does not emit finished, so
    // the interrupted turn is never reported.
    if (column.animation)
        column.animation->stop();
    // A row past either end is pulled to the nearest real one: row 7 of 5 aims at offset 120, and
    // row 4 is what gets reported.
    const qreal target = clampOffset(component, qreal(row) * m_rowHeight);
    const int settled = rowAt(component, target);
    QPointer<PickerView> guard(this);
    auto finish = [guard, component, settled, report] {
        if (guard && report && guard->didSelectRow && guard->numberOfRowsInComponent(component) > 0)
            guard->didSelectRow(settled, component);
    };
    // Both sides are shifted by one because qFuzzyCompare does not work against zero. A column
    // already in place still reports, so tapping the selected row runs didSelectRow again.
    if (!animated || !Animations::isEnabled() || qFuzzyCompare(column.offset + 1, target + 1)) {
        column.offset = target;
        update();
        finish();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(column.offset);
    animation->setEndValue(target);
    animation->setDuration(kTurnMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, component](const QVariant &value) {
        // The number of columns may have been reduced while the animation was running.
        if (component < m_columns.size()) {
            m_columns[component].offset = value.toReal();
            update();
        }
    });
    // Kept so that a press or a new turn can stop it; the QPointer clears itself once the stopped
    // animation is deleted.
    column.animation = animation;
    connect(animation, &QVariantAnimation::finished, this, finish);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Centres the columns as a group: three of width 100 in a 375-point view start at 37, 137 and 237.
// Counting at least one column avoids a division by zero.
QRect PickerView::columnRect(int component) const
{
    const int count = std::max(1, numberOfComponents());
    const int width = m_componentWidth > 0 ? m_componentWidth : this->width() / count;
    const int left = (this->width() - width * count) / 2;
    return {left + component * width, 0, width, height()};
}

int PickerView::componentAt(QPoint point) const
{
    for (int component = 0; component < m_columns.size(); ++component) {
        if (columnRect(component).contains(point))
            return component;
    }
    return -1;
}

// Uses the same position formula as paintEvent(), and the two must stay in step. With a height of
// 150, rows of 30 and an offset of 60, the band starts at 60 and row 3 at 90.
QRect PickerView::rectForRow(int row, int component) const
{
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return {};
    const QRect column = columnRect(component);
    const qreal top = height() / 2.0 - m_rowHeight / 2.0 + row * m_rowHeight - m_columns[component].offset;
    const QRect area(column.left(), int(std::lround(top)), column.width(), m_rowHeight);
    return area.intersected(rect());
}

void PickerView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const qreal bandTop = height() / 2.0 - m_rowHeight / 2.0;
    painter.setFont(m_font);
    for (int component = 0; component < m_columns.size(); ++component) {
        const QRect column = columnRect(component);
        painter.save();
        painter.setClipRect(column);
        const Column &data = m_columns[component];
        for (int row = 0; row < data.titles.size(); ++row) {
            const qreal top = bandTop + row * m_rowHeight - data.offset;
            if (top + m_rowHeight < 0 || top > height())
                continue;
            // Rows fade as they turn away from the band, as on a drum.
            const qreal distance = std::abs(top - bandTop) / std::max(1.0, height() / 2.0);
            // In a view 150 high, a row 60 points from the band has distance 0.8 and opacity 0.44;
            // the floor of 0.25 keeps far rows visible.
            painter.setOpacity(std::clamp(1.0 - distance * 0.7, 0.25, 1.0));
            painter.setPen(m_colour);
            const QRectF area(column.left(), top, column.width(), m_rowHeight);
            painter.drawText(
                area, Qt::AlignCenter,
                painter.fontMetrics().elidedText(data.titles[row], Qt::ElideRight, column.width() - 4));
        }
        painter.restore();
    }
    painter.setOpacity(1);
    painter.setPen(QPen(QColor(0xd9, 0xd9, 0xd9), 1));
    painter.drawLine(QPointF(0, bandTop), QPointF(width(), bandTop));
    painter.drawLine(QPointF(0, bandTop + m_rowHeight), QPointF(width(), bandTop + m_rowHeight));
}

// A press catches a turning column where it is, and a drag continues from that offset. A press
// outside the columns stores -1, which makes the move and release handlers do nothing.
void PickerView::mousePressEvent(QMouseEvent *event)
{
    m_dragComponent = componentAt(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    m_dragged = false;
    if (m_dragComponent >= 0) {
        Column &column = m_columns[m_dragComponent];
        if (column.animation)
            column.animation->stop();
        m_pressOffset = column.offset;
    }
}

void PickerView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragComponent < 0)
        return;
    const int dy = event->position().toPoint().y() - m_pressPos.y();
    // Once past the slop the gesture stays a drag, even if the pointer comes back to where it
    // started.
    if (std::abs(dy) >= kTapSlop)
        m_dragged = true;
    if (m_dragged) {
        // Measured from the press rather than added up move by move. Dragging up by 40 from offset
        // 60 gives 100, which settles on row 3 at offset 90.
        m_columns[m_dragComponent].offset = clampOffset(m_dragComponent, m_pressOffset - dy);
        update();
    }
}

void PickerView::mouseReleaseEvent(QMouseEvent *event)
{
    const int component = m_dragComponent;
    // Cleared before turning, since turnTo() may call didSelectRow directly.
    m_dragComponent = -1;
    if (component < 0 || numberOfRowsInComponent(component) == 0)
        return;
    if (m_dragged) {
        turnTo(component, rowAt(component, m_columns[component].offset), true, true);
        return;
    }
    // A tap turns to the row under it.
    const qreal bandTop = height() / 2.0 - m_rowHeight / 2.0;
    const qreal y = event->position().y() - bandTop + m_columns[component].offset;
    // Rounding down rather than towards zero makes a tap just above the first row give -1, which
    // is ignored, instead of row 0.
    const int row = int(std::floor(y / m_rowHeight));
    if (row >= 0 && row < numberOfRowsInComponent(component))
        turnTo(component, row, true, true);
}

void PickerView::wheelEvent(QWheelEvent *event)
{
    const int component = componentAt(event->position().toPoint());
    if (component < 0 || event->angleDelta().y() == 0)
        return;
    const int step = event->angleDelta().y() < 0 ? 1 : -1;
    // Each event moves one row whatever the size of its delta. Past either end turnTo() stays on
    // the last valid row, and an empty column reports nothing.
    turnTo(component, selectedRowInComponent(component) + step, true, true);
    event->accept();
}

} // namespace clawplay
