#pragma once

#include <QList>
#include <QRect>

class QColor;
class QScrollArea;
class QWidget;

namespace clawplay {
class ListEndLabel;
}

namespace clawplay::lobby {

// The card grid of the lobby and of a group's machine list: a scroll area without frame or scroll bars
// whose content holds the cards in two columns (three on a pad), 8 points from the sides and 9 points
// between rows, and the end-of-list label under the last row. Cells are reused from one reload to the
// next; a cell without a row is hidden and let go of its model.
class CardGrid final
{
public:
    CardGrid() = delete;

    // The scroll area at `frame` of `screen`, holding a content widget filled with `background`.
    static QScrollArea *createScrollArea(QWidget *screen, const QRect &frame, const QColor &background);

    // Lays `rows` out in `cells` (making the missing ones with `make(index)`) from `top` of the content;
    // returns the bottom of the last row (`top` without rows).
    template <typename Cell, typename Model, typename Make>
    static int layOut(QList<Cell *> &cells, const QList<Model *> &rows, int top, Make make)
    {
        const int width = cellWidth();
        const int height = Cell::heightForCellWidth(width);
        while (cells.size() < rows.size())
            cells.append(make(int(cells.size())));
        for (int i = 0; i < cells.size(); ++i) {
            Cell *cell = cells.at(i);
            if (i >= rows.size()) {
                cell->setModel(nullptr);
                cell->hide();
                continue;
            }
            cell->setGeometry(cellFrame(i, top, width, height));
            cell->setModel(rows.at(i));
            cell->show();
        }
        return top + rowsHeight(int(rows.size()), height);
    }

    // Puts `footer` at `bottom` and sizes the content to hold it, always a point taller than the view so
    // that it can be pulled to refresh.
    static void finish(QScrollArea *area, ListEndLabel *footer, int bottom);

private:
    static int columns();
    static int cellWidth();
    static QRect cellFrame(int index, int top, int width, int height);
    static int rowsHeight(int count, int height);
};

} // namespace clawplay::lobby
