#include "platform/media/VideoSurface.h"

#include "platform/media/FrameSlot.h"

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
    m_slot.reset();
    ++m_pictures;
    update();
    Q_EMIT pictureChanged();
}

void VideoSurface::setPicture(std::shared_ptr<const FrameSlot> slot)
{
    m_slot = std::move(slot);
    m_picture = QImage();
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

QImage VideoSurface::picture() const
{
    return m_slot ? m_slot->picture() : m_picture;
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_slot) {
        // Drawn while the decoder waits: a shallow copy painted outside the lock would make it convert the
        // next picture into a second buffer.
        m_slot->draw([&](const QImage &picture) { draw(painter, picture); });
        return;
    }
    draw(painter, m_picture);
}

void VideoSurface::draw(QPainter &painter, const QImage &picture)
{
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_scaling == Scaling::AspectFill) {
        painter.drawImage(bounds, picture, filledSourceRect(picture.size(), bounds.size()));
        return;
    }
    const QRectF target = fittedRect(picture.size(), bounds);
    painter.fillRect(bounds, Qt::black);
    painter.drawImage(target, picture);
}

} // namespace clawplay
