/*
 * Lays out one service message from its text alone. textSize measures the wrapped text, and both
 * setMsgModel and the static heightFor build on it, so a caller can learn a row's height without
 * making a cell. setMsgModel also resizes the cell, and the list stacks rows by that height.
 */
#include "personal/MessageDetailCell.h"

#include "personal/MessageModel.h"
#include "personal/PersonalKit.h"
#include "personal/WrapTextLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/list/NineSliceImageView.h"
#include "services/TextForm.h"

#include <QLabel>

using namespace clawplay;

namespace {

// The message's text wrapped in the bubble, anywhere in a word wider than a line.
QSize textSize(const QString &content)
{
    // The wrapping width is the screen less 108, so 267 on a screen 375 wide.
    return WrapTextLabel::textSize(content, systemFont(14), PersonalKit::screenWidth() - 108);
}

} // namespace

MessageDetailCell::MessageDetailCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MessageDetailCell"));
    const int width = PersonalKit::screenWidth();
    m_avtarImgView = new QLabel(this);
    m_avtarImgView->setGeometry(13, 43, 49, 49);
    m_avtarImgView->setPixmap(NamedImage::pixmap(QStringLiteral("service_icon.png"), QSize(49, 49)));
    m_timeLabel = PersonalKit::label(this, QRect(0, 21, width, 11), boldSystemFont(10),
                                     QStringLiteral("#94A5B6"), Qt::AlignCenter);
    const QPixmap bubble = NamedImage::pixmap(QStringLiteral("bg_chat_box.png"));
    // For a picture 40 by 50 the margins are 20 left, 19 right, 45 top and 1 bottom, leaving one
    // column and four rows between them.
    m_msgBgImgView = new NineSliceImageView(
        bubble, QMargins(bubble.width() / 2, int(bubble.height() * 0.9), bubble.width() / 2 - 1, 1), this);
    m_msgLabel = new WrapTextLabel(this);
    m_msgLabel->setFont(systemFont(14));
    m_msgLabel->setTextColor(QColor(0x4c, 0x52, 0x65));
    setStyleSheet(QStringLiteral("MessageDetailCell { background: #F3F5F7; }"));
}

MessageDetailCell::~MessageDetailCell() = default;

QString MessageDetailCell::contentOf(const MessageModel *model)
{
    const QJsonValue content = model ? model->content() : QJsonValue();
    return content.isString() || content.isDouble() ? textForm(content) : QString();
}

int MessageDetailCell::heightFor(const QString &content)
{
    // Must agree with the bubble below: it ends at 45 + 28 + text height, so 81 leaves 8 free
    // under it. A text 17 high gives a row of 98.
    return textSize(content).height() + 81;
}

void MessageDetailCell::setMsgModel(MessageModel *model)
{
    // Setting the same model again does nothing, so later changes to its fields do not show. Null
    // on a fresh cell also stops here.
    if (model == m_msgModel)
        return;
    m_msgModel = model;
    const QString content = contentOf(model);
    const QJsonValue time = model ? model->createTime() : QJsonValue();
    m_timeLabel->setText(time.isString() ? time.toString() : QString());
    const QSize size = textSize(content);
    m_msgLabel->setGeometry(83, 58, size.width() + 2, size.height());
    m_msgLabel->setText(content);
    m_msgBgImgView->setGeometry(65, 45, PersonalKit::screenWidth() - 78, size.height() + 28);
    resize(PersonalKit::screenWidth(), heightFor(content));
}
