#include "platform/media/VideoSurface.h"

#include <QPainter>

namespace clawplay {

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    // Transparent until the first picture, so what lies beneath stays visible while a stream connects.
    setAttribute(Qt::WA_NoSystemBackground);
}

VideoSurface::~VideoSurface() = default;

void VideoSurface::setScaling(Scaling scaling)
{
    if (m_scaling == scaling)
        return;
    m_scaling = scaling;
    update();
}

void VideoSurface::setPicture(const QImage &picture)
{
    m_picture = picture;
    ++m_pictures;
    update();
    Q_EMIT pictureChanged();
}

QRectF VideoSurface::fittedRect(const QSizeF &pictureSize, const QRectF &bounds)
{
    if (pictureSize.isEmpty() || bounds.isEmpty())
        return {};
    const QSizeF size = pictureSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    return {bounds.x() + (bounds.width() - size.width()) / 2,
            bounds.y() + (bounds.height() - size.height()) / 2, size.width(), size.height()};
}

QRectF VideoSurface::filledSourceRect(const QSizeF &pictureSize, const QSizeF &bounds)
{
    if (pictureSize.isEmpty() || bounds.isEmpty())
        return {};
    // The largest part of the picture with the bounds' aspect ratio, centred.
    const QSizeF size = bounds.scaled(pictureSize, Qt::KeepAspectRatio);
    return {(pictureSize.width() - size.width()) / 2, (pictureSize.height() - size.height()) / 2,
            size.width(), size.height()};
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_scaling == Scaling::AspectFill) {
        painter.drawImage(bounds, m_picture, filledSourceRect(m_picture.size(), bounds.size()));
        return;
    }
    const QRectF target = fittedRect(m_picture.size(), bounds);
    painter.fillRect(bounds, Qt::black);
    painter.drawImage(target, m_picture);
}

} // namespace clawplay
