/*
 * Starts the application delegate in-process and checks which screen ends up on top of its window:
 * the built-in placeholder when no sign-in screen is registered, otherwise the registered one.
 * Both tests share process-wide state (animations, screen metrics, screen registry), so it has to
 * be put back between them and set up before the delegate launches.
 */
#include "Screenshots.h"
#include "app/AppDelegate.h"
#include "app/WelcomePlaceholderCtrl.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "widgets/ScreenRotationViewController.h"

#include <QTest>

using namespace clawplay;

namespace {
class FakeSignInScreen : public ViewController
{
};
} // namespace

class TestAppLaunch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Animations::setEnabled(false);
        ScreenMetrics::setCurrent(ScreenMetrics());
    }
    // Also runs when a test fails or registered nothing; a leftover registration would replace the
    // placeholder in a later test.
    void cleanup() { ScreenRegistry::instance().unregisterScreen("SelectLoginCtrl"); }

    void startsOnPlaceholderInsideHiddenBarStack()
    {
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunching());
        Window *window = delegate.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(Window::current(), window);
        QCOMPARE(window->size(), QSize(375, 667));
        auto *root = qobject_cast<ScreenRotationViewController *>(window->rootViewController());
        QVERIFY(root);
        QVERIFY(root->isNavigationBarHidden());
        auto *first = qobject_cast<WelcomePlaceholderCtrl *>(Window::topViewController());
        QVERIFY(first);
        QCOMPARE(first->appearance(), ViewController::Appearance::Appeared);
        QVERIFY(first->isVisible());
        QVERIFY(NamedImage::missingNames().isEmpty());
        QVERIFY(!saveScreenshot(window, QStringLiteral("Launch_Welcome")).isEmpty());
    }

    void startsOnRegisteredSignInChoice()
    {
        ScreenRegistry::instance().registerScreen<FakeSignInScreen>("SelectLoginCtrl");
        // An empty size with true yields the 768 x 1024 window checked below, instead of the 375 x
        // 667 that init() leaves.
        ScreenMetrics::setCurrent(ScreenMetrics::forSize({}, true));
        AppDelegate delegate;
        delegate.didFinishLaunching();
        // FakeSignInScreen has no Q_OBJECT, so qobject_cast cannot identify it and dynamic_cast is
        // used.
        QVERIFY(dynamic_cast<FakeSignInScreen *>(Window::topViewController()));
        QCOMPARE(delegate.window()->size(), QSize(768, 1024));
    }
};

QTEST_MAIN(TestAppLaunch)
#include "tst_app_launch.moc"
