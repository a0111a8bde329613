// The tool box's screen helpers: the tip alert, the top screen and the return to the sign-in choice.
#include "Alerts.h"
#include "ServicesTestHome.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/RavaveTools.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace clawplay;

// Runs the tip alert, the top-screen lookup and the return to the sign-in choice against a real
// window. Before each test a new Window gets a NavigationController with one plain ViewController
// at its root; afterwards the window and the registry entry are dropped. ChoiceScreen is what the
// tests register as "SelectLoginCtrl". Its flag starts as true, so the false handed to
// goToSelectLoginCtrl can be seen to arrive.
class ChoiceScreen final : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(bool isShowTip READ isShowTip WRITE setIsShowTip)
public:
    bool isShowTip() const { return m_isShowTip; }
    void setIsShowTip(bool value) { m_isShowTip = value; }

private:
    bool m_isShowTip = true;
};

class TestServicesScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareServicesTestHome(); }
    void init()
    {
        m_window = std::make_unique<Window>();
        m_root = new ViewController;
        m_nav = new NavigationController(m_root);
        // The helpers for the tip and the top screen are called without a window, so this one must
        // have its root and be made key before a test body runs.
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
    }
    void cleanup()
    {
        // The registry is shared by all tests in the process. A leftover entry would break the
        // check that the sign-in call returns null while nothing is registered.
        ScreenRegistry::instance().unregisterScreen(QStringLiteral("SelectLoginCtrl"));
        m_window.reset();
    }

    void tipAlertHasOneButton()
    {
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  QStringLiteral("<b>plain</b> text"));
        // QPointer turns null when the alert is destroyed, which the last line of this test waits
        // for.
        QPointer<AlertController> alert = m_window->findChild<AlertController *>(QStringLiteral("tipAlert"));
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->parentWidget(), m_window.get()); // drawn in the phone window, not a window of its own
        QCOMPARE(alert->title(), localizedString(QStringLiteral("tip")));
        QCOMPARE(alert->message(), QStringLiteral("<b>plain</b> text"));
        const auto *message = alert->findChild<QLabel *>(QStringLiteral("alertMessage"));
        QVERIFY(message);
        // With plain text the label shows the <b> tags as characters; automatic detection could
        // have read them as markup.
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(alert->actionTitles(), QStringList{localizedString(QStringLiteral("ok"))});
        QVERIFY(tapAlertAction(alert, localizedString(QStringLiteral("ok"))));
        QTRY_VERIFY(!alert);
    }

    void topScreenFollowsPresentedStacks()
    {
        QCOMPARE(RavaveTools::theTopviewControler(), m_root);
        auto *second = new ViewController;
        m_nav->pushViewController(second, false);
        QCOMPARE(RavaveTools::theTopviewControler(), second);
        auto *presentedTop = new ViewController;
        auto *presentedRoot = new ViewController;
        auto *presented = new NavigationController(presentedRoot);
        m_nav->presentViewController(presented, false);
        // The push comes after the presentation, so the lookup has to follow the stacks as they
        // are at the time of the call: from m_nav to the presented stack, then to its top, passing
        // over presentedRoot.
        presented->pushViewController(presentedTop, false);
        QCOMPARE(RavaveTools::theTopviewControler(), presentedTop);
    }

    void backToTheSignInChoice()
    {
        QVERIFY(!RavaveTools::goToSelectLoginCtrl(m_root, QStringLiteral("x"), false)); // nothing registered
        ScreenRegistry::instance().registerScreen<ChoiceScreen>(QStringLiteral("SelectLoginCtrl"));
        ViewController *presented =
            RavaveTools::goToSelectLoginCtrl(m_root, QStringLiteral("session ended"), false);
        QVERIFY(presented);
        // The call returns the navigation stack it presented, not the choice screen, which is that
        // stack's only entry.
        auto *stack = qobject_cast<NavigationController *>(presented);
        QVERIFY(stack);
        QVERIFY(stack->isNavigationBarHidden());
        auto *choice = qobject_cast<ChoiceScreen *>(stack->topViewController());
        QVERIFY(choice);
        QCOMPARE(choice->isShowTip(), false);
        QCOMPARE(stack->viewControllers().size(), 1);
        QCOMPARE(m_nav->presentedViewController(), presented);
        QCOMPARE(RavaveTools::theTopviewControler(), choice);
        QCOMPARE(m_nav->topViewController(), m_root); // the screen beneath stays
    }

private:
    std::unique_ptr<Window> m_window;
    // Both raw pointers are handed over in init and never deleted here. They are valid only until
    // cleanup drops the window, and init assigns new ones for the next test.
    ViewController *m_root = nullptr;
    NavigationController *m_nav = nullptr;
};

// The alert and its label are widgets, so this needs the full application object that QTEST_MAIN
// creates.
QTEST_MAIN(TestServicesScreens)
#include "tst_services_screens.moc"
