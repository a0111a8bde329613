#pragma once

#include "platform/ui/ViewController.h"

class QLabel;

// The page of the player's own invitation code. For now: its bar with the back action and the code; the
// QR picture, the benefit rows and the share panel come with the personal centre.
class MyInvigationCodeCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyInvigationCodeCtrl)
public:
    explicit MyInvigationCodeCtrl(QWidget *parent = nullptr);
    ~MyInvigationCodeCtrl() override;

    QLabel *codeLabel() const { return m_codeLabel; }

protected:
    void viewDidLoad() override;

private:
    QLabel *m_codeLabel = nullptr;
};
