#pragma once

#include "platform/ui/ViewController.h"

class QLineEdit;
class QPushButton;

// The nickname form: one field starting with the stored nickname, checked (at most 10 characters, only
// ASCII letters, digits and CJK ideographs) and sent ("user/updateNickName"); on "OK" the nickname is kept
// and the form closes.
class SetNickCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetNickCtrl)
public:
    explicit SetNickCtrl(QWidget *parent = nullptr);
    ~SetNickCtrl() override;

    void okBtnAction();
    void changeNickNameReq();

    QLineEdit *textFiled() const { return m_textFiled; }
    QPushButton *submitButton() const { return m_submitButton; }

    static constexpr int kMaxLength = 10;

protected:
    void viewDidLoad() override;

private:
    QLineEdit *m_textFiled = nullptr;
    QPushButton *m_submitButton = nullptr;
};
