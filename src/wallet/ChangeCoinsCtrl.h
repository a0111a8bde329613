#pragma once

#include "platform/ui/ViewController.h"
#include "wallet/ProductModel.h"

#include <QList>
#include <QPointer>

class ProductModel;
class ProductTileGrid;
class QLabel;
class QLineEdit;
class QPushButton;

namespace clawplay {
class TwoColourLabel;
}

// The points-for-coins exchange (ten points a coin): the stored points, the exchange products as tiles,
// a custom number of coins and the confirm button. After the back-end made the exchange, the balances
// are read back from the server, "changeCoinSuccessed" tells the points page, and the success alert
// closes the screen.
class ChangeCoinsCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeCoinsCtrl)
public:
    explicit ChangeCoinsCtrl(QWidget *parent = nullptr);
    ~ChangeCoinsCtrl() override;

    void getavailableRechargeReq(bool isHaveActivity);
    void selectMoneyAction(int tileIndex);
    void okChangeBtnAction();
    void scoreChangeToCoinReq();
    void backButtonAction();

    ProductTileGrid *tileGrid() const { return m_grid; }
    QLineEdit *customField() const { return m_field; }
    QLabel *costLabel() const { return m_costLabel; }
    QPushButton *okButton() const { return m_okButton; }
    clawplay::TwoColourLabel *scoreLabel() const { return m_scoreLabel; }
    QString lastPrice() const { return m_lastPrice; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initViews();
    void showScores();
    void creatSaleView(const QList<ProductModel *> &products);
    void textFieldDidBeginEditing();
    void textFieldDidChange();
    void readBalancesBack();
    void showSuccess();

    QList<ProductModel *> m_productArray;
    QPointer<ProductModel> m_selectProductModel;
    QString m_lastPrice;
    qint64 m_pendingCoins = 0;

    clawplay::TwoColourLabel *m_scoreLabel = nullptr;
    ProductTileGrid *m_grid = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_costLabel = nullptr;
    QPushButton *m_okButton = nullptr;
};
