#pragma once

#include "platform/ui/ViewController.h"

class QPushButton;

// The settings page. For now: its bar and the sign-out ("user/logout"), which clears the session and the
// stored sign-in, closes the room socket and shows the sign-in choice screen. The switches and the
// update entry come with the personal centre.
class PersonalSetCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonalSetCtrl)
public:
    explicit PersonalSetCtrl(QWidget *parent = nullptr);
    ~PersonalSetCtrl() override;

    void logoutReq();
    QPushButton *logoutButton() const { return m_logoutButton; }

protected:
    void viewDidLoad() override;

private:
    void presentSelectLogin();

    QPushButton *m_logoutButton = nullptr;
};
