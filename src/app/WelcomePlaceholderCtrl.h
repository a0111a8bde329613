#pragma once

#include "platform/ui/ViewController.h"

// The first screen until the sign-in screens are registered: the program's name on its colours.
class WelcomePlaceholderCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomePlaceholderCtrl)
public:
    explicit WelcomePlaceholderCtrl(QWidget *parent = nullptr);
    ~WelcomePlaceholderCtrl() override;

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent *event) override;
};
