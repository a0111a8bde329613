#pragma once

#include "platform/ui/ViewController.h"

class CustomTextFiled;
class QPushButton;

// The registration form: a new account's user name and password; a successful registration signs in.
class RegisterCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterCtrl)
public:
    explicit RegisterCtrl(QWidget *parent = nullptr);
    ~RegisterCtrl() override;

    void registerButtonAction();
    void registerReq();

    // Views, for tests.
    CustomTextFiled *userField() const { return m_registerUserTextFiled; }
    CustomTextFiled *passwordField() const { return m_registerPwdTextFiled; }
    QPushButton *registerButton() const { return m_registerButton; }

protected:
    void viewDidLoad() override;

private:
    void initNavigationBar();
    void creatRegisterView();

    CustomTextFiled *m_registerUserTextFiled = nullptr;
    CustomTextFiled *m_registerPwdTextFiled = nullptr;
    QPushButton *m_registerButton = nullptr;
};
