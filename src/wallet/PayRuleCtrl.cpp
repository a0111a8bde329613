/*
 * Builds a fixed help page when the view loads: a titled navigation bar whose left button pops the
 * page, and one label that holds the whole rules text. Nothing is fetched and no state is kept.
 */
#include "wallet/PayRuleCtrl.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/RavaveTools.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>

using namespace clawplay;

const QString PayRuleCtrl::kRules = QStringLiteral(
    "1. 娃娃币是抓娃娃的游戏币，1元可购买10个娃娃币。\n\n"
    "2. 支持微信支付和支付宝支付，可选择充值套餐，也可输入其他金额。\n\n"
    "3. 支付成功后娃娃币会自动到账，一般在几秒内完成；如长时间未到账，请在“充值账单”中查看订单状态。\n\n"
    "4. 积分可在“我的积分”中按10积分兑换1个娃娃币。\n\n"
    "5. 娃娃币充值后不可退款、不可提现。如有疑问，请联系“我的”－“客服中心”。");

PayRuleCtrl::PayRuleCtrl(QWidget *parent) : ViewController(parent) {}

PayRuleCtrl::~PayRuleCtrl() = default;

void PayRuleCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("PayRuleCtrl"));
    setBackgroundColor(RavaveTools::colorForHex(QStringLiteral("#eeeeee")));
    // Under another kind of navigation controller, or none, the cast gives null and the page sets
    // up no title or back action.
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("充值帮助"));
        // The block is handed to the navigation controller, so it checks that this page still
        // exists before using it.
        QPointer<PayRuleCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backButtonAction();
        });
    }
    const int width = ScreenMetrics::current().width;
    auto *card = new QLabel(kRules, this);
    card->setObjectName(QStringLiteral("rulesText"));
    card->setTextFormat(Qt::PlainText);
    card->setWordWrap(true);
    card->setFont(systemFont(14));
    card->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    card->setStyleSheet(QStringLiteral("QLabel { color: #4c5256; background: #ffffff; border-radius: 8px;"
                                       " padding: 16px; }"));
    // 12 points in from each side, so 351 wide on a 375 screen; the height is fixed, so longer
    // rules need a larger value.
    card->setGeometry(12, ScreenRotationViewController::kBarHeight + 12, width - 24, 330);
}

void PayRuleCtrl::backButtonAction()
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}
