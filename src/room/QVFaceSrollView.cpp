/*
 * Shows the face view inside a scroll area, one screen width at a time, and turns its pages, with
 * a strip of dots painted on top. An event filter gets the face view's mouse events first and
 * decides for each touch whether it drags the pager or goes on to the face view for picking. Dot
 * taps and finished swipes end in setCurrentPage(), while a drag moves the scroll bar directly.
 * Either way the bar's valueChanged signal brings m_currentPage and the dots into step.
 */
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
    // The views must exist first, because setBlock() stores the callbacks in m_faceView.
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
    m_faceView->installEventFilter(this);
    m_scrollView->setGeometry(0, 0, W, m_faceView->height());
    m_scrollView->setStyleSheet(QStringLiteral("background: white;"));
    connect(m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, W](int value) {
        // Adding half a width rounds to the nearest page: at W = 375 an offset of 187 still gives
        // page 0 and 188 gives page 1.
        m_currentPage = qBound(0, (value + W / 2) / W, qMax(0, m_faceView->pageNumber() - 1));
        m_pageControl->update();
    });
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    resize(m_scrollView->size());
    m_pageControl = new PageDots(this);
    // bottom() is the last row inside the rectangle, hence the + 1: 202 + 1 - 20 puts the strip at
    // y = 183, just under the three emoticon rows of 61.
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
    // Set directly as well, since the bar sends no signal when its value stays the same.
    m_currentPage = page;
    m_pageControl->update();
}

// Measures the drag from the offset at the press, so one swipe turns at most one page. At W = 375,
// moving 76 from page 1 goes to page 2, while 75 falls back to page 1.
void QVFaceSrollView::scrollViewDidEndDecelerating()
{
    const int W = ScreenMetrics::current().width;
    const int moved = m_scrollView->horizontalScrollBar()->value() - m_touchStartValue;
    const int startPage = (m_touchStartValue + W / 2) / qMax(1, W);
    int page = startPage;
    if (moved > W / 5)
        page += 1;
    else if (moved < -W / 5)
        page -= 1;
    setCurrentPage(page);
}

// Returning true withholds an event from the face view. The press goes through, so picking starts
// at once and a swipe has to hold back the later moves and the release.
bool QVFaceSrollView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != m_faceView ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress) {
        m_touch = Touch::Undecided;
        // Global coordinates, because the face view slides under the finger during a drag and its
        // local positions would shift with it.
        m_touchStart = mouse->globalPosition();
        m_touchStartTime = mouse->timestamp();
        m_touchStartValue = m_scrollView->horizontalScrollBar()->value();
        return false;
    }
    const QPointF moved = mouse->globalPosition() - m_touchStart;
    if (type == QEvent::MouseButtonRelease) {
        const Touch touch = std::exchange(m_touch, Touch::None);
        if (touch != Touch::Swiping)
            return false;
        scrollViewDidEndDecelerating();
        return true; // a swipe picks nothing
    }
    // Decided once per touch. 12 across and 5 down after 80 ms is a swipe; 12 across and 20 down,
    // or 4 across after 200 ms, is picking; 4 across after 80 ms stays undecided and still reaches
    // the face view.
    if (m_touch == Touch::Undecided) {
        const bool early = mouse->timestamp() - m_touchStartTime <= quint64(kSwipeWindowMs);
        if (early && qAbs(moved.x()) > kSwipeSlop && qAbs(moved.x()) >= qAbs(moved.y()))
            m_touch = Touch::Swiping;
        else if (!early || qAbs(moved.x()) > kSwipeSlop || qAbs(moved.y()) > kSwipeSlop)
            m_touch = Touch::Picking;
    }
    if (m_touch != Touch::Swiping)
        return false;
    QScrollBar *pages = m_scrollView->horizontalScrollBar();
    pages->setValue(qBound(pages->minimum(), m_touchStartValue - int(moved.x()), pages->maximum()));
    return true;
}

void QVFaceSrollView::paintDots(QPainter &painter, const QRect &area) const
{
    const int pages = m_faceView->pageNumber();
    if (pages <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // Three pages need 3 * 7 + 2 * 9 = 39, so in a strip 375 wide the dots start at x = 168, 184
    // and 200.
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
