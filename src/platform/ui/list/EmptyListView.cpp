/*
 * Builds a picture and a caption once as child labels, then leaves their placement to the resize
 * handler, which centres both for whatever width the widget has.
 */
#include "platform/ui/list/EmptyListView.h"

#include "platform/ui/NamedImage.h"

#include <QLabel>

namespace clawplay {

const QString EmptyListView::kText = QStringLiteral("暂无数据哦!");

EmptyListView::EmptyListView(QWidget *parent)
    : QWidget(parent), m_imageView(new QLabel(this)), m_textLabel(new QLabel(kText, this))
{
    setObjectName(QStringLiteral("emptyListView"));
    m_imageView->setObjectName(QStringLiteral("noDataImage"));
    m_imageView->setPixmap(
        NamedImage::pixmap(QStringLiteral("NoDataImage.png"), QSize(kImageSide, kImageSide)));
    m_textLabel->setObjectName(QStringLiteral("noDataText"));
    QFont font = m_textLabel->font();
    font.setPixelSize(14);
    m_textLabel->setFont(font);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setStyleSheet(QStringLiteral("color: #a29f9f;"));
    // The starting height is 130 + 155 + 18 + 20 = 323, the last 20 being room for the caption
    // line.
    resize(375, kImageTop + kImageSide + kTextGap + 20);
}

void EmptyListView::resizeEvent(QResizeEvent *)
{
    // At the starting width of 375 the left edge is (375 - 155) / 2 = 110; below 155 it turns
    // negative and both sides are cut alike.
    m_imageView->setGeometry((width() - kImageSide) / 2, kImageTop, kImageSide, kImageSide);
    const int textHeight = m_textLabel->fontMetrics().height();
    m_textLabel->setGeometry(0, kImageTop + kImageSide + kTextGap, width(), textHeight);
}

} // namespace clawplay
