/*
 * Stacks caller-made rows of one height, and an optional footer below them, on the scroll area's
 * content widget, which becomes their parent. appendRow() and clearRows() only change the set of
 * rows; positions and the content height come from reloadData(), so call it after a batch of
 * changes.
 */
#include "wallet/RowListView.h"

RowListView::RowListView(int rowHeight, QWidget *parent)
    : PlainScrollArea(QColor(QStringLiteral("#eeeeee")), parent), m_rowHeight(rowHeight)
{
    widget()->setObjectName(QStringLiteral("rowListContent"));
}

RowListView::~RowListView() = default;

void RowListView::appendRow(QWidget *row)
{
    row->setParent(widget());
    m_rows.append(row);
    row->show();
}

void RowListView::clearRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
}

QWidget *RowListView::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

void RowListView::setFooter(QWidget *footer)
{
    // Passing the current footer again must not reach the delete below, which would destroy the
    // very view being set.
    if (m_footer == footer)
        return;
    delete m_footer;
    m_footer = footer;
    if (footer) {
        footer->setParent(widget());
        footer->show();
    }
    reloadData();
}

void RowListView::reloadData()
{
    // With three rows of 64 and a footer of 40, the rows start at 0, 64 and 128, the footer at
    // 192, and the content is 232 high.
    const int width = viewport()->width();
    int y = 0;
    for (QWidget *row : std::as_const(m_rows)) {
        row->setGeometry(0, y, width, m_rowHeight);
        y += m_rowHeight;
    }
    if (m_footer) {
        m_footer->setGeometry(0, y, width, m_footer->height());
        y += m_footer->height();
    }
    widget()->resize(width, std::max(y, 1));
}

void RowListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    reloadData();
}
