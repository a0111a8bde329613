#pragma once

#include "wallet/PayModel.h"
#include <QPointer>
#include <QWidget>

#include <functional>

class PayModel;
class QLabel;

// One recharge order of the bill list, 80 high: the date column (week over date), the pay channel's
// icon, the price and the coins bought, and the order status at the right.
class PayBillHistoryCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayBillHistoryCell)
public:
    explicit PayBillHistoryCell(QWidget *parent = nullptr);
    ~PayBillHistoryCell() override;

    // Takes the order (re-parents it) and lays the row out again.
    void setPayModel(PayModel *payModel);
    PayModel *payModel() const { return m_payModel; }
    void setTapAction(std::function<void()> action) { m_tapAction = std::move(action); }

    QLabel *priceLabel() const { return m_priceLabel; }
    QLabel *coinsLabel() const { return m_coinsLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QString payTypeImageName() const { return m_payTypeImageName; }

    // The status text's localised key and colour of a status code ("" for none).
    static QString statusKey(const QString &status);
    static QString payTypeImage(const QString &channel);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutViews();

    QPointer<PayModel> m_payModel;
    QLabel *m_weekLabel;
    QLabel *m_dateLabel;
    QLabel *m_payTypeImgView;
    QLabel *m_priceLabel;
    QLabel *m_coinsLabel;
    QLabel *m_statusLabel;
    QString m_payTypeImageName;
    std::function<void()> m_tapAction;
};
