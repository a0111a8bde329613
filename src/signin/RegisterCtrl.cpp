/*
 * Shows the registration form and carries a new account from typed input to sign-in. A button
 * press checks the input, encrypts the password and posts it to "user/register"; an "OK" reply
 * then hands the same name and password to LoginManager. The views are created in viewDidLoad, and
 * the field pointers are null before it, so the button action and the request must not run
 * earlier. The reply handlers hold only a guarded pointer to the form, which may be gone when the
 * answer arrives.
 */
#include "signin/RegisterCtrl.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "signin/CustomTextFiled.h"
#include "signin/LoginCtrl.h"
#include "signin/LoginManager.h"
#include "signin/SignInFormCheck.h"
#include "signin/SignInWidgets.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/LoadingView.h"
#include "widgets/ScreenRotationViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;
using namespace signinwidgets;

RegisterCtrl::RegisterCtrl(QWidget *parent) : ViewController(parent) {}

RegisterCtrl::~RegisterCtrl() = default;

void RegisterCtrl::viewDidLoad()
{
    setBackgroundColor(QColor(0xff, 0xff, 0xff));
    creatRegisterView();
    initNavigationBar();
}

void RegisterCtrl::initNavigationBar()
{
    // Inside any other kind of navigation controller, or none, the form gets neither the title nor
    // the back handler.
    auto *nav = qobject_cast<ScreenRotationViewController *>(navigationController());
    if (!nav)
        return;
    nav->initVCNavigationBar(localizedString(QStringLiteral("register")));
    // Registration's own block: it pops this form (the sign-in form's block closes the presented form).
    nav->setLeftBtnEventBlock([] {
        // The top controller is looked up at the time of the tap and the block captures nothing,
        // so it holds no pointer to this form that could dangle.
        ViewController *top = Window::topViewController();
        if (!top)
            return;
        if (qobject_cast<LoginCtrl *>(top))
            top->dismissViewControllerAnimated(true);
        else if (top->navigationController())
            top->navigationController()->popViewControllerAnimated(true);
    });
}

void RegisterCtrl::creatRegisterView()
{
    const int W = ScreenMetrics::current().width;
    const int barBottom = ScreenRotationViewController::kBarHeight;

    m_registerUserTextFiled =
        new CustomTextFiled(QRect(25, barBottom + 22, W - 50, 45), QStringLiteral("register_username.png"),
                            QStringLiteral("register_username.png"),
                            QStringLiteral("6-15位字符(至少一位为字母)"), false, false, this);
    m_registerUserTextFiled->getTextFiledView()->setInputMethodHints(
        Qt::ImhPreferLatin | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // QRect::bottom() is top + height - 1, hence the + 1 before each gap. A user field at
    // barBottom + 22 with height 45 has its bottom at barBottom + 66, so this field starts at
    // barBottom + 81, leaving 14 free pixels between them.
    m_registerPwdTextFiled = new CustomTextFiled(
        QRect(25, m_registerUserTextFiled->geometry().bottom() + 1 + 14, W - 50, 45),
        QStringLiteral("modify_input_new_password.png"), QStringLiteral("modify_input_new_password.png"),
        localizedString(QStringLiteral("input_register_password")), true, false, this);

    auto *rule = label(this, localizedString(QStringLiteral("click_commit_rule")), QColor(0x99, 0x99, 0x99),
                       boldSystemFont(12));
    rule->setWordWrap(true);
    rule->setGeometry((W - 300) / 2, m_registerPwdTextFiled->geometry().bottom() + 1 + 20, 300, 30);

    m_registerButton = plainButton(this, localizedString(QStringLiteral("register")),
                                   QColor(0xff, 0xff, 0xff), systemFont(17), QColor(0xff, 0x88, 0x62), 22);
    m_registerButton->setGeometry(25, rule->geometry().bottom() + 1 + 28, W - 50, 45);
    connect(m_registerButton, &QPushButton::clicked, this, &RegisterCtrl::registerButtonAction);
}

void RegisterCtrl::registerButtonAction()
{
    const QString userName = m_registerUserTextFiled->getTextFiledValue();
    const QString password = m_registerPwdTextFiled->getTextFiledValue();
    // A fault ends the action before anything is sent, and the keyboard is left as it is; it is
    // dismissed only once the input has passed.
    if (const auto fault = SignInFormCheck::checkRegister(userName, password)) {
        RavaveTools::showTipAlert(fault->title, fault->message);
        return;
    }
    Keyboard::instance()->dismiss();
    registerReq();
}

void RegisterCtrl::registerReq()
{
    // The fields are read again here and not checked, so a direct caller of this method skips
    // checkRegister.
    const QString userName = m_registerUserTextFiled->getTextFiledValue();
    const QString password = m_registerPwdTextFiled->getTextFiledValue();
    const QString encrypted = SignInFormCheck::encryptPassword(password);
    if (encrypted.isEmpty()) {
        // Without a usable key (a setting) there is nothing safe to send.
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  localizedString(QStringLiteral("password_encrypt_fail")));
        return;
    }
    // Shown only after the encryption test, because from here on just the two reply handlers take
    // the loading view down; an earlier return would leave it on screen.
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(),
                                                   localizedString(QStringLiteral("registering")));
    const QJsonObject params{{QStringLiteral("userName"), userName}, {QStringLiteral("password"), encrypted}};
    // QPointer turns null when the form is destroyed, which lets both handlers notice that it was
    // closed while the request was running.
    QPointer<RegisterCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("user/register"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard, userName, password](const QJsonValue &value) {
            // A reply that is not a JSON object becomes an empty one, so its status is empty and
            // it is treated as a refusal.
            const QJsonObject reply = value.toObject();
            // Removed before the guard is tested: the loading view lies on the key window, not on
            // this form, and would outlive a closed form.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (!guard)
                return;
            if (reply.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                          MyDataService::firstErrorMessage(reply));
                return;
            }
            // The new name becomes the stored input and the stored password is emptied, so no
            // earlier account's password is left beside it.
            DataUtil::setInputUserName(userName);
            DataUtil::setInputPassword(QString());
            guard->m_registerUserTextFiled->getTextFiledView()->clearFocus();
            guard->m_registerPwdTextFiled->getTextFiledView()->clearFocus();
            guard->m_registerUserTextFiled->refreshImgByText();
            guard->m_registerPwdTextFiled->refreshImgByText();
            // Built from the captured name and password, not the fields' present text, so edits
            // made during the request have no effect. The name was sent as userName for
            // registration but goes as loginName here.
            QJsonObject loginParams{{QStringLiteral("loginName"), userName},
                                    {QStringLiteral("password"), SignInFormCheck::encryptPassword(password)},
                                    {QStringLiteral("deviceToken"), DataUtil::pushToken()}};
            LoginManager::shareInstance()->loginReq(loginParams);
        },
        [guard](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (!guard)
                return;
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
        });
}
