// The sign-in screens as a player sees them: the choice screen with and without WeChat, the way to the
// phone form and registration and back, the maintenance alert, the launch page and the invitation gate.
// Every screen is saved as a picture.
#include "Screenshots.h"
#include "SignInTestSupport.h"

#include "platform/sdk/WeChatApi.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "signin/AdCtrlViewController.h"
#include "signin/CustomTextFiled.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/LoginCtrl.h"
#include "signin/RegisterCtrl.h"
#include "signin/SelectLoginCtrl.h"
#include "signin/SignInScreens.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace clawplay;
using namespace signintest;

// Qt Test runs initTestCase() once, then init(), one test slot and cleanup() in turn. The window
// is shared through m_window, so each slot starts with an empty one and puts its own screen in it
// with showRoot().
class SelectLoginScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutWeChatOnlyThePhoneForm();
    void withWeChatOnlyTheWeChatButton();
    void maintenanceFlagShowsAlertOnEveryTap();
    void launchPage();
    void invitationGate();
    void picturesAllResolve();

private:
    ScreenRotationViewController *showRoot(ViewController *screen);
    std::unique_ptr<Window> m_window;
};

// Wraps the screen in a navigation controller with its bar hidden and makes that the window's
// root. init() must have made m_window first.
ScreenRotationViewController *SelectLoginScreensTest::showRoot(ViewController *screen)
{
    auto *nav = new ScreenRotationViewController(screen);
    nav->setNavigationBarHidden(true);
    m_window->setRootViewController(nav);
    m_window->makeKeyAndVisible();
    return nav;
}

void SelectLoginScreensTest::initTestCase()
{
    // Screens can be made by name only once they are registered, and
    // withoutWeChatOnlyThePhoneForm() makes its first screen that way. A failure here keeps Qt
    // Test from running the test slots at all.
    registerSignInScreens();
    QVERIFY(ScreenRegistry::instance().contains(QStringLiteral("SelectLoginCtrl")));
}

void SelectLoginScreensTest::init()
{
    m_window = std::make_unique<Window>();
    // These settings are static and outlive a test, so each one is put back before a screen is
    // built. Otherwise the "1" that the maintenance test sets would reach the tests after it.
    DataUtil::setMaintaining(QStringLiteral("0"));
    DataUtil::setNetVersionInfo(QStringLiteral("1.0.0"));
    DataUtil::setConfigMsg(QStringLiteral(R"({"invitationInfo": {"available": "SKIP_ABLE"}})"));
    DataUtil::setInputUserName(QString());
    DataUtil::setInputPassword(QString());
}

void SelectLoginScreensTest::cleanup()
{
    closeAlerts();
    m_window.reset();
    // Drops the fake that a test may have installed, so that the next one does not start with it.
    WeChatApi::setInstance(nullptr);
}

void SelectLoginScreensTest::withoutWeChatOnlyThePhoneForm()
{
    auto *select =
        qobject_cast<SelectLoginCtrl *>(ScreenRegistry::instance().create(QStringLiteral("SelectLoginCtrl")));
    QVERIFY(select);
    showRoot(select);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Turned off before the first tap, so that the screen changes below do not wait for
    // animations.
    Animations::setEnabled(false);

    QVERIFY(select->normalButton());
    QVERIFY(select->normalButton()->isVisible());
    // The two buttons differ when unused: here the WeChat button exists but is hidden, while with
    // WeChat the phone button is not made at all and its pointer is null.
    QVERIFY(!select->wxButton()->isVisible());
    QCOMPARE(select->normalButton()->text(), QStringLiteral("账号登录>"));
    // The button stands just above the agreement line, both near the bottom of the screen.
    QCOMPARE(select->ruleLabel()->geometry().bottom() + 1, 667 - 20);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the edge. The label's
    // edge is at 667 - 20 = 647. If it were 20 high it would start at 627, and the button's
    // bottom() would have to be 621, as 621 + 1 + 5 = 627.
    QCOMPARE(select->normalButton()->geometry().bottom() + 1 + 5, select->ruleLabel()->y());
    saveScreenshot(m_window.get(), QStringLiteral("SelectLoginCtrl"));

    QTest::mouseClick(select->normalButton(), Qt::LeftButton);
    // The cast gives null until the form is on top, so the check is repeated while events are
    // processed.
    QTRY_VERIFY(qobject_cast<LoginCtrl *>(Window::topViewController()));
    auto *login = qobject_cast<LoginCtrl *>(Window::topViewController());
    // Taken from the form itself, since the controller that shows it need not be the one
    // showRoot() returned. Unlike that one, it must have a bar view.
    auto *loginNav = qobject_cast<ScreenRotationViewController *>(login->navigationController());
    QVERIFY(loginNav && loginNav->navBarView());
    QCOMPARE(login->userField()->y(), ScreenRotationViewController::kBarHeight + 22);
    QCOMPARE(login->loginButton()->text(), QStringLiteral("登录"));
    // The keys go to the line edit inside the custom field, not to the field around it.
    QTest::keyClicks(login->userField()->getTextFiledView(), QStringLiteral("player1"));
    saveScreenshot(m_window.get(), QStringLiteral("LoginCtrl"));

    QTest::mouseClick(login->registerButton(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<RegisterCtrl *>(Window::topViewController()));
    auto *reg = qobject_cast<RegisterCtrl *>(Window::topViewController());
    QCOMPARE(reg->userField()->getTextFiledView()->placeholderText(),
             QStringLiteral("6-15位字符(至少一位为字母)"));
    saveScreenshot(m_window.get(), QStringLiteral("RegisterCtrl"));

    // The back block of the screen on top pops registration; then the sign-in form's closes the form.
    loginNav->leftBtnEventBlock()();
    // Registration must be gone before the block is fetched again, because the block belongs to
    // the screen on top. The cast gives both sides of the comparison the same type.
    QTRY_COMPARE(Window::topViewController(), static_cast<ViewController *>(login));
    loginNav->leftBtnEventBlock()();
    QTRY_COMPARE(Window::topViewController(), static_cast<ViewController *>(select));
}

void SelectLoginScreensTest::withWeChatOnlyTheWeChatButton()
{
    auto fake = std::make_unique<WeChatFake>();
    // Installed before the screen is made, so that the screen finds WeChat there when it chooses
    // its button.
    WeChatApi::setInstance(std::move(fake));
    auto *select = new SelectLoginCtrl;
    showRoot(select);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(select->wxButton()->isVisible());
    QVERIFY(!select->normalButton());
    QCOMPARE(select->wxButton()->text(), QStringLiteral("微信登录"));
    saveScreenshot(m_window.get(), QStringLiteral("SelectLoginCtrl_WeChat"));
}

void SelectLoginScreensTest::maintenanceFlagShowsAlertOnEveryTap()
{
    WeChatApi::setInstance(std::make_unique<WeChatFake>());
    // The cast holds because the line above installed a WeChatFake. The reference is good until
    // cleanup() replaces the instance.
    auto &fake = static_cast<WeChatFake &>(WeChatApi::instance());
    DataUtil::setMaintaining(QStringLiteral("1"));
    auto *select = new SelectLoginCtrl;
    showRoot(select);
    for (int tap = 0; tap < 2; ++tap) {
        // The action is called directly, without a mouse click. Closing the alert after each round
        // means that the second round passes only if the second call raises an alert of its own.
        select->wxbtnAction();
        QVERIFY(findAlert(QStringLiteral("服务器维护中!")));
        closeAlerts();
    }
    // The alert comes instead of the sign-in: neither call got as far as asking WeChat for
    // authorization.
    QVERIFY(fake.authRequests().isEmpty());
}

void SelectLoginScreensTest::launchPage()
{
    auto *ad = new AdCtrlViewController;
    ad->showLaunchPage();
    showRoot(ad);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(ad->backgroundColor(), QColor(Qt::white));
    saveScreenshot(m_window.get(), QStringLiteral("AdCtrlViewController_LaunchPage"));
}

void SelectLoginScreensTest::invitationGate()
{
    auto *gate = new InvigationCodeCtrl;
    showRoot(gate);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The keyboard is open from the start.
    QTRY_VERIFY(gate->textField()->hasFocus());

    // A code of blanks counts as empty: nothing is sent.
    QTest::keyClicks(gate->textField(), QStringLiteral("   "));
    QTest::mouseClick(gate->okButton(), Qt::LeftButton);
    QVERIFY(findAlert(QStringLiteral("邀请码不能为空")));
    closeAlerts();
    // The three blanks are still in the field and would otherwise stand before the code in the
    // picture. The code is only typed, never sent.
    gate->textField()->clear();
    QTest::keyClicks(gate->textField(), QStringLiteral("810001"));
    saveScreenshot(m_window.get(), QStringLiteral("InvigationCodeCtrl"));
}

void SelectLoginScreensTest::picturesAllResolve()
{
    for (const char *name : {"LoginBg.png", "WxLoginBtn.png", "splash1.1.1.png", "LunchADLogo.png",
                             "SecondBg.png", "register_username.png", "modify_input_new_password.png",
                             "input_text_bg.png", "Hide_Pwd.png", "Show_Pwd.png"})
        QVERIFY2(NamedImage::exists(QLatin1String(name)), name);
    // Qt Test runs slots in the order of their declaration, so in a full run the screens above
    // have already been shown when the missing names are compared with an empty list.
    QCOMPARE(NamedImage::missingNames(), QStringList());
}

SIGNIN_TEST_MAIN(SelectLoginScreensTest)
#include "tst_selectlogin_screens.moc"
