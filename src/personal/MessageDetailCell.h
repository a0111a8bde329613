#pragma once

#include <QPointer>
#include <QWidget>

#include "personal/MessageModel.h"
class QLabel;
class WrapTextLabel;
namespace clawplay {
class NineSliceImageView;
}

// A customer-service message's row: the time above a speech bubble from the service's picture.
class MessageDetailCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageDetailCell)
public:
    explicit MessageDetailCell(QWidget *parent = nullptr);
    ~MessageDetailCell() override;

    void setMsgModel(MessageModel *model);
    MessageModel *msgModel() const { return m_msgModel; }
    WrapTextLabel *msgLabel() const { return m_msgLabel; }
    QLabel *timeLabel() const { return m_timeLabel; }
    // The row's height for a message text.
    static int heightFor(const QString &content);
    static QString contentOf(const MessageModel *model);

private:
    QPointer<MessageModel> m_msgModel;
    QLabel *m_avtarImgView;
    clawplay::NineSliceImageView *m_msgBgImgView;
    WrapTextLabel *m_msgLabel;
    QLabel *m_timeLabel;
};
