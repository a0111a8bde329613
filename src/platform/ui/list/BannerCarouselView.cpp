/*
 * Shows pictures as pages that turn on a timer, by a swipe or through scrollToIndex. Setting the
 * addresses resets the pages and requests each picture, with the placeholder standing in until it
 * arrives. A turn goes through turnTo, which moves m_index at once and lets the animation carry
 * m_progress from 0 to 1, while paintEvent places the old and new page from those fields.
 * restartTimer alone starts the timer, after checking interval, page count, visibility and press.
 */
#include "platform/ui/list/BannerCarouselView.h"

#include "platform/net/ImageLoader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace clawplay {

namespace {
// Horizontal travel, in pixels, from which a release counts as a swipe; below it the release is a
// tap.
constexpr int kSwipeDistance = 30;
constexpr int kTurnMs = 350;
constexpr int kDotSize = 6;
constexpr int kDotGap = 6;

// Fills `target` with the picture, keeping its proportions and cutting off what overflows.
void drawFilled(QPainter &painter, const QRect &target, const QPixmap &picture)
{
    if (picture.isNull())
        return;
    const QSizeF source = picture.size();
    // The largest area of the target's shape that fits in the picture. For a 300 by 100 target and
    // a 600 by 400 picture it is 600 by 200, taken from y 100 so that equal strips are cut at top
    // and bottom.
    const QSizeF scaled = QSizeF(target.size()).scaled(source, Qt::KeepAspectRatio);
    const QRectF from((source.width() - scaled.width()) / 2, (source.height() - scaled.height()) / 2,
                      scaled.width(), scaled.height());
    painter.drawPixmap(QRectF(target), picture, from);
}
} // namespace

BannerCarouselView::BannerCarouselView(const QRect &frame, const QPixmap &placeholder, QWidget *parent)
    : QWidget(parent), m_placeholder(placeholder), m_timer(new QTimer(this)),
      m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("bannerCarousel"));
    setGeometry(frame);
    // The modulo leads from the last page to the first: of 3 pages, index 2 is followed by 0.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_urls.size() > 1)
            scrollToIndex((m_index + 1) % int(m_urls.size()));
    });
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kTurnMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1.0;
        update();
    });
}

BannerCarouselView::~BannerCarouselView() = default;

void BannerCarouselView::setImageURLStringsGroup(const QStringList &urls)
{
    m_urls = urls;
    // One slot per address, made before loadPictures, whose callback drops a picture that has no
    // slot.
    m_pictures.assign(urls.size(), QPixmap());
    m_index = 0;
    m_fromIndex = 0;
    m_progress = 1.0;
    loadPictures();
    restartTimer();
    update();
}

void BannerCarouselView::loadPictures()
{
    ImageLoader *loader = m_loader ? m_loader : ImageLoader::instance();
    for (int i = 0; i < m_urls.size(); ++i) {
        // Each callback keeps a copy of the whole list to recognise its own request, and the index
        // to find its slot, so answers may come in any order.
        const QStringList urls = m_urls;
        loader->load(QUrl(m_urls.at(i)), this, [this, i, urls](const QImage &image) {
            // A newer list of addresses replaced the one this picture belongs to.
            if (urls != m_urls || i >= int(m_pictures.size()))
                return;
            m_pictures[i] = QPixmap::fromImage(image);
            update();
        });
    }
}

// Zero or a negative value ends the automatic turning, since restartTimer then stops the timer
// without starting it.
void BannerCarouselView::setAutoScrollTimeInterval(double seconds)
{
    m_interval = seconds;
    restartTimer();
}

bool BannerCarouselView::isAutoScrolling() const
{
    return m_timer->isActive();
}

// Stopping first means each call begins a full interval anew. Seconds become whole milliseconds,
// at least 1: 2.5 gives 2500, while 0.0001 rounds to 0 and is raised to 1.
void BannerCarouselView::restartTimer()
{
    m_timer->stop();
    // Only while on screen: a hidden banner does not turn (and costs nothing).
    if (m_interval > 0 && m_urls.size() > 1 && isVisible() && !m_pressed)
        m_timer->start(qMax(1, qRound(m_interval * 1000)));
}

QPixmap BannerCarouselView::pictureAt(int index) const
{
    if (index < 0 || index >= int(m_pictures.size()) || m_pictures[index].isNull())
        return m_placeholder;
    return m_pictures[index];
}

// Of 4 pages, 3 to 0 goes forward and 0 to 3 goes back. With 2 pages, 1 to 0 counts as the wrap
// and goes forward.
void BannerCarouselView::scrollToIndex(int index, bool animated)
{
    // Forward unless going back; the wrap from the last page to the first goes forward too.
    turnTo(index, (index > m_index || (m_index == m_urls.size() - 1 && index == 0)) ? 1 : -1, animated);
}

// An index out of range or equal to the current one changes nothing and emits nothing. Since
// m_index moves at the start, the dots and taps already refer to the new page during the slide.
void BannerCarouselView::turnTo(int index, int direction, bool animated)
{
    if (m_urls.isEmpty() || index < 0 || index >= m_urls.size() || index == m_index)
        return;
    m_fromIndex = m_index;
    m_direction = direction;
    m_index = index;
    // start() has no effect on a running animation, so an unfinished turn is stopped first; the
    // new one then sets out from that turn's target page.
    m_animation->stop();
    if (animated) {
        m_progress = 0;
        m_animation->start();
    } else {
        m_progress = 1.0;
    }
    update();
    emit currentIndexChanged(m_index);
}

void BannerCarouselView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    if (m_urls.isEmpty()) {
        drawFilled(painter, rect(), m_placeholder);
        return;
    }
    if (m_progress < 1.0) {
        // At width 300 and progress 0.25, going forward gives offset 75, with the old page at x
        // -75 and the new at 225. Going back gives -75, with the old page at 75 and the new at
        // -225.
        const int offset = qRound(m_progress * w) * m_direction;
        drawFilled(painter, rect().translated(-offset, 0), pictureAt(m_fromIndex));
        drawFilled(painter, rect().translated(m_direction * w - offset, 0), pictureAt(m_index));
    } else {
        drawFilled(painter, rect(), pictureAt(m_index));
    }
    if (m_urls.size() < 2)
        return;
    const int count = int(m_urls.size());
    // Three dots take 3 * 6 + 2 * 6 = 30 pixels, so at width 300 the row starts at x 135.
    const int total = count * kDotSize + (count - 1) * kDotGap;
    int x = (w - total) / 2;
    const int y = height() - 10 - kDotSize;
    for (int i = 0; i < count; ++i, x += kDotSize + kDotGap) {
        painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
        painter.setBrush(i == m_index ? QColor(0xff, 0x7a, 0x65) : QColor(255, 255, 255, 200));
        painter.drawEllipse(QRect(x, y, kDotSize, kDotSize));
    }
}

void BannerCarouselView::mousePressEvent(QMouseEvent *event)
{
    // While this is set restartTimer will not start the timer, even if the interval changes during
    // the press.
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    m_timer->stop();
    event->accept();
}

void BannerCarouselView::mouseReleaseEvent(QMouseEvent *event)
{
    // Hiding the view clears the flag, so a release arriving after that is ignored.
    if (!m_pressed)
        return;
    m_pressed = false;
    event->accept();
    const int dx = event->position().toPoint().x() - m_pressPos.x();
    if (qAbs(dx) >= kSwipeDistance && m_urls.size() > 1) {
        // Adding the count before subtracting keeps the modulo from going negative: from page 0 of
        // 4, (0 + 4 - 1) % 4 is 3.
        const int count = int(m_urls.size());
        // The page follows the finger: a swipe to the right brings the previous page in from the left,
        // also from the first page round to the last.
        if (dx < 0)
            turnTo((m_index + 1) % count, 1, true);
        else
            turnTo((m_index + count - 1) % count, -1, true);
    } else if (rect().contains(event->position().toPoint()) && !m_urls.isEmpty()) {
        // Called through a copy, so the block may replace or clear m_clickBlock while it runs.
        // With a single page, a long drag that ends inside the view gets here too.
        if (auto block = m_clickBlock)
            block(m_index);
    }
    restartTimer();
}

void BannerCarouselView::showEvent(QShowEvent *)
{
    // Qt already reports the widget as visible when this event arrives, so the visibility check
    // passes.
    restartTimer();
}

void BannerCarouselView::hideEvent(QHideEvent *)
{
    m_timer->stop();
    // A press cut off by hiding may get no release; left set, the flag would keep the timer from
    // starting at the next show.
    m_pressed = false;
}

void BannerCarouselView::resizeEvent(QResizeEvent *)
{
    update();
}

} // namespace clawplay
