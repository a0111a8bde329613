/*
 * Buys one coin product through the app store and reports how it ended. A tap on the button
 * creates an order at the back-end, then asks the store for the product and adds a payment marked
 * with the order id. The store's result comes back through IapReceipts signals: onPurchased()
 * notes the transaction, and onVerified() acts on the back-end's answer to its receipt. m_orderID
 * picks out this page's transactions, m_transactionIdentifier the answer still awaited, and
 * m_purchasing blocks a second order meanwhile. The product must be set before the page loads,
 * because the rows are filled once.
 */
#include "wallet/PayCtrl.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "wallet/ProductModel.h"
#include "wallet/WalletReplies.h"
#include "widgets/CustomAlert.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/MaskView.h"
#include "widgets/OverlayRequest.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;

namespace {

// Gives the localisation key for a store error code. A code outside 0 to 5 gives an empty key, for
// which onFailed() shows no alert.
QString storeErrorKey(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("unbale_connect_apple");
    case 1:
        return QStringLiteral("cur_acount_not_buy");
    case 2:
        return QStringLiteral("order_be_canceld");
    case 3:
        return QStringLiteral("order_not_valid");
    case 4:
        return QStringLiteral("cur_device_not_buy");
    case 5:
        return QStringLiteral("cur_good_is_not_valid");
    default:
        return {};
    }
}

} // namespace

PayCtrl::PayCtrl(QWidget *parent) : ViewController(parent) {}

PayCtrl::~PayCtrl() = default;

// Keeps its own copy of the three fields the page uses, so the caller's model may go away. With
// nullptr the copy is empty, and a missing price later stops the purchase in
// payBtnActionAppStore().
void PayCtrl::setProdouctModel(const ProductModel *model)
{
    delete m_prodouctModel;
    m_prodouctModel = new ProductModel(this);
    if (model) {
        m_prodouctModel->setProductId(model->productId());
        m_prodouctModel->setPrice(model->price());
        m_prodouctModel->setCoins(model->coins());
    }
}

// Names of up to 16 characters are shown whole. A longer one keeps three at each end: the 17
// characters "abcdefghijklmnopq" become "abc**opq".
QString PayCtrl::maskedUserName(const QString &name)
{
    return name.size() <= 16 ? name : name.left(3) + QStringLiteral("**") + name.right(3);
}

QLabel *PayCtrl::valueLabel(int row) const
{
    // QList::value() gives nullptr for a row out of range, and also before the rows are built.
    return m_valueLabels.value(row);
}

void PayCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("PayCtrl"));
    setBackgroundColor(RavaveTools::colorForHex(QStringLiteral("#eeeeee")));
    // The rows and the order request read the model without a check, so there has to be one from
    // here on.
    if (!m_prodouctModel)
        m_prodouctModel = new ProductModel(this);
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("娃娃币购买"));
        QPointer<PayCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backButtonAction();
        });
    }
    initViews();
    IapReceipts &receipts = IapReceipts::instance();
    receipts.start();
    // onPurchased() has to see a transaction before its verification answer arrives: until it has
    // stored the transaction identifier, onVerified() ignores the answer. With this page as the
    // receiver, Qt drops the connections when the page is destroyed.
    connect(&receipts, &IapReceipts::purchased, this, &PayCtrl::onPurchased);
    connect(&receipts, &IapReceipts::transactionFailed, this, &PayCtrl::onFailed);
    connect(&receipts, &IapReceipts::purchaseVerified, this,
            [this](const QString &transactionIdentifier, const QString &, IapReceipts::Outcome outcome,
                   const QJsonObject &reply) { onVerified(transactionIdentifier, outcome, reply); });
    connect(&receipts, &IapReceipts::receiptAnswered, this, &PayCtrl::onReceiptAnswered);
}

// The price in hundredths of a yuan, or nullopt when there is no product or its price cannot be
// used. The price row then shows "--" and the button orders nothing, so what is displayed and what
// can be bought follow the same test.
std::optional<qint64> PayCtrl::priceInFen() const
{
    return m_prodouctModel ? wallet::priceInFen(m_prodouctModel->price()) : std::nullopt;
}

void PayCtrl::initViews()
{
    const int width = ScreenMetrics::current().width;
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("buy_prompt_account"), maskedUserName(DataUtil::userName())},
        {QStringLiteral("buy_prompt_order"),
         QStringLiteral("%1 %2").arg(wallet::displayText(m_prodouctModel->coins()),
                                     QStringLiteral("娃娃币"))},
        {QStringLiteral("buy_prompt_pay_count"),
         priceInFen()
             ? wallet::yuanText(*priceInFen()) + localizedString(QStringLiteral("coin_pay_price_yuan"))
             : QStringLiteral("--")},
    };
    // Each row takes 48 plus a line of 1, so the three rows move y by 147 and the button follows
    // 28 below the last line.
    int y = ScreenRotationViewController::kBarHeight + 15;
    for (int i = 0; i < rows.size(); ++i) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("payRow%1").arg(i));
        row->setAttribute(Qt::WA_StyledBackground);
        // The selector names this row alone, so the white background does not pass on to its
        // caption and value.
        row->setStyleSheet(QStringLiteral("#payRow%1 { background: #ffffff; }").arg(i));
        row->setGeometry(0, y, width, 48);
        auto *caption = new QLabel(localizedString(rows.at(i).first), row);
        caption->setFont(boldSystemFont(15));
        caption->setStyleSheet(QStringLiteral("color: #999999;"));
        caption->setGeometry(20, 0, width / 2, 48);
        auto *value = new QLabel(rows.at(i).second, row);
        // The value can hold the user's name, which must not be read as rich text.
        value->setTextFormat(Qt::PlainText);
        value->setFont(boldSystemFont(15));
        value->setStyleSheet(i == 2 ? QStringLiteral("color: #ff7043;") : QStringLiteral("color: #333333;"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Leaves 20 free at the right edge: at width 360 the label starts at 200 and is 140 wide,
        // ending at 340.
        value->setGeometry(width / 2 + 20, 0, width / 2 - 40, 48);
        // Appended in row order, which is what makes valueLabel(row) match the row number.
        m_valueLabels.append(value);
        auto *line = new QWidget(this);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("background: #dddddd;"));
        line->setGeometry(0, y + 48, width, 1);
        y += 48 + 1;
    }
    m_confirmButton = new QPushButton(localizedString(QStringLiteral("buy_confirm_pay")), this);
    m_confirmButton->setObjectName(QStringLiteral("confirmPayButton"));
    m_confirmButton->setFont(boldSystemFont(17));
    m_confirmButton->setCursor(Qt::PointingHandCursor);
    m_confirmButton->setStyleSheet(
        QStringLiteral("QPushButton { color: #ffffff; border: none; border-radius: 22px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:0.35,"
                       " stop:0 #FF8E6E, stop:0.55 #FF7A65, stop:1 #FF6B53); }"));
    m_confirmButton->setGeometry(25, y + 28, width - 50, 45);
    connect(m_confirmButton, &QPushButton::clicked, this, &PayCtrl::payBtnActionAppStore);
}

void PayCtrl::showOverlay(const QString &key)
{
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(), localizedString(key));
}

// Ends the purchase with a message: the button is released, the overlay is removed so that it does
// not cover the alert, and "ok" leaves the page. Use it only for final results, since the user is
// taken back afterwards.
void PayCtrl::showAlertView(const QString &message)
{
    m_purchasing = false;
    LoadViewAccess::shareInstance()->removeLoadingUI();
    // The alert may still be open when the page is gone, so its button checks the page first.
    QPointer<PayCtrl> guard(this);
    CustomAlert *alert = CustomAlert::showNotice(QSize(285, 174), localizedString(QStringLiteral("tip")),
                                                 message, localizedString(QStringLiteral("ok")), [guard] {
                                                     if (guard)
                                                         guard->backButtonAction();
                                                 });
    alert->setObjectName(QStringLiteral("payAlert"));
}

void PayCtrl::payBtnActionAppStore()
{
    // One purchase at a time: a second tap (or key) while one is under way orders nothing.
    if (m_purchasing)
        return;
    // A product without a price it could charge is never ordered.
    if (!priceInFen()) {
        showAlertView(localizedString(QStringLiteral("get_buy_information_fail")));
        return;
    }
    // Asked before the order is created, so a device with purchases switched off leaves no unpaid
    // order at the back-end.
    if (!AppStore::instance().canMakePayments()) {
        showAlertView(QStringLiteral("请前往设置，打开允许应用程序内购买！"));
        return;
    }
    creatOrderAppStore();
}

void PayCtrl::creatOrderAppStore()
{
    // Set before the request goes out, so a second tap during the order request is already
    // refused.
    m_purchasing = true;
    m_revertifyCount = 0;
    // Forgetting the last transaction makes onVerified() drop a late answer to an earlier purchase
    // instead of showing it for this one.
    m_transactionIdentifier.clear();
    m_waitingForOtherSend = false;
    QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                       {QStringLiteral("uuid"), DataUtil::uuid()},
                       {QStringLiteral("productId"), textForm(m_prodouctModel->productId())},
                       {QStringLiteral("title"), QStringLiteral("苹果内支付")}};
    QPointer<PayCtrl> guard(this);
    OverlayRequest::post(
        QStringLiteral("iap/order/create"), params, localizedString(QStringLiteral("creating_order")), this,
        [guard](const QJsonObject &reply) {
            const QString orderId = wallet::displayText(
                reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("orderId")));
            // Success needs an order id as well, because the payment is tied to it. An accepted
            // reply without one goes on to the alert below, like a refusal.
            if (wallet::isOk(reply) && !orderId.isEmpty()) {
                // Stored before the store is involved, since onPurchased() and onFailed() compare
                // transactions with it.
                guard->m_orderID = orderId;
                TalkingDataManager::shareInstance().sendBaseMessage(
                    QStringLiteral("onChargeRequest"), std::nullopt,
                    QJsonObject{
                        {QStringLiteral("orderId"), orderId},
                        {QStringLiteral("iapId"), textForm(guard->m_prodouctModel->productId())},
                        {QStringLiteral("currencyAmount"), double(guard->priceInFen().value_or(0)) / 100.0},
                        {QStringLiteral("currencyType"), QStringLiteral("CNY")},
                        {QStringLiteral("virtualCurrencyAmount"),
                         double(wallet::leadingInteger(guard->m_prodouctModel->coins()))},
                        {QStringLiteral("paymentType"), QStringLiteral("苹果官方")}});
                guard->showOverlay(QStringLiteral("creating_pay_request"));
                // Purchases left in the store's queue are kept under their own order before a new one.
                IapReceipts::instance().checkOrderByApple();
                guard->requestProduct();
                return;
            }
            // An ended session leads to the login page with the server's message instead of the
            // alert.
            if (wallet::isFail(reply) && wallet::firstErrorCode(reply) == wallet::kSessionErrorCode) {
                RavaveTools::goToSelectLoginCtrl(guard, wallet::firstErrorMessage(reply), false);
                return;
            }
            const QString message = wallet::firstErrorMessage(reply);
            guard->showAlertView(message.isEmpty() ? QStringLiteral("下单失败，请稍后再试") : message);
        },
        [guard] { guard->showAlertView(MyDataService::failureText()); });
}

void PayCtrl::requestProduct()
{
    QPointer<PayCtrl> guard(this);
    const QString productId = textForm(m_prodouctModel->productId());
    // The store is asked first and the payment uses the identifier it returns. A failed request
    // and an empty answer are different cases: the first reports the connection, the second the
    // product.
    AppStore::instance().requestProducts(
        {productId}, this, [guard](const QList<StoreProduct> &products, bool failed) {
            if (!guard)
                return;
            if (failed) {
                guard->showAlertView(localizedString(QStringLiteral("unbale_connect_apple")));
                return;
            }
            if (products.isEmpty()) {
                guard->showAlertView(localizedString(QStringLiteral("get_buy_information_fail")));
                return;
            }
            // Whoever is signed in when the store hands the purchase back, it is this buyer's.
            IapReceipts::instance().recordBuyer(guard->m_orderID);
            // The order id travels as the application username and comes back in the transaction;
            // that is how this page recognises its own purchase.
            AppStore::instance().addPayment(products.first().productIdentifier, guard->m_orderID);
        });
}

void PayCtrl::onPurchased(const StoreTransaction &transaction)
{
    // Only the purchase of this visit's order is this screen's to show.
    if (m_orderID.isEmpty() || transaction.applicationUsername != m_orderID)
        return;
    // Nothing is sent from here: the answer to the first send is awaited through purchaseVerified,
    // which is matched by this identifier.
    m_transactionIdentifier = transaction.transactionIdentifier;
    m_receipt = IapReceipts::receiptText(transaction);
    // The row holds all that a repeated send needs, so IAPCompelteVertifyServer() can use it
    // without asking the store again.
    m_row = TransactionVO();
    m_row.setReceipt(m_receipt);
    m_row.setOrderId(IapReceipts::orderIdOf(transaction));
    // Notes who was signed in at the purchase; onVerified() compares it with the current user when
    // a receipt was not sent.
    m_row.setUserId(DataUtil::userID());
    m_row.setChooseEnv(QStringLiteral("1"));
    m_revertifyCount = 0;
    m_waitingForOtherSend = false;
    showOverlay(QStringLiteral("authenticating"));
}

// Handles only this page's order, as onPurchased() does. The button is released and the overlay
// removed even when the error code has no text, so the user can try again.
void PayCtrl::onFailed(const StoreTransaction &transaction)
{
    if (m_orderID.isEmpty() || transaction.applicationUsername != m_orderID)
        return;
    m_purchasing = false;
    LoadViewAccess::shareInstance()->removeLoadingUI();
    const QString key = storeErrorKey(transaction.errorCode);
    if (!key.isEmpty())
        showAlertView(localizedString(key));
}

// Takes the answer to a send made elsewhere, but only while onVerified() has left this page
// waiting and the receipt is the same. NotSent is no answer, so the waiting goes on.
void PayCtrl::onReceiptAnswered(const QString &receipt, IapReceipts::Outcome outcome,
                                const QJsonObject &reply)
{
    if (!m_waitingForOtherSend || receipt != m_receipt || outcome == IapReceipts::Outcome::NotSent)
        return;
    // Cleared first, so one answer is passed on once. A network failure is passed on too and
    // counts as a failed send, which can start a repeat from here.
    m_waitingForOtherSend = false;
    onVerified(m_transactionIdentifier, outcome, reply);
}

void PayCtrl::onVerified(const QString &transactionIdentifier, IapReceipts::Outcome outcome,
                         const QJsonObject &reply)
{
    // An answer counts only for the transaction awaited now. The branches that finish a purchase
    // clear the identifier, so a second answer to the same transaction stops here.
    if (transactionIdentifier != m_transactionIdentifier || m_transactionIdentifier.isEmpty())
        return;
    // These two outcomes may leave the purchase open, so their own branches decide when the button
    // is released.
    if (outcome != IapReceipts::Outcome::NotSent && outcome != IapReceipts::Outcome::NetworkFailed)
        m_purchasing = false;
    switch (outcome) {
    case IapReceipts::Outcome::Confirmed:
        m_transactionIdentifier.clear();
        showAlertView(localizedString(QStringLiteral("pay_success")));
        return;
    case IapReceipts::Outcome::KeepForLater:
        // Kept for the background sends; the coins arrive when the back-end takes it.
        m_transactionIdentifier.clear();
        // No success is shown, because the back-end has not confirmed the purchase; the page stays
        // open, or gives way to the login when the session has ended.
        LoadViewAccess::shareInstance()->removeLoadingUI();
        if (wallet::firstErrorCode(reply) == wallet::kSessionErrorCode)
            RavaveTools::goToSelectLoginCtrl(this, wallet::firstErrorMessage(reply), false);
        return;
    case IapReceipts::Outcome::Refused: {
        m_transactionIdentifier.clear();
        const QString message = wallet::firstErrorMessage(reply);
        showAlertView(message.isEmpty() ? localizedString(QStringLiteral("pay_failed")) : message);
        return;
    }
    case IapReceipts::Outcome::NotSent:
        // Compares the buyer noted in onPurchased() with whoever is signed in now; a different
        // user must not wait for, or be shown, this result.
        if (m_row.userId() == DataUtil::userID()) {
            // Another send of the same receipt is under way: its answer is the one to show.
            m_waitingForOtherSend = true;
            return;
        }
        // Its buyer is no longer signed in: the receipt waits for them.
        m_purchasing = false;
        m_transactionIdentifier.clear();
        LoadViewAccess::shareInstance()->removeLoadingUI();
        return;
    case IapReceipts::Outcome::NetworkFailed:
        ++m_revertifyCount;
        // The count includes the first send. Were the limit 3, the first and second failures would
        // each send again, and the third would end with the alert, making three sends.
        // onPurchased() sets it back to zero for each purchase.
        if (m_revertifyCount < kMaxVerifySends) {
            IAPCompelteVertifyServer();
            return;
        }
        m_purchasing = false;
        m_transactionIdentifier.clear();
        showAlertView(localizedString(QStringLiteral("pay_vertify_server")));
        return;
    }
}

void PayCtrl::IAPCompelteVertifyServer()
{
    // The receipt as this screen holds it, whatever the receipt table can give: success is shown only on
    // the back-end's own confirmation.
    const QString transactionIdentifier = m_transactionIdentifier;
    QPointer<PayCtrl> guard(this);
    IapReceipts::instance().verify(
        m_row, [guard, transactionIdentifier](IapReceipts::Outcome outcome, const QJsonObject &reply) {
            if (guard)
                guard->onVerified(transactionIdentifier, outcome, reply);
        });
}

// Serves both the bar's back button and the "ok" of the alerts; without a navigation controller it
// does nothing.
void PayCtrl::backButtonAction()
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}
