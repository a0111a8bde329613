#pragma once

#include "platform/ui/ViewController.h"

class QLabel;

// The coin recharge screen, as far as the room, the booking notice and the application delegate need it
// today: its bar and back action (pop, or dismiss when presented), the stored balance, and the balance
// read again from the server on "UpdateFinanceNoty". The recharge choices and payments come with the
// wallet itself.
class MyCoinCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyCoinCtrl)
public:
    static inline const QString UpdateFinanceNoty = QStringLiteral("UpdateFinanceNoty");

    explicit MyCoinCtrl(QWidget *parent = nullptr);
    ~MyCoinCtrl() override;

    bool isVRJump() const { return m_isVRJump; }
    void setIsVRJump(bool isVRJump) { m_isVRJump = isVRJump; }

    void updateFinacy();
    void getCoinsReq();
    void backAction();
    QLabel *balanceLabel() const { return m_balanceLabel; }

protected:
    void viewDidLoad() override;

private:
    void showBalance();

    bool m_isVRJump = false;
    QLabel *m_balanceLabel = nullptr;
};
