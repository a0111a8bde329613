/*
 * Paints a pixmap clipped to a rounded rectangle and runs an optional action on mouse release.
 * Pictures enter through setPicture(), which also asks for the repaint: load() uses it for the
 * placeholder at once and again when the image arrives.
 */
#include "wallet/RoundedPictureView.h"

#include "platform/net/ImageLoader.h"
#include "platform/ui/NamedImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace clawplay;

RoundedPictureView::RoundedPictureView(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius) {}

RoundedPictureView::~RoundedPictureView() = default;

void RoundedPictureView::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void RoundedPictureView::load(const QString &url, const QString &placeholder)
{
    setPicture(NamedImage::pixmap(placeholder));
    ImageLoader::instance()->load(QUrl(url), this, [this](const QImage &image) {
        // A null image leaves the placeholder in place.
        if (!image.isNull())
            setPicture(QPixmap::fromImage(image));
    });
}

void RoundedPictureView::setTapAction(std::function<void()> action)
{
    m_tapAction = std::move(action);
    // An empty action turns tapping off and brings the arrow cursor back.
    setCursor(m_tapAction ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RoundedPictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(path);
    // Shows while there is no picture and through transparent parts of one.
    painter.fillRect(rect(), QColor(0xee, 0xee, 0xee));
    // Scaled in device pixels: 100 points at ratio 2 need 200 pixels to stay sharp.
    if (!m_picture.isNull())
        painter.drawPixmap(rect(),
                           m_picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                            Qt::SmoothTransformation));
}

void RoundedPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the view does not count as a tap.
    if (m_tapAction && rect().contains(event->position().toPoint()))
        m_tapAction();
}
