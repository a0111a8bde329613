#pragma once

#include "platform/ui/ViewController.h"
#include "wallet/ProductModel.h"
#include "wallet/RoundedPictureView.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class ProductModel;
class ProductTileGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class RoundedPictureView;

namespace clawplay {
class TwoColourLabel;
}

// The coin recharge screen: the coin balance read from the back-end, the activity banner, the recharge
// products as tiles, a custom amount in yuan, and the Alipay and WeChat Pay buttons that start a coin
// order (ten coins a yuan; amounts held in fen as decimal text). Its bar opens the recharge bills. The
// room, the lobby and the personal page push it; `isVRJump` says how its back action closes it.
class MyCoinCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyCoinCtrl)
public:
    static inline const QString UpdateFinanceNoty = QStringLiteral("UpdateFinanceNoty");
    // The custom field takes "¥" and at most six digits.
    static constexpr int kFieldMaxLength = 7;

    explicit MyCoinCtrl(QWidget *parent = nullptr);
    ~MyCoinCtrl() override;

    bool isVRJump() const { return m_isVRJump; }
    void setIsVRJump(bool isVRJump) { m_isVRJump = isVRJump; }

    void updateFinacy();
    void getCoinsReq();
    void getPayActivityAdReq();
    void getavailableRechargeReq(bool isHaveActivity);
    void selectMoneyAction(int tileIndex);
    void zfbPayBtnAction();
    void wxPayBtnAction();
    void turnAdPage();
    void payHisBtnAction();
    void payBtnAction();
    void helpAction();
    void backButtonAction();

    // What the player sees, for tests.
    clawplay::TwoColourLabel *balanceLabel() const { return m_balanceLabel; }
    ProductTileGrid *tileGrid() const { return m_grid; }
    QLineEdit *customField() const { return m_field; }
    QLabel *customValueLabel() const { return m_valueLabel; }
    QPushButton *aliPayButton() const { return m_aliButton; }
    QPushButton *wxPayButton() const { return m_wxButton; }
    QWidget *bannerView() const;
    QScrollArea *scrollView() const { return m_scroll; }
    QString lastPrice() const { return m_lastPrice; }
    ProductModel *selectProductModel() const { return m_selectProductModel; }
    QList<ProductModel *> productArray() const { return m_productArray; }
    // A recharge product's price in fen as decimal text; "" when it has none.
    static QString priceOf(const ProductModel *product);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initViews();
    bool loadFromCache();
    void creatAdImgView(const QJsonObject &data);
    void creatSaleView(const QList<ProductModel *> &products, bool isHaveActivity);
    void creatPayViews(int top);
    void setProducts(const QJsonValue &data);
    void showBalance(const QString &coins);
    void textFieldDidChange();
    void textFieldDidBeginEditing();
    void reloadTipLabel(qint64 value);
    void startPay(bool alipay);
    void notifyShowKeyboard(const QRect &frame);
    void notifyHideKeyboard();
    void showPayLimit();
    int screenWidth() const;

    bool m_isVRJump = false;
    QList<ProductModel *> m_productArray;
    QPointer<ProductModel> m_selectProductModel;
    QString m_lastPrice;
    QString m_activityUrl;
    bool m_isShowActivity = false;
    bool m_productsShown = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    int m_contentHeight = 0; // without the keyboard
    clawplay::TwoColourLabel *m_balanceLabel = nullptr;
    QPointer<RoundedPictureView> m_banner;
    ProductTileGrid *m_grid = nullptr;
    QWidget *m_pill = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_valueLabel = nullptr;
    QLabel *m_limitLabel = nullptr;
    QPushButton *m_aliButton = nullptr;
    QPushButton *m_wxButton = nullptr;
};
