#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace clawplay {

// The room's outer vertical pager: a content view taller than the screen that moves up and down behind
// the pager's bounds, one page at a time. A drag moves the content with the finger and, when released,
// settles on the nearer end; the wheel turns a whole page. Offsets are in points from the content's top.
class RoomPager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomPager)
public:
    explicit RoomPager(QWidget *parent = nullptr);
    ~RoomPager() override;

    // The view that holds the pages; give pages this as parent.
    QWidget *contentView() const { return m_content; }
    int contentHeight() const { return m_contentHeight; }
    void setContentHeight(int height);
    int contentOffset() const { return m_offset; }
    int maxOffset() const;
    // Moves the content; animated over `ms` milliseconds (animations off: at once).
    void setContentOffset(int offset, bool animated = false, int ms = 300);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }

Q_SIGNALS:
    void didScroll(int offset);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void applyOffset(int offset);

    QWidget *m_content = nullptr;
    int m_contentHeight = 0;
    int m_offset = 0;
    bool m_scrollEnabled = true;
    bool m_dragging = false;
    int m_dragStartY = 0;
    int m_dragStartOffset = 0;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace clawplay
