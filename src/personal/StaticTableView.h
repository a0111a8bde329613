#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>

class QLabel;

// A static grouped table as the personal centre's pages lay them out: sections of white rows (a title on
// the left, an optional value and a disclosure arrow on the right), each section after the first under a
// 10-point "#eeeeee" header, all under an optional header view. A tap on a row reports its section and row.
class StaticTableView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaticTableView)
public:
    struct Row
    {
        QString title;
        bool disclosure = true;
        int height = 50;
    };
    explicit StaticTableView(QWidget *parent = nullptr);
    ~StaticTableView() override;

    // Replaces the table's content; the header view (may be null) is taken over.
    void setContent(QWidget *header, const QList<QList<Row>> &sections, int firstHeaderHeight = 0);
    void setSelectHandler(std::function<void(int section, int row)> handler)
    {
        m_select = std::move(handler);
    }

    QWidget *rowView(int section, int row) const;
    // The row's title label, and a value label on its right (made on first use).
    QLabel *titleLabel(int section, int row) const;
    QLabel *valueLabel(int section, int row);
    int sectionCount() const { return int(m_rows.size()); }
    int rowCount(int section) const;
    // The row's frame in the content's coordinates.
    QRect rowRect(int section, int row) const;
    // Whether the row lies wholly or partly in the visible area.
    bool isRowVisible(int section, int row) const;
    int contentOffset() const;
    void setContentOffset(int y, bool animated);
    int contentHeight() const;

private:
    QWidget *m_content = nullptr;
    QList<QList<QWidget *>> m_rows;
    std::function<void(int, int)> m_select;
};
