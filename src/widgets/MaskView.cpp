/*
 * Dims what lies beneath it and accepts the mouse and wheel events it receives, so they do not
 * travel on to the parent widget.
 */
#include "widgets/MaskView.h"

#include "platform/ui/ScreenMetrics.h"

#include <QMouseEvent>
#include <QPainter>

namespace clawplay {

MaskView::MaskView(QWidget *parent, qreal alpha) : QWidget(parent), m_alpha(alpha)
{
    setObjectName(QStringLiteral("maskView"));
}

MaskView *MaskView::showOn(QWidget *window, qreal alpha)
{
    auto *mask = new MaskView(window, alpha);
    // The size is taken once, here; later screen changes do not resize the mask.
    mask->setGeometry(ScreenMetrics::current().bounds());
    mask->show();
    mask->raise();
    return mask;
}

void MaskView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An alpha of 0.5 gives qRound(127.5), which is 128 of 255.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(m_alpha * 255)));
}

void MaskView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void MaskView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void MaskView::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace clawplay
