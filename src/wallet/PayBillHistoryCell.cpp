/*
 * Draws one order as a row of the bill list and reports a tap on it. Setting an order and resizing
 * the row both end in layoutViews(), which places the labels and then fills them from the order.
 * The code-to-key and code-to-icon choices are static, so they can be used without a row. The
 * background and the bottom line are painted directly, under the child labels.
 */
#include "wallet/PayBillHistoryCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "wallet/PayModel.h"
#include "wallet/WalletReplies.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace clawplay;

namespace {

// Plain text keeps order data from being read as rich text. The caller sets the geometry later.
QLabel *makeLabel(QWidget *parent, const QFont &font, const char *colour, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    label->setAlignment(alignment);
    return label;
}

} // namespace

// Only makes the labels and names some of them; their places wait for layoutViews(), because the
// row's width is not settled yet.
PayBillHistoryCell::PayBillHistoryCell(QWidget *parent)
    : QWidget(parent), m_weekLabel(makeLabel(this, boldSystemFont(14), "#ACB9C6", Qt::AlignCenter)),
      m_dateLabel(makeLabel(this, boldSystemFont(10), "#ACB9C6", Qt::AlignCenter)),
      m_payTypeImgView(new QLabel(this)),
      m_priceLabel(makeLabel(this, boldSystemFont(14), "#313131", Qt::AlignLeft | Qt::AlignVCenter)),
      m_coinsLabel(makeLabel(this, boldSystemFont(11), "#686868", Qt::AlignLeft | Qt::AlignVCenter)),
      m_statusLabel(makeLabel(this, boldSystemFont(9), "#26A65B", Qt::AlignRight | Qt::AlignVCenter))
{
    setObjectName(QStringLiteral("PayBillHistoryCell"));
    m_priceLabel->setObjectName(QStringLiteral("priceLabel"));
    m_coinsLabel->setObjectName(QStringLiteral("coinsLabel"));
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
}

PayBillHistoryCell::~PayBillHistoryCell() = default;

// An unknown code gives an empty key, and layoutViews() then leaves the status text empty.
QString PayBillHistoryCell::statusKey(const QString &status)
{
    if (status == QLatin1String("2"))
        return QStringLiteral("pay_state_success");
    if (status == QLatin1String("5"))
        return QStringLiteral("pay_state_apple_sanbox_success");
    if (status == QLatin1String("1") || status == QLatin1String("3") || status == QLatin1String("4"))
        return QStringLiteral("pay_state_fail");
    return {};
}

// Two spellings are accepted for each of the first two channels; any other value falls back to a
// default picture.
QString PayBillHistoryCell::payTypeImage(const QString &channel)
{
    if (channel == QLatin1String("WX_APP") || channel == QLatin1String("WX"))
        return QStringLiteral("icon_wechat.png");
    if (channel == QLatin1String("ALI_APP") || channel == QLatin1String("ALI"))
        return QStringLiteral("icon_zhifubao.png");
    if (channel == QLatin1String("IAP"))
        return QStringLiteral("Apple_pay_icon.png");
    return QStringLiteral("defaul_avatar_icon.png");
}

void PayBillHistoryCell::setPayModel(PayModel *payModel)
{
    // As a child of the row, the order is deleted together with it.
    if (payModel)
        payModel->setParent(this);
    m_payModel = payModel;
    layoutViews();
}

void PayBillHistoryCell::resizeEvent(QResizeEvent *)
{
    layoutViews();
}

void PayBillHistoryCell::layoutViews()
{
    const int w = width();
    m_weekLabel->setGeometry(8, 20, 35, 20);
    m_dateLabel->setGeometry(8, 42, 35, 14);
    // The icon starts at 8 + 35 + 10 = 53 and is centred in the 80 high row: (80 - 33) / 2 gives
    // 23 in whole numbers.
    m_payTypeImgView->setGeometry(8 + 35 + 10, (80 - 33) / 2, 33, 33);
    // right() is the icon's last column, 85, so + 11 puts the price at 96, a gap of 10.
    m_priceLabel->setGeometry(m_payTypeImgView->geometry().right() + 11, 20, w / 2, 18);
    m_coinsLabel->setGeometry(m_priceLabel->x(), 44, w / 2, 14);
    // Counted from the right edge, which is why a resize must lay the row out again: at width 375
    // the label runs from 242 to 362.
    m_statusLabel->setGeometry(w - 13 - 120, 30, 120, 18);
    // Without an order the labels are placed but their contents are left alone. The QPointer also
    // turns null if the order is deleted elsewhere.
    if (!m_payModel)
        return;
    m_weekLabel->setText(wallet::displayText(m_payModel->week()));
    m_dateLabel->setText(wallet::displayText(m_payModel->date()));
    m_payTypeImageName = payTypeImage(wallet::displayText(m_payModel->channel()));
    m_payTypeImgView->setPixmap(NamedImage::pixmap(m_payTypeImageName, QSize(33, 33)));
    // The amount is in hundredths of a yuan, so 600 is shown as "-6.00" before the unit.
    const double yuan = double(wallet::leadingInteger(m_payModel->amount())) / 100.0;
    m_priceLabel->setText(QStringLiteral("-%1 %2")
                              .arg(yuan, 0, 'f', 2)
                              .arg(localizedString(QStringLiteral("coin_pay_price_yuan"))));
    m_coinsLabel->setText(QStringLiteral("%1 x%2").arg(QStringLiteral("娃娃币"),
                                                       wallet::displayText(m_payModel->coinNumber())));
    const QString key = statusKey(wallet::displayText(m_payModel->status()));
    m_statusLabel->setText(key.isEmpty() ? QString() : localizedString(key));
    // Set on each pass in both directions, so a row given another order does not keep the colour
    // of the last one.
    m_statusLabel->setStyleSheet(key == QLatin1String("pay_state_fail") ? QStringLiteral("color: #EF4836;")
                                                                        : QStringLiteral("color: #26A65B;"));
}

void PayBillHistoryCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Half a logical pixel is a single device pixel on a screen with a pixel ratio of 2.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0xd4, 0xca, 0xca));
}

void PayBillHistoryCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // sliding off the row cancels the tap. An empty std::function must not be called, hence the
    // first test.
    if (m_tapAction && rect().contains(event->position().toPoint()))
        m_tapAction();
}
