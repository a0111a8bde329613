/*
 * Shows one recharge order on a white panel: the amount, the status and four caption and value
 * lines. setPayModel() stores a private copy of the order, and viewDidLoad() builds the labels
 * from it once through initViews(). An order set after that does not change the labels already
 * made, so the copy has to be in place before the page loads. The status and channel codes are
 * turned into texts by two static helpers that need no page.
 */
#include "wallet/PayBillDetailCtrl.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/RavaveTools.h"
#include "wallet/PayModel.h"
#include "wallet/WalletReplies.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>

using namespace clawplay;

PayBillDetailCtrl::PayBillDetailCtrl(QWidget *parent) : ViewController(parent) {}

PayBillDetailCtrl::~PayBillDetailCtrl() = default;

// Replaces the held copy with a new one owned by the page, so the list may delete its own model
// while this page is open. A null argument leaves an empty model, never a null one.
void PayBillDetailCtrl::setPayModel(const PayModel *payModel)
{
    delete m_payModel;
    m_payModel = new PayModel(this);
    if (!payModel)
        return;
    // The copy goes through Qt properties by name. Each name must match a property of PayModel
    // exactly: setProperty() with an unknown name makes a dynamic property that the getters would
    // not read. A new field has to be added here to reach the page.
    for (const char *name :
         {"orderId", "createTime", "channel", "amount", "coinNumber", "status", "week", "date"})
        m_payModel->setProperty(name, payModel->property(name));
}

// Maps a status code to a localisation key; an unknown code gives an empty key, which initViews()
// shows as an empty status.
QString PayBillDetailCtrl::statusKey(const QString &status)
{
    if (status == QLatin1String("2"))
        return QStringLiteral("pay_success");
    if (status == QLatin1String("3") || status == QLatin1String("5"))
        return QStringLiteral("pay_state_apple_sanbox_success");
    if (status == QLatin1String("1") || status == QLatin1String("4"))
        return QStringLiteral("pay_failed");
    return {};
}

// Two spellings are accepted for each of the first two channels; an unknown or empty channel shows
// as "--".
QString PayBillDetailCtrl::channelText(const QString &channel)
{
    if (channel == QLatin1String("WX_APP") || channel == QLatin1String("WX"))
        return localizedString(QStringLiteral("weixin_pay"));
    if (channel == QLatin1String("ALI_APP") || channel == QLatin1String("ALI"))
        return localizedString(QStringLiteral("coinorder_detail_paychannel_ali"));
    if (channel == QLatin1String("IAP"))
        return localizedString(QStringLiteral("coinorder_detail_paychannel_apple"));
    return QStringLiteral("--");
}

void PayBillDetailCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("PayBillDetailCtrl"));
    setBackgroundColor(RavaveTools::colorForHex(QStringLiteral("#F3F5F7")));
    // The title bar and back button are set up only inside a ScreenRotationViewController; under
    // another navigation controller, or none, the page is still built.
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(localizedString(QStringLiteral("coinorder_detail_title")));
        QPointer<PayBillDetailCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard && guard->navigationController())
                guard->navigationController()->popViewControllerAnimated(true);
        });
    }
    // initViews() reads the model without checking it, so an empty one stands in when no order was
    // set.
    if (!m_payModel)
        m_payModel = new PayModel(this);
    initViews();
}

// Finds the label by the object name that initViews() gives it, so the "value_" prefix must stay
// the same in both places. Before the views exist the result is empty.
QString PayBillDetailCtrl::valueOfLine(const QString &captionKey) const
{
    const auto *value = findChild<QLabel *>(QStringLiteral("value_") + captionKey);
    return value ? value->text() : QString();
}

void PayBillDetailCtrl::initViews()
{
    const int width = ScreenMetrics::current().width;
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("detailPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the white background to the panel; a bare rule would pass on to the
    // labels inside it.
    panel->setStyleSheet(QStringLiteral("#detailPanel { background: #FFFFFF; }"));
    panel->setGeometry(0, ScreenRotationViewController::kBarHeight, width, 260);

    auto label = [panel](const QFont &font, const QString &colour, Qt::Alignment alignment) {
        auto *made = new QLabel(panel);
        // Plain text keeps values from the order, such as its id, from being read as rich text.
        made->setTextFormat(Qt::PlainText);
        made->setFont(font);
        made->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        made->setAlignment(alignment);
        return made;
    };
    // The amount is in hundredths of a yuan: 1250 becomes 12.5 and is shown as "-12.50 元".
    const double yuan = double(wallet::leadingInteger(m_payModel->amount())) / 100.0;
    m_amountLabel = label(boldSystemFont(27), QStringLiteral("#4C5256"), Qt::AlignCenter);
    m_amountLabel->setObjectName(QStringLiteral("amountLabel"));
    m_amountLabel->setText(QStringLiteral("-%1 元").arg(yuan, 0, 'f', 2));
    m_amountLabel->setGeometry(0, 36, width, 30);

    const QString key = statusKey(wallet::displayText(m_payModel->status()));
    m_statusLabel =
        label(boldSystemFont(14),
              key == QLatin1String("pay_failed") ? QStringLiteral("#4C5256") : QStringLiteral("#ACB9C6"),
              Qt::AlignCenter);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setText(key.isEmpty() ? QString() : localizedString(key));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The amount covers 36 to
    // 65, so the status starts at 65 + 1 + 12 = 78.
    m_statusLabel->setGeometry(0, m_amountLabel->geometry().bottom() + 1 + 12, width, 15);

    struct Line
    {
        QString captionKey;
        QString value;
        int inset;
        const char *colour;
    };
    const QList<Line> lines{
        {QStringLiteral("coinorder_detail_paychannel"),
         channelText(wallet::displayText(m_payModel->channel())), 12, "#94A5B6"},
        {QStringLiteral("coinorder_detail_order_desc"),
         QStringLiteral("%1 X%2").arg(QStringLiteral("娃娃币"),
                                      wallet::displayText(m_payModel->coinNumber())),
         12, "#93A5B6"},
        {QStringLiteral("coinorder_detail_order_id"), wallet::displayText(m_payModel->orderId()), 13,
         "#93A5B6"},
        {QStringLiteral("coinorder_detail_order_create_time"), wallet::displayText(m_payModel->createTime()),
         13, "#93A5B6"},
    };
    // The status ends at 92, so the first line is at 92 + 1 + 26 = 119 and the next two at 149 and
    // 179.
    int y = m_statusLabel->geometry().bottom() + 1 + 26;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        // The divider stands before the fourth line, at 209, and pushes that line to 227. It ends
        // at 240, inside the panel's 260; more lines would need a higher panel.
        if (i == 3) {
            auto *divider = new QWidget(panel);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: rgba(205, 212, 219, 128);"));
            divider->setGeometry(13, y, width, 1);
            y += 1 + 17;
        }
        QLabel *caption =
            label(boldSystemFont(12), QStringLiteral("#7D8286"), Qt::AlignLeft | Qt::AlignVCenter);
        caption->setText(localizedString(line.captionKey));
        caption->setGeometry(line.inset, y, width / 2, 13);
        QLabel *value =
            label(boldSystemFont(12), QString::fromLatin1(line.colour), Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(QStringLiteral("value_") + line.captionKey);
        value->setText(line.value);
        // The value ends 13 from the right edge: with a width of 375 it starts at 125 and is 237
        // wide, ending at 362. Its box overlaps the caption's, and the opposite alignments keep
        // short texts apart.
        value->setGeometry(width / 3, y, width - width / 3 - 13, 13);
        y += 13 + 17;
    }
}
