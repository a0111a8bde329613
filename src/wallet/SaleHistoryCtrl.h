#pragma once

#include "platform/ui/ViewController.h"

class PagedList;
class QLabel;

namespace clawplay {
class TwoColourLabel;
}

// The bill lists: "PayHistory" lists the recharge orders (a tap opens an order's detail), "SaleHistory"
// the coin ledger under the stored coin balance. `typeStr` is set before the screen shows; without a
// mode the screen says there is nothing to show and asks for nothing.
class SaleHistoryCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleHistoryCtrl)
public:
    static inline const QString PayHistory = QStringLiteral("PayHistory");
    static inline const QString SaleHistory = QStringLiteral("SaleHistory");

    explicit SaleHistoryCtrl(QWidget *parent = nullptr);
    ~SaleHistoryCtrl() override;

    QString typeStr() const { return m_typeStr; }
    void setTypeStr(const QString &typeStr) { m_typeStr = typeStr; }

    void getSaleHistoryReq(bool showOverlay);
    void backButtonAction();

    PagedList *list() const { return m_list; }
    clawplay::TwoColourLabel *moneyLabel() const { return m_moneyLabel; }

protected:
    void viewDidLoad() override;

private:
    bool isPayHistory() const { return m_typeStr == PayHistory; }
    void creatHeaderView();
    QWidget *makeRow(const QJsonObject &item);

    QString m_typeStr;
    PagedList *m_list = nullptr;
    clawplay::TwoColourLabel *m_moneyLabel = nullptr;
};
