#pragma once

#include <QWidget>

#include <functional>

class QPainter;
class QScrollArea;

namespace clawplay {

class QVFaceView;

// The emoticon picker: the pages of emoticons in a horizontal pager (one screen width per page) over a
// row of page dots. Built with the callbacks for a selected token and for the delete key.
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

private:
    void createViews();

    QScrollArea *m_scrollView = nullptr;
    QVFaceView *m_faceView = nullptr;
    QWidget *m_pageControl = nullptr;
    int m_currentPage = 0;
};

} // namespace clawplay
