/*
 * Paints one pixmap scaled into the widget and swaps it once a load ends. The picture, its address
 * and the loaded flag change together, and a finished load compares its address with the stored
 * one, so paintEvent draws the result of the latest call.
 */
#include "lobby/AspectImageView.h"

#include "platform/net/ImageLoader.h"
#include "widgets/TapGesture.h"

#include <QPainter>
#include <QPixmapCache>

using namespace clawplay;

AspectImageView::AspectImageView(QWidget *parent, Mode mode) : QWidget(parent), m_mode(mode)
{
    TapGesture::attach(this, [this] { emit tapped(); });
}

AspectImageView::~AspectImageView() = default;

void AspectImageView::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_loaded = false;
    // Clearing the address makes a load still under way fail the comparison in its callback, so it
    // can't overwrite this picture.
    m_url = QUrl();
    update();
}

void AspectImageView::setImageUrl(const QUrl &url, const QPixmap &placeholder)
{
    m_url = url;
    m_loaded = false;
    // A picture shown before is drawn again from its decoded copy at once, without a load.
    const QString key = QStringLiteral("AspectImageView:") + url.toString();
    if (!url.isEmpty() && QPixmapCache::find(key, &m_picture)) {
        m_loaded = true;
        update();
        return;
    }
    m_picture = placeholder;
    update();
    if (!url.isValid() || url.isEmpty())
        return;
    ImageLoader::instance()->load(url, this, [this, url, key](const QImage &image) {
        if (url != m_url || image.isNull())
            return;
        m_picture = QPixmap::fromImage(image);
        QPixmapCache::insert(key, m_picture);
        m_loaded = true;
        update();
    });
}

void AspectImageView::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void AspectImageView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    // A 400x300 picture in a 200x200 view becomes 200x150 at y 25 with Fit, and 266x200 at x -33
    // with Fill, where the clip cuts the overhang.
    const QSize size = m_picture.size().scaled(
        this->size(), m_mode == Mode::Fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setClipRect(rect());
    painter.drawPixmap(target, m_picture);
}
