/*
 * Declares a form whose actions can be called directly as well as by its buttons, while its setup
 * stays with the view life cycle. LoginManager recognises this screen by the class name
 * "LoginCtrl", as text, so a rename must be made there too.
 */
#pragma once

#include "platform/ui/ViewController.h"

class CustomTextFiled;
class QPushButton;

// The phone sign-in form: user name or mobile number and password.
class LoginCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginCtrl)
public:
    explicit LoginCtrl(QWidget *parent = nullptr);
    ~LoginCtrl() override;

    void loginButtonAction();
    void regButtonAction();
    void hideKeyBoard();

    // Views, for tests.
    CustomTextFiled *userField() const { return m_loginUserTextFiled; }
    CustomTextFiled *passwordField() const { return m_loginPwdTextFiled; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *registerButton() const { return m_registerButton; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void initNavigationBar();
    void creatLoginView();
    void fillStoredValues();

    // These four stay null until viewDidLoad has run, and so do the accessors above.
    CustomTextFiled *m_loginUserTextFiled = nullptr;
    CustomTextFiled *m_loginPwdTextFiled = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_registerButton = nullptr;
};
