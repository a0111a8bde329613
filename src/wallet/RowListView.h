#pragma once

#include "widgets/PlainScrollArea.h"

#include <QList>
#include <QPointer>

// A plain list of row views of one height, stacked from the top, with an optional footer view under the
// last row (the end label). The bill and points lists draw their rows with it.
class RowListView final : public clawplay::PlainScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowListView)
public:
    explicit RowListView(int rowHeight, QWidget *parent = nullptr);
    ~RowListView() override;

    int rowHeight() const { return m_rowHeight; }
    // Takes the row (re-parents it) and lays it out under the others.
    void appendRow(QWidget *row);
    // Deletes every row.
    void clearRows();
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QWidget *row(int index) const;
    // The view under the rows (nullptr for none); the old one is deleted.
    void setFooter(QWidget *footer);
    QWidget *footer() const { return m_footer; }
    // Lays the rows and the footer out again.
    void reloadData();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const int m_rowHeight;
    QList<QWidget *> m_rows;
    QPointer<QWidget> m_footer;
};
