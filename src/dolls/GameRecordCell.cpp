/*
 * Shows one game record as a picture, two lines of text and a coloured result. The constructor
 * sets what stays the same for every record, while layoutSubviews both places the labels and fills
 * them from the model. A new model and a resize go through that same method, so a cell can be
 * reused for another record at any time.
 */
#include "dolls/GameRecordCell.h"

#include "dolls/DollImage.h"
#include "dolls/GameRecordModel.h"
#include "dolls/MyDollModel.h"
#include "platform/ui/Fonts.h"

#include <QLabel>

using namespace clawplay;

GameRecordCell::GameRecordCell(QWidget *parent)
    : QWidget(parent), m_avatarImgView(new QLabel(this)), m_nameLabel(new QLabel(this)),
      m_dateLabel(new QLabel(this)), m_statusLabel(new QLabel(this))
{
    // A QWidget subclass without its own painting needs this attribute for the style sheet's
    // background to be drawn.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("GameRecordCell { background: white; }"));
    m_avatarImgView->setObjectName(QStringLiteral("avatarImgView"));
    m_avatarImgView->setGeometry(11, 13, 40, 40);
    // Names and dates come from the server, so any markup in them is shown as typed rather than
    // interpreted.
    for (QLabel *label : {m_nameLabel, m_dateLabel, m_statusLabel})
        label->setTextFormat(Qt::PlainText);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setFont(boldSystemFont(14));
    m_nameLabel->setStyleSheet(QStringLiteral("color: #333333;"));
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_dateLabel->setFont(systemFont(11));
    m_dateLabel->setStyleSheet(QStringLiteral("color: #686868;"));
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setFont(boldSystemFont(12));
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

GameRecordCell::~GameRecordCell() = default;

void GameRecordCell::setModel(GameRecordModel *model)
{
    m_model = model;
    layoutSubviews();
}

void GameRecordCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

// Safe to repeat: it derives everything from the current width and model and keeps no state of its
// own.
void GameRecordCell::layoutSubviews()
{
    const int w = width();
    // The status label spans the row; the name and date stop short of it.
    m_nameLabel->setGeometry(55, 18, w - 55 - 80, 15);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The name covers 18 to
    // 32, so the date starts at 32 + 1 + 7 = 40.
    m_dateLabel->setGeometry(55, m_nameLabel->geometry().bottom() + 1 + 7, w - 55 - 80, 12);
    // The text is right-aligned, so it ends 15 short of the cell's edge whatever its length.
    m_statusLabel->setGeometry(0, 28, w - 15, 15);
    // The model pointer clears itself when the record is deleted. The labels then keep their last
    // contents until another model is set.
    if (!m_model)
        return;
    DollImage::show(m_avatarImgView, MyDollModel::shown(m_model->dollPic()),
                    QStringLiteral("HomeCellDefaultImg.png"), DollImage::Mode::AspectFill);
    m_nameLabel->setText(MyDollModel::shown(m_model->dollName()));
    m_dateLabel->setText(MyDollModel::shown(m_model->createTime()));
    m_statusLabel->setText(m_model->resultText());
    m_statusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(m_model->resultColour().name()));
}
