#pragma once

#include "platform/sdk/AppStore.h"
#include "platform/ui/ViewController.h"
#include "wallet/IapReceipts.h"
#include "wallet/ProductModel.h"

#include <QPointer>

#include <optional>

class ProductModel;
class QLabel;
class QPushButton;

// Buys one coin product through the App Store: the order at the back-end ("iap/order/create"), the
// product from the store, the payment with the order id attached, then the receipt confirmed by the
// back-end. The receipt itself is kept and sent by IapReceipts, which observes the store for the whole
// run, so leaving this screen never loses a purchase; the screen shows the outcome. Every alert closes
// the screen when dismissed.
class PayCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayCtrl)
public:
    // A receipt that got no answer is sent again, five sends in all from this screen.
    static constexpr int kMaxVerifySends = 5;

    explicit PayCtrl(QWidget *parent = nullptr);
    ~PayCtrl() override;

    // The product to buy (a copy is kept), before the screen shows.
    void setProdouctModel(const ProductModel *model);
    ProductModel *prodouctModel() const { return m_prodouctModel; }

    void payBtnActionAppStore();
    void creatOrderAppStore();
    void backButtonAction();

    QString orderID() const { return m_orderID; }
    // The sends of the current purchase's receipt that got no answer; each purchase starts from 0.
    int revertifyCount() const { return m_revertifyCount; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    // The value of the account, order and amount rows.
    QLabel *valueLabel(int row) const;

    // The account name as shown: whole up to 16 characters, else its first 3, "**" and its last 3.
    static QString maskedUserName(const QString &name);

protected:
    void viewDidLoad() override;

private:
    void initViews();
    void requestProduct();
    void onPurchased(const clawplay::StoreTransaction &transaction);
    void onFailed(const clawplay::StoreTransaction &transaction);
    void onVerified(const QString &transactionIdentifier, IapReceipts::Outcome outcome,
                    const QJsonObject &reply);
    void onReceiptAnswered(const QString &receipt, IapReceipts::Outcome outcome, const QJsonObject &reply);
    void IAPCompelteVertifyServer();
    void showOverlay(const QString &key);
    void showAlertView(const QString &message);
    // The purchase's price in fen; none when the product has no price it could charge.
    std::optional<qint64> priceInFen() const;

    QPointer<ProductModel> m_prodouctModel;
    QString m_orderID;
    QString m_receipt;
    // The purchase this visit waits for: from the order until its outcome is shown.
    bool m_purchasing = false;
    QString m_transactionIdentifier;
    // The receipt as it is sent again: kept here, so a resend never depends on the receipt table.
    clawplay::TransactionVO m_row;
    // Another send of the same receipt (the background one) is under way: its answer is this one's.
    bool m_waitingForOtherSend = false;
    int m_revertifyCount = 0;
    QPushButton *m_confirmButton = nullptr;
    QList<QLabel *> m_valueLabels;
};
