#include "room/QVFaceSrollView.h"

#include "platform/ui/ScreenMetrics.h"
#include "room/QVFaceView.h"
#include "services/RavaveTools.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace clawplay {

namespace {

constexpr int kDotsHeight = 20;
constexpr int kDotSize = 7;
constexpr int kDotGap = 9;

// The page control over the pager's bottom edge: a dot per page; a tap left or right of the middle
// turns one page back or on.
class PageDots final : public QWidget
{
public:
    explicit PageDots(QVFaceSrollView *picker) : QWidget(picker), m_picker(picker)
    {
        setObjectName(QStringLiteral("facePageControl"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_picker->paintDots(painter, rect());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int page = m_picker->currentPage();
        m_picker->setCurrentPage(event->position().x() < width() / 2.0 ? page - 1 : page + 1);
    }

private:
    QVFaceSrollView *m_picker;
};

} // namespace

QVFaceSrollView::QVFaceSrollView(std::function<void(const QString &)> block,
                                 std::function<void()> deleteBlock, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("facePicker"));
    createViews();
    setBlock(std::move(block), std::move(deleteBlock));
}

QVFaceSrollView::~QVFaceSrollView() = default;

void QVFaceSrollView::createViews()
{
    const int W = ScreenMetrics::current().width;
    m_faceView = new QVFaceView;
    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("facePager"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setWidget(m_faceView);
    m_scrollView->setGeometry(0, 0, W, m_faceView->height());
    m_scrollView->setStyleSheet(QStringLiteral("background: white;"));
    connect(m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, W](int value) {
        m_currentPage = qBound(0, (value + W / 2) / W, qMax(0, m_faceView->pageNumber() - 1));
        m_pageControl->update();
    });
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    resize(m_scrollView->size());
    m_pageControl = new PageDots(this);
    m_pageControl->setGeometry(0, m_scrollView->geometry().bottom() + 1 - kDotsHeight, W, kDotsHeight);
    m_pageControl->raise();
}

void QVFaceSrollView::setBlock(std::function<void(const QString &)> block, std::function<void()> deleteBlock)
{
    m_faceView->block = std::move(block);
    m_faceView->deleteBlock = std::move(deleteBlock);
}

void QVFaceSrollView::setCurrentPage(int page)
{
    const int W = ScreenMetrics::current().width;
    page = qBound(0, page, qMax(0, m_faceView->pageNumber() - 1));
    m_scrollView->horizontalScrollBar()->setValue(page * W);
    m_currentPage = page;
    m_pageControl->update();
}

void QVFaceSrollView::paintDots(QPainter &painter, const QRect &area) const
{
    const int pages = m_faceView->pageNumber();
    if (pages <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const int total = pages * kDotSize + (pages - 1) * kDotGap;
    int x = (area.width() - total) / 2;
    for (int page = 0; page < pages; ++page) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(page == m_currentPage ? RavaveTools::colorForHex(QStringLiteral("#01b1bf"))
                                               : QColor(Qt::gray));
        painter.drawEllipse(QRect(x, area.center().y() - kDotSize / 2, kDotSize, kDotSize));
        x += kDotSize + kDotGap;
    }
}

} // namespace clawplay
