#pragma once

#include "platform/ui/ViewController.h"

// The recharge rules page ("充值帮助"): how coins are bought and what happens to a payment.
class PayRuleCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayRuleCtrl)
public:
    explicit PayRuleCtrl(QWidget *parent = nullptr);
    ~PayRuleCtrl() override;

    void backButtonAction();
    static const QString kRules;

protected:
    void viewDidLoad() override;
};
