/*
 * Draws a message card from child labels over a white background and turns a left click into a
 * callback. Both a new model and a new size end in updateCell, which reads the model afresh and
 * cuts the digest to the current label width. Geometry is therefore set before the texts are
 * filled in.
 */
#include "personal/PlatformMessageTableViewCell.h"

#include "personal/PersonalKit.h"
#include "personal/PlatformMsgModel.h"
#include "platform/ui/Fonts.h"
#include "services/TextForm.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace clawplay;

PlatformMessageTableViewCell::PlatformMessageTableViewCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlatformMsgCell"));
    setCursor(Qt::PointingHandCursor);
    // Qt holds back the resize event of a widget that has not been shown, so resizeEvent first
    // runs when the labels below exist.
    resize(PersonalKit::screenWidth(), kHeight);
    m_titleLabel = PersonalKit::label(this, {}, boldSystemFont(15), QStringLiteral("#333333"),
                                      Qt::AlignLeft | Qt::AlignVCenter);
    m_timeLabel = PersonalKit::label(this, {}, systemFont(12), QStringLiteral("#999999"),
                                     Qt::AlignRight | Qt::AlignVCenter);
    m_detailLabel = PersonalKit::label(this, {}, systemFont(13), QStringLiteral("#666666"),
                                       Qt::AlignLeft | Qt::AlignVCenter);
    m_unreadIndicatorView = new QWidget(this);
    m_unreadIndicatorView->setObjectName(QStringLiteral("unreadIndicatorView"));
    m_unreadIndicatorView->setStyleSheet(QStringLiteral("background: #ff3b30; border-radius: 5px;"));
    m_unreadIndicatorView->hide();
}

PlatformMessageTableViewCell::~PlatformMessageTableViewCell() = default;

void PlatformMessageTableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    m_unreadIndicatorView->setGeometry(14, 20, 10, 10);
    // At a width of 375 the time label starts at 225 and the digest at 30; both end at 361, 14
    // short of the edge.
    m_titleLabel->setGeometry(30, 12, w - 170, 24);
    m_timeLabel->setGeometry(w - 150, 12, 136, 24);
    m_detailLabel->setGeometry(30, 42, w - 44, 24);
    // The digest is cut to the width it now has.
    updateCell();
}

void PlatformMessageTableViewCell::setModel(PlatformMsgModel *model)
{
    m_model = model;
    updateCell();
}

void PlatformMessageTableViewCell::updateCell()
{
    // Without a model, or after it was destroyed, the card keeps the texts it last showed.
    if (!m_model)
        return;
    auto shown = [](const QJsonValue &value) {
        return value.isString() || value.isDouble() ? clawplay::textForm(value) : QString();
    };
    m_titleLabel->setText(shown(m_model->title()));
    m_timeLabel->setText(shown(m_model->createTime()));
    // Cut from the model's full digest each time, not from the label's text, so a card that grows
    // wider shows more again.
    m_detailLabel->setText(m_detailLabel->fontMetrics().elidedText(shown(m_model->digest()), Qt::ElideRight,
                                                                   m_detailLabel->width()));
    // Text that is not a number also converts to 0, so such a status counts as unread.
    m_unreadIndicatorView->setVisible(clawplay::textForm(m_model->readStatus()).toInt() == 0);
}

void PlatformMessageTableViewCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void PlatformMessageTableViewCell::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left press makes Qt send the matching release here; other buttons are left to
    // the parent widget.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void PlatformMessageTableViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card is no tap, so dragging off it cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tapped)
        m_tapped();
}
