#pragma once

#include "platform/ui/ViewController.h"

class PersonalSetCtrl;

// The settings page as the personal page opens it: the bar ("personal_settings") over the embedded
// settings table, with or without the update entry ("PersonalContainerCtrl" / "..._NoUpdate").
class PersonalContainerCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonalContainerCtrl)
public:
    explicit PersonalContainerCtrl(bool showsUpdateEntry = true, QWidget *parent = nullptr);
    ~PersonalContainerCtrl() override;

    PersonalSetCtrl *setCtrl() const { return m_setCtrl; }

protected:
    void viewDidLoad() override;

private:
    PersonalSetCtrl *m_setCtrl;
};
