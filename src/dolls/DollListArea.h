#pragma once

#include <QList>
#include <QMap>
#include <QScrollArea>

#include <functional>

// The scrolling list or grid of the doll screens: no frame, no scroll bars (a phone shows none), one
// background colour, and a content widget that the screen lays its rows on by hand. Rows get views only
// while they are within a screen of the visible part: the views of rows that scroll away are handed to
// the rows that come into reach, so a list of any length costs only the views of about three screens.
class DollListArea final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DollListArea)
public:
    // The frame of row `index` in content coordinates; a later row never starts above an earlier one.
    using FrameOf = std::function<QRect(int index)>;
    // Makes a row view on the content.
    using MakeRow = std::function<QWidget *()>;
    // Shows row `index` in `view`, which may have shown another row before (it decides what changed).
    using FillRow = std::function<void(QWidget *view, int index)>;

    DollListArea(const QString &background, QWidget *parent = nullptr);
    ~DollListArea() override;

    QWidget *content() const { return m_content; }
    // Makes the content `height` high (at least the list's own height); rows in reach get their views.
    void setContentHeight(int height);

    void setRowSource(FrameOf frameOf, MakeRow make, FillRow fill);
    // The list now has `count` rows: every row in reach is placed and filled again (rows past the count
    // lose their views).
    void setRowCount(int count);
    int rowCount() const { return m_rowCount; }
    // The views of the rows in reach, in row order.
    QList<QWidget *> rowViews() const { return m_views.values(); }
    // The same, as the screen's own row class (the views `make` makes).
    template <typename View> QList<View *> rowViewsAs() const
    {
        QList<View *> views;
        for (QWidget *view : m_views)
            views.append(static_cast<View *>(view));
        return views;
    }
    // The view showing row `index`; nullptr when the row is out of reach.
    QWidget *viewOfRow(int index) const { return m_views.value(index); }
    // The row `view` shows; -1 for none.
    int rowOf(const QWidget *view) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Gives the rows within a screen of the visible part their views, placed and filled (all of them
    // when `refill`, else only those that change rows), and takes the views of the others back.
    void layOutRows(bool refill);

    QWidget *m_content;
    FrameOf m_frameOf;
    MakeRow m_make;
    FillRow m_fill;
    int m_rowCount = 0;
    QMap<int, QWidget *> m_views;
    // Views of rows that went out of reach, hidden until another row needs one.
    QList<QWidget *> m_spare;
};
