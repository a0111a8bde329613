#pragma once

#include "platform/ui/ViewController.h"
#include "wallet/PayModel.h"

#include <QPointer>

class PayModel;
class QLabel;

// One recharge order as the bill list received it: amount, status, pay channel, what was bought, the
// order id and when it was made. It sends no request.
class PayBillDetailCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayBillDetailCtrl)
public:
    explicit PayBillDetailCtrl(QWidget *parent = nullptr);
    ~PayBillDetailCtrl() override;

    // The order to show (a copy is kept), before the page shows.
    void setPayModel(const PayModel *payModel);
    PayModel *payModel() const { return m_payModel; }

    QLabel *amountLabel() const { return m_amountLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }
    // The value shown on the line of `captionKey` ("" when there is none).
    QString valueOfLine(const QString &captionKey) const;

    static QString statusKey(const QString &status);
    static QString channelText(const QString &channel);

protected:
    void viewDidLoad() override;

private:
    void initViews();

    QPointer<PayModel> m_payModel;
    QLabel *m_amountLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
};
