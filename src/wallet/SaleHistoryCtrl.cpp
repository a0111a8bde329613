/*
 * Shows one of two paged lists, chosen by the mode string: recharge orders, or the coin ledger
 * under a balance band. viewDidLoad() sets the title, builds the list for the mode and asks for
 * the first load; the list then calls back into makeRow() for each item's view. The mode must be
 * set before viewDidLoad() and stay as it is, because makeRow() reads it again: a later change
 * would put cells of one kind into a list built for the other.
 */
#include "wallet/SaleHistoryCtrl.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/list/EmptyListView.h"
#include "platform/ui/list/TwoColourLabel.h"
#include "services/BaseModel.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "wallet/PagedList.h"
#include "wallet/PayBillDetailCtrl.h"
#include "wallet/PayBillHistoryCell.h"
#include "wallet/PayModel.h"
#include "wallet/RowListView.h"
#include "wallet/SaleHisModel.h"
#include "wallet/SaleHistoryCell.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>

using namespace clawplay;

namespace {

// Used both for the band and for the list's top offset, so the two always meet without a gap.
constexpr int kHeaderHeight = 104;

} // namespace

SaleHistoryCtrl::SaleHistoryCtrl(QWidget *parent) : ViewController(parent) {}

SaleHistoryCtrl::~SaleHistoryCtrl() = default;

void SaleHistoryCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("SaleHistoryCtrl"));
    setBackgroundColor(RavaveTools::colorForHex(QStringLiteral("#eeeeee")));
    const ScreenMetrics &screen = ScreenMetrics::current();
    // Any other string, including an empty one, gets the general title and the empty view, and
    // m_list stays null.
    const bool known = m_typeStr == PayHistory || m_typeStr == SaleHistory;
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(!known           ? QStringLiteral("账单")
                                        : isPayHistory() ? QStringLiteral("充值账单")
                                                         : QStringLiteral("娃娃币账单"));
        // The navigation controller keeps this callback, so it holds a guarded pointer rather than
        // a bare `this` and does nothing once the screen is gone.
        QPointer<SaleHistoryCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backButtonAction();
        });
    }
    const int top = ScreenRotationViewController::kBarHeight;
    if (!known) {
        // Opened by name without a mode: there is no list to ask for.
        auto *empty = new EmptyListView(this);
        empty->setGeometry(0, top, screen.width, screen.height - top);
        return;
    }
    // Recharge orders have no balance band, so their list starts right under the bar. The row
    // heights must suit the cells that makeRow() builds for the same mode.
    const int header = isPayHistory() ? 0 : kHeaderHeight;
    const int rowHeight = isPayHistory() ? 80 : 64;
    QPointer<SaleHistoryCtrl> guard(this);
    // The mode also picks the request path. The row factory returns nullptr if the screen has been
    // destroyed by the time an item arrives.
    m_list = new PagedList(
        isPayHistory() ? QStringLiteral("coin/order/history") : QStringLiteral("record/coin/list"), rowHeight,
        this, [guard](const QJsonObject &item) { return guard ? guard->makeRow(item) : nullptr; }, this);
    m_list->tableView()->setObjectName(QStringLiteral("billTable"));
    m_list->tableView()->setGeometry(0, top + header, screen.width, screen.height - top - header);
    // Integer division counts whole rows only: an area 500 high holds 7 rows of 64, or 6 of 80.
    m_list->setScreenRows((screen.height - top - header) / rowHeight);
    if (!isPayHistory())
        creatHeaderView();
    getSaleHistoryReq(true);
}

// Builds the view for one reply item. The cell is created without a parent; the list that asked
// for it takes it from there.
QWidget *SaleHistoryCtrl::makeRow(const QJsonObject &item)
{
    if (isPayHistory()) {
        auto *cell = new PayBillHistoryCell;
        cell->setPayModel(BaseModel::create<PayModel>(item));
        QPointer<SaleHistoryCtrl> guard(this);
        // A tap may come after the row or the screen has gone, so both are guarded, and the order
        // is read from the row at tap time instead of being captured.
        QPointer<PayBillHistoryCell> row(cell);
        cell->setTapAction([guard, row] {
            if (!guard || !row || !row->payModel() || !guard->navigationController())
                return;
            auto *detail = new PayBillDetailCtrl;
            // The order is handed over before the push, so the detail screen already has it when
            // it appears.
            detail->setPayModel(row->payModel());
            guard->navigationController()->pushViewController(detail, true);
        });
        return cell;
    }
    // The flag has no effect: SaleHistoryCell ignores it.
    auto *cell = new SaleHistoryCell(nullptr, true);
    cell->setModel(BaseModel::create<SaleHisModel>(item));
    return cell;
}

void SaleHistoryCtrl::creatHeaderView()
{
    const int width = ScreenMetrics::current().width;
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("moneyView"));
    band->setGeometry(0, ScreenRotationViewController::kBarHeight, width, kHeaderHeight);
    auto *caption = new QLabel(localizedString(QStringLiteral("balance")), band);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(boldSystemFont(13));
    caption->setStyleSheet(QStringLiteral("color: #666666;"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 21, width, 14);
    m_moneyLabel = new TwoColourLabel(band);
    m_moneyLabel->setObjectName(QStringLiteral("moneyLabel"));
    m_moneyLabel->setAlignment(Qt::AlignCenter);
    m_moneyLabel->setBaseFont(boldSystemFont(34));
    const QColor orange = RavaveTools::colorForHex(QStringLiteral("#ff7043"));
    m_moneyLabel->setBaseColour(orange);
    // An empty stored balance is shown as 0.
    const QString coins = DataUtil::remainCoins().isEmpty() ? QStringLiteral("0") : DataUtil::remainCoins();
    const QString text = QStringLiteral("%1 %2").arg(coins, QStringLiteral("币"));
    m_moneyLabel->setText(text);
    // Only the last character, the unit, gets the small font: for "120 币" the text has 5
    // characters and the range is index 4, length 1.
    m_moneyLabel->addStyledRange(static_cast<int>(text.size()) - 1, 1, orange, boldSystemFont(12));
    // The amount spans 48 to 83, leaving 21 below it in the 104 high band, the same as above the
    // caption.
    m_moneyLabel->setGeometry(0, 21 + 14 + 13, width, 35);
}

// Loads the page the list is currently on and does not advance it. Before viewDidLoad(), or
// without a known mode, there is no list and nothing is requested.
void SaleHistoryCtrl::getSaleHistoryReq(bool showOverlay)
{
    if (m_list)
        m_list->load(m_list->currentPage(), showOverlay);
}

void SaleHistoryCtrl::backButtonAction()
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}
