#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QLabel;

namespace clawplay {

// The strip a list control shows over one edge of a list or grid view (pull-to-refresh at the top,
// load-more at the bottom): a centred grey caption on a light band across the viewport, following its
// size, letting every touch through. Lives as a child of the scroll area; the subclass reads the
// viewport's events in viewportEvent() and calls runRefreshingBlock() when it starts a refresh.
class ListStatusStrip : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListStatusStrip)

public:
    enum class Edge { Top, Bottom };

    void setRefreshingBlock(std::function<void()> block) { m_refreshingBlock = std::move(block); }

protected:
    ListStatusStrip(QAbstractScrollArea *area, Edge edge, int height, std::function<void()> refreshingBlock);

    QAbstractScrollArea *area() const;
    QLabel *label() const { return m_label; }
    // Lays the strip over its edge of the viewport.
    void place();
    void runRefreshingBlock();
    // An event of the viewport, while the scroll area lives; it is never consumed.
    virtual void viewportEvent(QEvent *event) { Q_UNUSED(event); }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_refreshingBlock;
    Edge m_edge;
    int m_height;
    QLabel *m_label;
};

} // namespace clawplay
