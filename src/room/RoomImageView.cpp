/*
 * Holds a decoded image and a picture name side by side and paints the image whenever there is
 * one, otherwise the named picture. The setters only store state and ask for a repaint; fitting,
 * clipping and the border are worked out in paintEvent. A load serial ties the setters to the
 * asynchronous loads: each change of picture raises it, which makes loads begun earlier stale.
 */
#include "room/RoomImageView.h"

#include "platform/net/ImageLoader.h"
#include "platform/ui/NamedImage.h"

#include <QPainter>
#include <QPainterPath>

namespace clawplay {

RoomImageView::RoomImageView(QWidget *parent, const QString &imageName) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (!imageName.isEmpty())
        setImageNamed(imageName);
}

RoomImageView::~RoomImageView() = default;

void RoomImageView::setImageNamed(const QString &name)
{
    ++m_loadSerial;
    m_name = name;
    m_url = QUrl();
    m_loaded = false;
    m_image = QImage();
    update();
}

void RoomImageView::setImageUrl(const QString &url, const QString &placeholderName)
{
    // Resetting first shows the placeholder and raises the serial, so the copy taken below belongs
    // to this call alone.
    setImageNamed(placeholderName);
    const QUrl address(url);
    // An address without a scheme, such as "a/b.png", is not loaded: the placeholder stays and
    // imageUrl() is empty.
    if (url.isEmpty() || !address.isValid() || address.scheme().isEmpty())
        return;
    m_url = address;
    const quint64 serial = m_loadSerial;
    ImageLoader::instance()->load(address, this, [this, serial](const QImage &image) {
        // If A is requested under serial 1 and B under 2, A's late picture finds 1 != 2 and is
        // dropped.
        if (serial != m_loadSerial || image.isNull())
            return;
        m_image = image;
        m_loaded = true;
        update();
    });
}

void RoomImageView::setImage(const QImage &image)
{
    // Raised here too, so a load still under way cannot replace the given image. A null image
    // brings the named picture back.
    ++m_loadSerial;
    m_image = image;
    m_loaded = !image.isNull();
    update();
}

void RoomImageView::setMode(Mode mode)
{
    m_mode = mode;
    update();
}

void RoomImageView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoomImageView::setBorder(const QColor &color, qreal width)
{
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

void RoomImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    if (!m_image.isNull()) {
        const QSizeF size = m_image.size();
        if (m_mode == Mode::Stretch) {
            painter.drawImage(bounds, m_image);
        } else if (m_mode == Mode::AspectFill) {
            // The larger ratio covers the whole view and the overflow is cut equally on both
            // sides. A 200x100 image in a 100x100 view gives scale 1 and the source rectangle (50,
            // 0, 100x100).
            const qreal scale = qMax(bounds.width() / size.width(), bounds.height() / size.height());
            const QSizeF source(bounds.width() / scale, bounds.height() / scale);
            painter.drawImage(
                bounds, m_image,
                QRectF(QPointF((size.width() - source.width()) / 2, (size.height() - source.height()) / 2),
                       source));
        } else {
            // The whole image fits inside, centred: 200x100 in a 100x100 view is drawn 100x50 at y
            // 25.
            const QSizeF drawn = size.scaled(bounds.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                              m_image);
        }
    } else if (!m_name.isEmpty()) {
        // For a named picture AspectFill is requested just as Stretch is; only AspectFit asks for
        // kept proportions.
        const Qt::AspectRatioMode mode =
            m_mode == Mode::AspectFit ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio;
        painter.drawPixmap(bounds.toRect(), NamedImage::pixmap(m_name, size(), mode));
    }
    if (m_borderWidth > 0) {
        painter.setClipping(false);
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the outline moves in by half the width: a width of 4
        // insets it by 2 and the stroke stays within the view.
        const qreal half = m_borderWidth / 2;
        painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), m_radius, m_radius);
    }
}

} // namespace clawplay
