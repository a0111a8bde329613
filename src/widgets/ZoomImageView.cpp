/*
 * Shows a picture fitted into its widget and, on a tap, grows a copy of it over the whole window.
 * zoomIn() hides the widget, lays a backdrop with the copy over the window and animates the copy
 * from the widget's place to the full area. A tap on the backdrop calls zoomOut(), which runs the
 * same path in reverse and then shows the widget again. The backdrop pointer doubles as the zoomed
 * state: it is set from zoomIn() until the shrinking has ended.
 */
#include "widgets/ZoomImageView.h"

#include "platform/ui/Animations.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <functional>

namespace clawplay {

namespace {

void paintAspectFit(QPainter &painter, const QRect &area, const QPixmap &image)
{
    if (image.isNull() || area.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = image.deviceIndependentSize().toSize().scaled(area.size(), Qt::KeepAspectRatio);
    // Centres the fitted picture: 200 x 100 in a 300 x 300 area becomes 300 x 150, placed 75 below
    // the top.
    const QRect target(area.x() + (area.width() - fitted.width()) / 2,
                       area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.drawPixmap(target, image);
}

class FullImageView final : public QWidget
{
public:
    FullImageView(QWidget *parent, QPixmap image) : QWidget(parent), m_image(std::move(image))
    {
        // Lets taps on the picture fall through to the backdrop below it, which handles them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintAspectFit(painter, rect(), m_image);
    }

private:
    QPixmap m_image;
};

// The full-window backdrop: clear while the picture moves, black once it is in place.
class Backdrop final : public QWidget
{
public:
    Backdrop(QWidget *parent, std::function<void()> onTap) : QWidget(parent), m_onTap(std::move(onTap)) {}
    void setBlack(bool black)
    {
        m_black = black;
        update();
    }
    bool isBlack() const { return m_black; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_black)
            QPainter(this).fillRect(rect(), Qt::black);
    }
    // Accepted so that the press stops here instead of reaching the window behind.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_black = false;
};

// Moves `widget` to `to` and then calls `done`, which must not be empty. With animations off both
// happen before this returns, so callers have to finish their own set-up first.
void animateGeometry(QWidget *widget, const QRect &to, std::function<void()> done)
{
    if (!Animations::isEnabled()) {
        widget->setGeometry(to);
        done();
        return;
    }
    auto *animation = new QPropertyAnimation(widget, "geometry", widget);
    animation->setDuration(ZoomImageView::kDurationMs);
    animation->setEndValue(to);
    // The widget is the context: if it is destroyed midway, `done` is never called.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

ZoomImageView::ZoomImageView(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

ZoomImageView::ZoomImageView(const QPixmap &image, QWidget *parent) : ZoomImageView(parent)
{
    setImage(image);
    if (!image.isNull())
        resize(image.deviceIndependentSize().toSize());
}

ZoomImageView::~ZoomImageView()
{
    // The backdrop is a child of the window, not of this view, so it would outlive the view and
    // keep a tap handler that points to it. Deleting it takes the full picture along.
    delete m_scrollView.data();
}

void ZoomImageView::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void ZoomImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintAspectFit(painter, rect(), m_image);
}

void ZoomImageView::mousePressEvent(QMouseEvent *event)
{
    if (m_interactionEnabled)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void ZoomImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_interactionEnabled) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A finger that slides off before lifting does not zoom.
    if (rect().contains(event->position().toPoint()))
        zoomIn();
}

QRect ZoomImageView::frameInWindow() const
{
    return QRect(mapTo(window(), QPoint(0, 0)), size());
}

void ZoomImageView::createView()
{
    QWidget *host = window();
    auto *backdrop = new Backdrop(host, [this] { zoomOut(); });
    backdrop->setObjectName(QStringLiteral("zoomBackdrop"));
    backdrop->setGeometry(QRect(QPoint(0, 0), host->size()));
    m_scrollView = backdrop;
    m_fullImageView = new FullImageView(backdrop, m_image);
    m_fullImageView->setObjectName(QStringLiteral("zoomFullImage"));
}

void ZoomImageView::zoomIn()
{
    // Still set while the picture shrinks, so a new zoom cannot start until the last one has
    // ended.
    if (m_scrollView)
        return;
    if (m_delegate)
        m_delegate->imageWillZoomIn(this);
    const QRect start = frameInWindow();
    hide();
    createView();
    m_fullImageView->setGeometry(start);
    m_scrollView->show();
    m_scrollView->raise();
    m_fullImageView->show();
    // The animation belongs to the full picture, so its end is checked against this view having
    // gone.
    QPointer<ZoomImageView> self(this);
    animateGeometry(m_fullImageView, m_scrollView->rect(), [self] {
        if (!self || !self->m_scrollView)
            return;
        static_cast<Backdrop *>(self->m_scrollView.data())->setBlack(true);
        if (self->m_delegate)
            self->m_delegate->imageDidZoomIn(self);
    });
}

void ZoomImageView::zoomOut()
{
    if (!m_scrollView || !m_fullImageView)
        return;
    if (m_delegate)
        m_delegate->imageWillZoomOut(this);
    auto *backdrop = static_cast<Backdrop *>(m_scrollView.data());
    backdrop->setBlack(false);
    // The backdrop takes no second tap while the picture shrinks.
    backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Told as the shrinking starts, not when it ends.
    if (m_delegate)
        m_delegate->imageDidZoomOut(this);
    QPointer<ZoomImageView> self(this);
    animateGeometry(m_fullImageView, frameInWindow(), [self] {
        if (!self)
            return;
        self->show();
        if (self->m_scrollView)
            self->m_scrollView->deleteLater();
        // deleteLater() leaves the backdrop alive for a moment; clearing the pointers here allows
        // the next zoomIn() at once.
        self->m_scrollView = nullptr;
        self->m_fullImageView = nullptr;
    });
}

} // namespace clawplay
