#pragma once

#include "dolls/DollsReply.h"
#include "dolls/MyDollModel.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/list/LoadMoreControl.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;
class DollListArea;
class ReqSendCell;

namespace clawplay {
class ListEndLabel;
class PullToRefreshControl;
} // namespace clawplay

// The shipping request ("请求发货"): every doll stored on the account, none selected, the delivery address
// (or the way to add one), the postage paid in coins or points, and "确认发货". The back-end decides the
// postage and keeps the dolls' states; the screen lists, counts and sends. Whether coins or points fall
// short is worked out from the stored balances and postage whenever they change and when the screen
// comes back.
class ReqSendCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReqSendCtrl)
public:
    explicit ReqSendCtrl(QWidget *parent = nullptr);
    ~ReqSendCtrl() override;

    // The doll of the detail that opened the screen; kept, neither shown nor selected.
    MyDollModel *model() const { return m_model; }
    void setModel(MyDollModel *model) { m_model = model; }

    // Stores the postage and the balances of a "doll/postage/fee" reply's "data" as texts.
    static void storePostage(const QJsonObject &data);

    void getCurUserAddress();
    void getMydollReq(bool showLoading);
    void getPostFeeReq();
    void selectAllBtnAction();
    void toggleRow(int index);
    void selectPayTypeTap();
    void selectCoinsPay();
    void selectScorePay();
    void removeSelectPayView();
    void sendBtnAction();
    void openAddressForm(bool withAddress);

    static constexpr int kPostageRow = 47;
    static constexpr int kBottomBar = 50;
    static constexpr int kSheetHeight = 147;

    // For tests: what the player sees.
    const QList<MyDollModel *> &dataArr() const { return m_dataArr; }
    // The rows of the dolls within a screen of the visible part, in list order (no other doll has one).
    QList<ReqSendCell *> cells() const;
    qint64 curSelectCount() const { return m_curSelectCount; }
    bool isSelectCoinsPay() const { return m_isSelectCoinsPay; }
    bool coinsNotEnough() const { return m_coinsNotEnough; }
    bool scoreNotEnough() const { return m_scoreNotEnough; }
    QJsonObject curUserAddressInfo() const { return m_curUserAddressInfo; }
    QLabel *tipLabel() const { return m_tipLabel; }
    QWidget *addBar() const { return m_addBar; }
    QWidget *addressCard() const { return m_addressCard; }
    QLabel *addressLabel() const { return m_addressLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QPushButton *editButton() const { return m_editButton; }
    DollListArea *tabView() const { return m_tabView; }
    clawplay::ListEndLabel *footerLabel() const { return m_footerLabel; }
    QWidget *postageRow() const { return m_postageRow; }
    QLabel *priceLabel() const { return m_priceLabel; }
    QLabel *arrowView() const { return m_arrowView; }
    QPushButton *selectAllButton() const { return m_selectAllButton; }
    QLabel *countLabel() const { return m_countLabel; }
    QPushButton *sendButton() const { return m_sendButton; }
    QWidget *payMask() const { return m_payMask; }
    QWidget *paySheet() const { return m_paySheet; }
    QWidget *coinsRow() const { return m_coinsRow; }
    QWidget *scoresRow() const { return m_scoresRow; }
    QPushButton *coinsButton() const { return m_coinsButton; }
    QPushButton *scoresButton() const { return m_scoresButton; }
    QWidget *closeArea() const { return m_closeArea; }
    clawplay::PullToRefreshControl *refreshControl() const { return m_refresh; }
    clawplay::LoadMoreControl *loadMoreControl() const { return m_loadMore; }

signals:
    void addressReplied();
    void listReplied();
    void postFeeReplied();
    void sendReplied();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void initNavigationBar();
    void initNoAddViews();
    void initHasAddViews(const QJsonObject &address);
    void fillAddress(const QJsonObject &address);
    void updateFrames();
    void initTabView();
    void reloadData();
    void updateFooter();
    void reloadCurSelectedCount();
    void updateShortage();
    void showPrice();
    void creatPaySelectTypeView();
    void showPayView();
    void showPayChoice();
    void reqSendReq();
    void sendReq();
    void handleAddressReply(const QJsonObject &reply);
    void handleListReply(const QJsonObject &reply);

    QPointer<MyDollModel> m_model;
    QList<MyDollModel *> m_dataArr;
    qint64 m_currentPage = 1;
    qint64 m_totalPage = 1;
    qint64 m_listTotal = 0;
    qint64 m_curSelectCount = 0;
    QJsonObject m_curUserAddressInfo;
    bool m_coinsNotEnough = false;
    bool m_scoreNotEnough = false;
    bool m_isSelectCoinsPay = true;
    DollsReply::RequestTag m_listTag;
    DollsReply::RequestTag m_postFeeTag;

    QLabel *m_tipLabel = nullptr;
    QWidget *m_addBar = nullptr;
    QWidget *m_addressCard = nullptr;
    QLabel *m_topStripe = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QPushButton *m_editButton = nullptr;
    QLabel *m_bottomStripe = nullptr;
    DollListArea *m_tabView = nullptr;
    clawplay::ListEndLabel *m_footerLabel = nullptr;
    bool m_footerShown = false;
    QPointer<clawplay::LoadMoreControl> m_loadMore;
    clawplay::PullToRefreshControl *m_refresh = nullptr;
    QWidget *m_postageRow = nullptr;
    QLabel *m_priceLabel = nullptr;
    QLabel *m_arrowView = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_selectAllButton = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPointer<QWidget> m_payMask;
    QPointer<QWidget> m_paySheet;
    QWidget *m_coinsRow = nullptr;
    QWidget *m_scoresRow = nullptr;
    QPushButton *m_coinsButton = nullptr;
    QPushButton *m_scoresButton = nullptr;
    QWidget *m_closeArea = nullptr;
};
