#pragma once

#include "wallet/SaleHisModel.h"
#include <QPointer>
#include <QWidget>

class SaleHisModel;
class QLabel;

// One line of the coin ledger, 64 high: what changed the balance and when, and the signed change at the
// right (green below zero, orange otherwise), shown as delivered.
class SaleHistoryCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleHistoryCell)
public:
    SaleHistoryCell(QWidget *parent, bool isGift);
    ~SaleHistoryCell() override;

    // Takes the line (re-parents it) and lays the row out again.
    void setModel(SaleHisModel *model);
    SaleHisModel *model() const { return m_model; }
    QLabel *coinLabel() const { return m_coinLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutViews();

    QPointer<SaleHisModel> m_model;
    QLabel *m_descriptionLabel;
    QLabel *m_timeLabel;
    QLabel *m_coinLabel;
};
