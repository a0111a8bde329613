/*
 * Draws a points record: picture and text lines at the left, what happened and the amount at the
 * right. setModel() and each resize both run layoutViews(), which places the views and refreshes
 * their content, so it has to be cheap to repeat; the last picture address is remembered for that
 * reason. The text block has two arrangements, depending on whether the record carries a doll
 * number.
 */
#include "wallet/ScoreCell.h"

#include "platform/ui/Fonts.h"
#include "services/RavaveTools.h"
#include "wallet/RoundedPictureView.h"
#include "wallet/ScoreModel.h"
#include "wallet/WalletReplies.h"

#include <QLabel>
#include <QPainter>

using namespace clawplay;

ScoreCell::ScoreCell(QWidget *parent)
    : QWidget(parent), m_avatarImgView(new RoundedPictureView(0, this)), m_nameLabel(new QLabel(this)),
      m_idLabel(new QLabel(this)), m_dateLabel(new QLabel(this)), m_desLabel(new QLabel(this)),
      m_countLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("ScoreCell"));
    for (QLabel *label : {m_nameLabel, m_idLabel, m_dateLabel, m_desLabel, m_countLabel})
        label->setTextFormat(Qt::PlainText);
    m_nameLabel->setFont(boldSystemFont(14));
    m_nameLabel->setStyleSheet(QStringLiteral("color: #333333;"));
    for (QLabel *label : {m_idLabel, m_dateLabel}) {
        label->setFont(systemFont(11));
        label->setStyleSheet(QStringLiteral("color: #686868;"));
    }
    m_desLabel->setFont(systemFont(12));
    m_countLabel->setFont(boldSystemFont(20));
    for (QLabel *label : {m_desLabel, m_countLabel}) {
        label->setStyleSheet(QStringLiteral("color: #ff7043;"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

ScoreCell::~ScoreCell() = default;

void ScoreCell::setModel(ScoreModel *model)
{
    // Taking over as parent ties the model's lifetime to the cell's.
    if (model)
        model->setParent(this);
    m_model = model;
    layoutViews();
}

void ScoreCell::resizeEvent(QResizeEvent *)
{
    layoutViews();
}

void ScoreCell::layoutViews()
{
    const int w = width();
    m_avatarImgView->setGeometry(11, 15, 40, 40);
    // The text column starts at 58: the picture's left margin of 11, its width of 40 and a gap of
    // 7.
    const int x = 11 + 40 + 7;
    const int textWidth = w / 2;
    m_desLabel->setGeometry(w - 10 - 140, 18, 140, 15);
    m_countLabel->setGeometry(w - 10 - 140, 18 + 15 + 7, 140, 22);
    if (!m_model)
        return;
    const QString picture = RavaveTools::getAvatarPrexifURl() + wallet::displayText(m_model->pic());
    // layoutViews() runs on every resize; without this check each one would load the same picture
    // again.
    if (picture != m_loadedPicture) {
        m_loadedPicture = picture;
        m_avatarImgView->load(picture, QStringLiteral("HomeCellDefaultImg.png"));
    }
    m_nameLabel->setText(wallet::displayText(m_model->name()));
    m_dateLabel->setText(wallet::displayText(m_model->date()));
    // A missing, non-numeric or zero number reads as 0 and counts as no doll, which hides the
    // number line.
    const bool hasDoll = wallet::leadingInteger(m_model->dollId()) != 0;
    m_idLabel->setVisible(hasDoll);
    if (hasDoll) {
        m_nameLabel->setGeometry(x, 11, textWidth, 17);
        m_idLabel->setText(QStringLiteral("编号:%1").arg(wallet::displayText(m_model->dollId())));
        m_idLabel->setGeometry(x, 11 + 17 + 7, textWidth, 13);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The number line
        // covers 35 to 47, so the date starts at 55 and ends within the 70 high row.
        m_dateLabel->setGeometry(x, m_idLabel->geometry().bottom() + 1 + 7, textWidth, 13);
    } else {
        // With two lines instead of three, the block starts lower, at 17, to stay roughly centred.
        m_nameLabel->setGeometry(x, 17, textWidth, 17);
        m_dateLabel->setGeometry(x, 17 + 17 + 7, textWidth, 13);
    }
    const QString operation = wallet::displayText(m_model->operation());
    // Trimming only decides whether the operation is blank, in which case the message stands in;
    // an operation that is shown keeps its own spaces.
    m_desLabel->setText(operation.trimmed().isEmpty() ? wallet::displayText(m_model->message()) : operation);
    m_countLabel->setText(wallet::displayText(m_model->value()));
}

void ScoreCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0xd4, 0xca, 0xca));
}
