#pragma once

#include "platform/ui/ViewController.h"

class NewAddCtrl;

// The pushed delivery address screen: the bar ("新增地址", or "编辑地址" when an address is stored) over
// the embedded form.
class NewAddContainerCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewAddContainerCtrl)
public:
    explicit NewAddContainerCtrl(QWidget *parent = nullptr);
    ~NewAddContainerCtrl() override;

    NewAddCtrl *form() const { return m_form; }

protected:
    void viewDidLoad() override;

private:
    NewAddCtrl *m_form = nullptr;
};
