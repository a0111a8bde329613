/*
 * Draws a ledger line with three labels over a self-painted white background. setModel() and each
 * resize go through layoutViews(), which places the labels first and then, if a model is there,
 * refreshes their texts and the colour of the amount.
 */
#include "wallet/SaleHistoryCell.h"

#include "platform/ui/Fonts.h"
#include "wallet/SaleHisModel.h"
#include "wallet/WalletReplies.h"

#include <QLabel>
#include <QPainter>

using namespace clawplay;

SaleHistoryCell::SaleHistoryCell(QWidget *parent, bool isGift)
    : QWidget(parent), m_descriptionLabel(new QLabel(this)), m_timeLabel(new QLabel(this)),
      m_coinLabel(new QLabel(this))
{
    Q_UNUSED(isGift); // every ledger line looks the same
    setObjectName(QStringLiteral("SaleHistoryCell"));
    // QLabel guesses the format by default; plain text keeps markup in a delivered message from
    // being rendered.
    for (QLabel *label : {m_descriptionLabel, m_timeLabel, m_coinLabel})
        label->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setFont(boldSystemFont(14));
    m_descriptionLabel->setStyleSheet(QStringLiteral("color: #333333;"));
    m_timeLabel->setFont(systemFont(11));
    m_timeLabel->setStyleSheet(QStringLiteral("color: #686868;"));
    m_coinLabel->setFont(boldSystemFont(20));
    m_coinLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_coinLabel->setObjectName(QStringLiteral("coinLabel"));
}

SaleHistoryCell::~SaleHistoryCell() = default;

void SaleHistoryCell::setModel(SaleHisModel *model)
{
    // The cell becomes the model's parent, so the model is deleted along with the row.
    if (model)
        model->setParent(this);
    m_model = model;
    layoutViews();
}

void SaleHistoryCell::resizeEvent(QResizeEvent *)
{
    layoutViews();
}

void SaleHistoryCell::layoutViews()
{
    const int w = width();
    // The two left lines fill 12 to 29 and 41 to 54 of the 64 high row. In a row 375 wide the
    // amount starts at 243 and ends 12 short of the right edge.
    m_descriptionLabel->setGeometry(12, 12, w * 2 / 3, 17);
    m_timeLabel->setGeometry(12, 12 + 17 + 12, w * 2 / 3, 13);
    m_coinLabel->setGeometry(w - 12 - 120, 0, 120, 64);
    if (!m_model)
        return;
    m_descriptionLabel->setText(wallet::displayText(m_model->message()));
    m_timeLabel->setText(wallet::displayText(m_model->createTime()));
    m_coinLabel->setText(wallet::displayText(m_model->value()));
    // Only the sign matters here: "-30" is green, while "+30", 0 and a missing value, which reads
    // as 0, are orange.
    const bool spent = wallet::leadingInteger(m_model->value()) < 0;
    m_coinLabel->setStyleSheet(spent ? QStringLiteral("color: #00c700;") : QStringLiteral("color: #ff7043;"));
}

void SaleHistoryCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The separator is half a logical pixel high, which is one device pixel on a 2x display.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0xd4, 0xca, 0xca));
}
