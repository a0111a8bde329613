/*
 * Paints a pixmap as nine parts stretched to fill the widget. The widget only stores the picture
 * and its caps and repaints when they change; the static draw() does the work and serves other
 * painters too.
 */
#include "platform/ui/list/NineSliceImageView.h"

#include <QPainter>
#include <qdrawutil.h>

namespace clawplay {

NineSliceImageView::NineSliceImageView(QWidget *parent) : QWidget(parent) {}

NineSliceImageView::NineSliceImageView(const QPixmap &picture, const QMargins &capInsets, QWidget *parent)
    : QWidget(parent)
{
    setPicture(picture, capInsets);
}

void NineSliceImageView::setPicture(const QPixmap &picture, const QMargins &capInsets)
{
    m_picture = picture;
    m_caps = capInsets;
    update();
}

void NineSliceImageView::draw(QPainter &painter, const QRect &target, const QPixmap &picture,
                              const QMargins &capInsets)
{
    if (picture.isNull() || target.isEmpty())
        return;
    const QSize size = picture.deviceIndependentSize().toSize();
    // Caps larger than the picture or the target would overlap: shrink them to fit.
    QMargins caps = capInsets;
    // Each cap is held to half the smaller extent, so opposite caps never overlap: a picture 40
    // wide in a target 30 wide allows at most 15 a side. Negative caps become 0.
    caps.setLeft(qBound(0, caps.left(), qMin(size.width(), target.width()) / 2));
    caps.setRight(qBound(0, caps.right(), qMin(size.width(), target.width()) / 2));
    caps.setTop(qBound(0, caps.top(), qMin(size.height(), target.height()) / 2));
    caps.setBottom(qBound(0, caps.bottom(), qMin(size.height(), target.height()) / 2));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The same caps are passed for target and source, which keeps the corners unscaled; the
    // default tile rules stretch the rest.
    qDrawBorderPixmap(&painter, target, caps, picture, QRect(QPoint(0, 0), size), caps, QTileRules());
}

void NineSliceImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, rect(), m_picture, m_caps);
}

} // namespace clawplay
