#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace clawplay {

// A picker of one or more turning columns (components), each a list of text rows with the chosen row in
// the middle band, drawn inside the phone window. A drag turns a column and it settles on the nearest row;
// a tap on a row above or below the band turns to it; the wheel turns one row a notch. When a turn by the
// player settles, didSelectRow runs with the row and the column. Selecting from code reports nothing.
// Rows come from the data source and are read again when a column is reloaded.
class PickerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerView)
public:
    using RowCount = std::function<int(int component)>;
    using RowTitle = std::function<QString(int row, int component)>;

    explicit PickerView(QWidget *parent = nullptr);
    ~PickerView() override;

    void setNumberOfComponents(int count);
    int numberOfComponents() const { return static_cast<int>(m_columns.size()); }
    void setDataSource(RowCount rowCount, RowTitle rowTitle);
    // Width of every column, centred in the view (its share of the width when 0).
    void setComponentWidth(int width);
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    void setRowFont(const QFont &font)
    {
        m_font = font;
        update();
    }
    void setRowColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }
    std::function<void(int row, int component)> didSelectRow;

    void reloadAllComponents();
    void reloadComponent(int component);
    void selectRow(int row, int component, bool animated);
    int selectedRowInComponent(int component) const;
    int numberOfRowsInComponent(int component) const;
    QString titleForRow(int row, int component) const;
    // Where the picker draws a row now (in its own coordinates); empty when the row is out of sight.
    QRect rectForRow(int row, int component) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Column
    {
        QStringList titles;
        qreal offset = 0; // rows turned past the first, in points
        QPointer<QVariantAnimation> animation;
    };
    QRect columnRect(int component) const;
    int componentAt(QPoint point) const;
    int rowAt(int component, qreal offset) const;
    qreal clampOffset(int component, qreal offset) const;
    void turnTo(int component, int row, bool animated, bool report);

    QList<Column> m_columns;
    RowCount m_rowCount;
    RowTitle m_rowTitle;
    int m_componentWidth = 0;
    int m_rowHeight = 30;
    QFont m_font;
    QColor m_colour = QColor::fromRgbF(0.2, 0.2, 0.2);
    int m_dragComponent = -1;
    QPoint m_pressPos;
    qreal m_pressOffset = 0;
    bool m_dragged = false;
};

} // namespace clawplay
