/*
 * Builds the phone sign-in form in code and turns a tap on its button into a sign-in request.
 * Loading sets up the navigation bar, then lays out fields and buttons from top to bottom and
 * fills in the stored name and password; viewWillAppear reads both from DataUtil again. A sign-in
 * tap goes through the local check and the encryption before LoginManager takes over the request
 * and its reply. The fields exist only once viewDidLoad has run, and the methods that read or fill
 * them rely on that.
 */
#include "signin/LoginCtrl.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "signin/CustomTextFiled.h"
#include "signin/LoginManager.h"
#include "signin/RegisterCtrl.h"
#include "signin/SignInFormCheck.h"
#include "signin/SignInWidgets.h"
#include "widgets/ScreenRotationViewController.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

using namespace clawplay;
using namespace signinwidgets;

LoginCtrl::LoginCtrl(QWidget *parent) : ViewController(parent) {}

LoginCtrl::~LoginCtrl() = default;

void LoginCtrl::viewDidLoad()
{
    setBackgroundColor(QColor(0xff, 0xff, 0xff));
    initNavigationBar();
    creatLoginView();
}

void LoginCtrl::initNavigationBar()
{
    auto *nav = qobject_cast<ScreenRotationViewController *>(navigationController());
    // Under another kind of stack, or none, the cast gives null and the form simply goes without
    // this bar.
    if (!nav)
        return;
    nav->initVCNavigationBar(localizedString(QStringLiteral("login")));
    nav->setLeftBtnEventBlock([] {
        // Closes the presented form, whichever of its screens is on top.
        if (ViewController *top = Window::topViewController())
            top->dismissViewControllerAnimated(true);
    });
}

void LoginCtrl::creatLoginView()
{
    const int W = ScreenMetrics::current().width;
    const int barBottom = ScreenRotationViewController::kBarHeight;

    m_loginUserTextFiled =
        new CustomTextFiled(QRect(25, barBottom + 22, W - 50, 45), QStringLiteral("register_username.png"),
                            QStringLiteral("register_username.png"),
                            localizedString(QStringLiteral("input_username_or_mobile")), false, false, this);
    m_loginUserTextFiled->getTextFiledView()->setInputMethodHints(
        Qt::ImhPreferLatin | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // QRect::bottom() is the last row inside the rectangle, so the + 1 steps just below it before
    // the gap is added. A field at y 100, 45 high, has bottom() 144, and the next one starts at
    // 165.
    m_loginPwdTextFiled = new CustomTextFiled(
        QRect(25, m_loginUserTextFiled->geometry().bottom() + 1 + 20, W - 50, 45),
        QStringLiteral("modify_input_new_password.png"), QStringLiteral("modify_input_new_password.png"),
        localizedString(QStringLiteral("input_password")), true, false, this);

    m_loginButton = plainButton(this, localizedString(QStringLiteral("login")), QColor(0xff, 0xff, 0xff),
                                boldSystemFont(17), QColor(0xff, 0x88, 0x62), 22);
    m_loginButton->setGeometry(25, m_loginPwdTextFiled->geometry().bottom() + 1 + 28, W - 50, 45);
    connect(m_loginButton, &QPushButton::clicked, this, &LoginCtrl::loginButtonAction);

    m_registerButton = plainButton(this, localizedString(QStringLiteral("quick_regist")),
                                   QColor(0x6e, 0x6e, 0x6e), boldSystemFont(12));
    m_registerButton->setGeometry(15, m_loginButton->geometry().bottom() + 1 + 24, 100, 14);
    // setStyleSheet replaces the whole sheet, so the existing text goes in front to keep the
    // button's look.
    m_registerButton->setStyleSheet(m_registerButton->styleSheet() +
                                    QStringLiteral("QPushButton { text-align: left; }"));
    connect(m_registerButton, &QPushButton::clicked, this, &LoginCtrl::regButtonAction);

    // Comes last because it writes into both fields.
    fillStoredValues();
}

void LoginCtrl::fillStoredValues()
{
    const QString userName = DataUtil::inputUserName();
    if (!RavaveTools::isBlankString(userName)) {
        m_loginUserTextFiled->getTextFiledView()->setText(userName);
        m_loginUserTextFiled->refreshImgByText();
    }
    const QString password = DataUtil::inputPassword();
    if (!RavaveTools::isBlankString(password)) {
        m_loginPwdTextFiled->getTextFiledView()->setText(password);
        m_loginPwdTextFiled->refreshImgByText();
    }
}

void LoginCtrl::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Unlike fillStoredValues, this also writes blank values, so text typed but not stored is
    // replaced whenever the form appears again.
    m_loginUserTextFiled->getTextFiledView()->setText(DataUtil::inputUserName());
    m_loginPwdTextFiled->getTextFiledView()->setText(DataUtil::inputPassword());
}

void LoginCtrl::hideKeyBoard()
{
    Keyboard::instance()->dismiss();
}

void LoginCtrl::loginButtonAction()
{
    const QString userName = m_loginUserTextFiled->getTextFiledValue();
    const QString password = m_loginPwdTextFiled->getTextFiledValue();
    // A fault ends the attempt before the keyboard is dismissed, and the typed text stays for
    // correction.
    if (const auto fault = SignInFormCheck::checkLogin(userName, password)) {
        RavaveTools::showTipAlert(fault->title, fault->message);
        return;
    }
    hideKeyBoard();
    const QString encrypted = SignInFormCheck::encryptPassword(password);
    if (encrypted.isEmpty()) {
        // Without a usable key (a setting) there is nothing safe to send.
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  localizedString(QStringLiteral("password_encrypt_fail")));
        return;
    }
    // After a successful sign-in LoginManager stores the sign-in fields from here for the next
    // automatic one, so the password must already be encrypted at this point.
    QJsonObject params{{QStringLiteral("loginName"), userName},
                       {QStringLiteral("password"), encrypted},
                       {QStringLiteral("deviceToken"), DataUtil::pushToken()}};
    // This overload marks the attempt as the player's own: a refusal shows the reason and can
    // close the presented form, while a failed request leaves it open.
    LoginManager::shareInstance()->loginReq(params);
}

void LoginCtrl::regButtonAction()
{
    hideKeyBoard();
    // The new screen is created only when there is a stack to take it.
    if (navigationController())
        navigationController()->pushViewController(new RegisterCtrl, true);
}
