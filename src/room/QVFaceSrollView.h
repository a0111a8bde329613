#pragma once

#include <QWidget>

#include <functional>

class QPainter;
class QScrollArea;

namespace clawplay {

class QVFaceView;

// The emoticon picker: the pages of emoticons in a horizontal pager (one screen width per page) over a
// row of page dots. Built with the callbacks for a selected token and for the delete key. Pages turn by a
// tap beside the middle of the dots or by a swipe: a finger that moves sideways right after it comes down
// drags the pages; one that rests first picks emoticons.
class QVFaceSrollView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVFaceSrollView)
public:
    QVFaceSrollView(std::function<void(const QString &)> block, std::function<void()> deleteBlock,
                    QWidget *parent = nullptr);
    ~QVFaceSrollView() override;

    void setBlock(std::function<void(const QString &)> block, std::function<void()> deleteBlock);
    QVFaceView *faceView() const { return m_faceView; }
    QScrollArea *scrollView() const { return m_scrollView; }
    int currentPage() const { return m_currentPage; }
    // Shows page `page` (clamped to the pages there are).
    void setCurrentPage(int page);

    QWidget *pageControl() const { return m_pageControl; }
    // Draws the page dots into `area` (the page control's drawing).
    void paintDots(QPainter &painter, const QRect &area) const;
    // A swipe has ended: the pages settle on the page they stand nearest to, with a bias in the swipe's
    // direction.
    void scrollViewDidEndDecelerating();

    // A finger that moves this far sideways within this long of coming down swipes (points, milliseconds).
    static constexpr int kSwipeSlop = 10;
    static constexpr int kSwipeWindowMs = 150;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createViews();
    enum class Touch { None, Undecided, Swiping, Picking };

    QScrollArea *m_scrollView = nullptr;
    QVFaceView *m_faceView = nullptr;
    QWidget *m_pageControl = nullptr;
    int m_currentPage = 0;
    Touch m_touch = Touch::None;
    QPointF m_touchStart; // global position of the press
    quint64 m_touchStartTime = 0;
    int m_touchStartValue = 0; // the pager's offset at the press
};

} // namespace clawplay
