#pragma once

#include "platform/ui/ViewController.h"

class SetCtrl;

// Profile editing as the personal page opens it: the bar ("edit_profile") over the embedded profile table.
class SetContainerCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetContainerCtrl)
public:
    explicit SetContainerCtrl(QWidget *parent = nullptr);
    ~SetContainerCtrl() override;

    SetCtrl *setCtrl() const { return m_setCtrl; }

protected:
    void viewDidLoad() override;

private:
    SetCtrl *m_setCtrl;
};
