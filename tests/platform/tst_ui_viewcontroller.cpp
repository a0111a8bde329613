/*
 * Checks view controllers, navigation stacks and modal presentation by comparing the exact order
 * of lifecycle callbacks with an expected list. Test controllers append their name and callback to
 * one global log, and a typical test builds a shown window with showStack(), runs one transition,
 * then compares the log and asks which screen is on top. Animations are switched off before each
 * test, so a transition completes inside the call that starts it, except where a test turns them
 * on. Screens that leave may be deleted later, so tests watch them through QPointer and wait for
 * the pointer to become null.
 */
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <QPointer>
#include <QTest>

using namespace clawplay;

namespace {

// Shared by all logging controllers, so entries from different screens stand in the order in which
// their callbacks ran. Tests clear it before the step they check, otherwise earlier callbacks
// would show up in the comparison.
QStringList g_log;

// Records every lifecycle callback as "<name>.<callback>", and what the window's top screen was when its
// view loaded.
class Screen : public ViewController
{
public:
    // The object name becomes the prefix of each log entry, so the expected lists depend on it.
    explicit Screen(const QString &name) { setObjectName(name); }
    ViewController *topAtLoad = nullptr;
    bool visibleAtLoad = false;
    QWidget *content = nullptr;
    // A counter rather than a flag, so that a second load of the same view would be noticed.
    int loads = 0;

protected:
    // Takes its snapshots before creating the content widget, so they describe the moment of
    // loading itself.
    void viewDidLoad() override
    {
        ++loads;
        topAtLoad = Window::topViewController();
        visibleAtLoad = isVisible();
        // No show() call on purpose of the checks: Qt shows a child together with its parent if it
        // was created first, but leaves a child added to an already visible parent hidden until
        // something shows it.
        content = new QWidget(this);
        g_log << objectName() + ".viewDidLoad";
    }
    // The animated argument is dropped, so animated and unanimated transitions give the same
    // entries.
    void viewWillAppear(bool) override { g_log << objectName() + ".viewWillAppear"; }
    void viewDidAppear(bool) override { g_log << objectName() + ".viewDidAppear"; }
    void viewWillDisappear(bool) override { g_log << objectName() + ".viewWillDisappear"; }
    void viewDidDisappear(bool) override { g_log << objectName() + ".viewDidDisappear"; }
};

// A navigation stack that logs its own appearance too, for checking how a container's callbacks
// interleave with those of its top screen. It does not log loading, and a plain
// NavigationController logs nothing, which is why the other lists name screens alone.
class NamedNav : public NavigationController
{
public:
    NamedNav(const QString &name, ViewController *root) : NavigationController(root) { setObjectName(name); }

protected:
    void viewWillAppear(bool) override { g_log << objectName() + ".viewWillAppear"; }
    void viewDidAppear(bool) override { g_log << objectName() + ".viewDidAppear"; }
    void viewWillDisappear(bool) override { g_log << objectName() + ".viewWillDisappear"; }
    void viewDidDisappear(bool) override { g_log << objectName() + ".viewDidDisappear"; }
};

} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it. Helpers
// such as showStack() stay outside the slots section so that they are not run as tests.
class TestViewController : public QObject
{
    Q_OBJECT

private:
    // Owns everything shown in it. The two raw pointers below point into its tree, so they are
    // valid only after showStack() in the same test, and dangle once the window is reset or their
    // stack is replaced.
    std::unique_ptr<Window> m_window;
    NavigationController *m_nav = nullptr;
    Screen *m_root = nullptr;

    // A shown window whose root is a navigation stack holding screen "A"; the log starts empty.
    void showStack()
    {
        m_window = std::make_unique<Window>();
        m_root = new Screen(QStringLiteral("A"));
        m_nav = new NavigationController(m_root);
        m_window->setRootViewController(m_nav);
        m_window->show();
        // Showing the window has just logged A's load and appearance; dropping those entries lets
        // a test list only what its own step causes.
        g_log.clear();
    }

private slots:
    // Runs before each test, so it also undoes the setting left by the test that turns animations
    // on.
    void init() { Animations::setEnabled(false); }
    void cleanup()
    {
        // The window goes before the log is cleared, so entries made while it is torn down do not
        // reach the next test.
        m_window.reset();
        g_log.clear();
    }

    // Both view() and loadViewIfNeeded() may trigger the load, but three calls in a row leave the
    // counter at 1. Loading alone does not count as appearing, so the state stays Disappeared.
    void viewLoadsLazilyAndOnce()
    {
        Screen screen(QStringLiteral("S"));
        QVERIFY(!screen.isViewLoaded());
        QCOMPARE(screen.loads, 0);
        // A controller is a widget and serves as its own view.
        QCOMPARE(screen.view(), &screen);
        screen.view();
        screen.loadViewIfNeeded();
        QCOMPARE(screen.loads, 1);
        QCOMPARE(screen.appearance(), ViewController::Appearance::Disappeared);
    }

    // Builds the window by hand instead of using showStack(), because the callbacks under test are
    // the ones that showStack() clears.
    void rootAppearsWhenWindowShows()
    {
        m_window = std::make_unique<Window>();
        auto *a = new Screen(QStringLiteral("A"));
        m_window->setRootViewController(new NavigationController(a));
        // Setting a root on a hidden window loads nothing; the load waits for show().
        QVERIFY(g_log.isEmpty());
        m_window->show();
        QCOMPARE(g_log, QStringList({"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));
        QCOMPARE(a->appearance(), ViewController::Appearance::Appeared);
        // Built before it showed, so what viewDidLoad made is on screen with it.
        QVERIFY(!a->visibleAtLoad);
        QVERIFY(a->content->isVisible());
    }

    // The opposite case to the root screen: here the parent is visible before the content exists,
    // so the content appears only if loading also shows the new children.
    void viewBuiltWhileVisibleIsShown()
    {
        showStack();
        auto *late = new Screen(QStringLiteral("late"));
        // Bypasses the navigation stack. Qt hides a widget when its parent changes, so the
        // explicit show() has to come after this.
        late->setParent(m_window->screenLayer());
        late->show();
        late->loadViewIfNeeded();
        QVERIFY(late->visibleAtLoad);
        QVERIFY(late->content->isVisible());
    }

    // Both will-callbacks come before both did-callbacks, and in each pair the leaving screen goes
    // first. A load, when needed, precedes them all.
    void pushAndPopCallbackOrder()
    {
        showStack();
        auto *b = new Screen(QStringLiteral("B"));
        m_nav->pushViewController(b, true);
        QCOMPARE(g_log, QStringList({"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                     "A.viewDidDisappear", "B.viewDidAppear"}));
        // The pushed screen is already the top when its view loads.
        QCOMPARE(b->topAtLoad, b);
        QCOMPARE(b->navigationController(), m_nav);
        QVERIFY(b->isVisible());
        QVERIFY(!m_root->isVisible());
        // The covered screen is hidden but remains a child of the stack, which keeps it alive for
        // the way back.
        QVERIFY(m_root->parentWidget() == m_nav);

        g_log.clear();
        // The returned screen still exists when the call returns but is deleted later, so a raw
        // pointer would dangle; QPointer turns null instead.
        QPointer<ViewController> popped = m_nav->popViewControllerAnimated(true);
        QCOMPARE(popped.data(), b);
        QCOMPARE(g_log, QStringList({"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear",
                                     "A.viewDidAppear"}));
        QCOMPARE(m_nav->viewControllers(), QList<ViewController *>{m_root});
        QVERIFY(m_root->isVisible());
        // Off the stack, the screen is deleted once it has left.
        QTRY_VERIFY(popped.isNull());
        // Returning to A reused its view instead of building it again.
        QCOMPARE(m_root->loads, 1);
    }

    // The root can't be popped: a single pop returns null, a pop to the root returns an empty
    // list, and no callback runs.
    void popOnRootDoesNothing()
    {
        showStack();
        QCOMPARE(m_nav->popViewControllerAnimated(true), nullptr);
        QVERIFY(m_nav->popToRootViewControllerAnimated(false).isEmpty());
        QVERIFY(g_log.isEmpty());
        QCOMPARE(m_nav->topViewController(), m_root);
    }

    // Pushing a screen that is already in the stack, or null, leaves the stack at one entry and
    // logs nothing.
    void refusesScreenAlreadyShown()
    {
        showStack();
        m_nav->pushViewController(m_root, false);
        m_nav->pushViewController(nullptr, false);
        QCOMPARE(m_nav->viewControllers().size(), 1);
        QVERIFY(g_log.isEmpty());
    }

    void popToSkipsHiddenScreens()
    {
        showStack();
        auto *b = new Screen(QStringLiteral("B"));
        auto *c = new Screen(QStringLiteral("C"));
        auto *d = new Screen(QStringLiteral("D"));
        m_nav->pushViewController(b, false);
        m_nav->pushViewController(c, false);
        m_nav->pushViewController(d, false);
        g_log.clear();
        // From the stack A, B, C, D this removes everything above B and returns it in stack order,
        // lowest first: C, then D.
        const QList<ViewController *> removed = m_nav->popToViewController(b, false);
        QCOMPARE(removed, (QList<ViewController *>{c, d}));
        // Only the screen on top leaves the screen; C was off screen already.
        QCOMPARE(g_log, QStringList({"D.viewWillDisappear", "B.viewWillAppear", "D.viewDidDisappear",
                                     "B.viewDidAppear"}));
        QCOMPARE(m_nav->topViewController(), b);

        g_log.clear();
        QCOMPARE(m_nav->popToRootViewControllerAnimated(false), QList<ViewController *>{b});
        QCOMPARE(m_nav->topViewController(), m_root);
        // Was never pushed, so it is no valid target: the pop returns an empty list. As a local
        // object it also must not end up owned by the stack.
        Screen stranger(QStringLiteral("stranger"));
        QVERIFY(m_nav->popToViewController(&stranger, false).isEmpty());
    }

    void setViewControllersReplacesStack()
    {
        showStack();
        auto *b = new Screen(QStringLiteral("B"));
        auto *c = new Screen(QStringLiteral("C"));
        // Taken before the stack is replaced, because m_root dangles once the old root is deleted.
        QPointer<ViewController> oldRoot(m_root);
        m_nav->setViewControllers({b, c});
        QCOMPARE(m_nav->viewControllers(), (QList<ViewController *>{b, c}));
        // Only the new top loads and appears; B waits until it is shown.
        QCOMPARE(g_log, QStringList({"C.viewDidLoad", "A.viewWillDisappear", "C.viewWillAppear",
                                     "A.viewDidDisappear", "C.viewDidAppear"}));
        QVERIFY(!b->isViewLoaded());
        QTRY_VERIFY(oldRoot.isNull());

        // B now comes to the top for the first time, so its delayed load opens the list.
        g_log.clear();
        m_nav->popViewControllerAnimated(false);
        QCOMPARE(g_log, QStringList({"B.viewDidLoad", "C.viewWillDisappear", "B.viewWillAppear",
                                     "C.viewDidDisappear", "B.viewDidAppear"}));
    }

    // Covers a whole round trip with a stack as the presented controller, including who reports
    // whom as presenter.
    void presentAndDismissCallbackOrder()
    {
        showStack();
        auto *c = new Screen(QStringLiteral("C"));
        auto *presented = new NamedNav(QStringLiteral("N2"), c);
        bool presentedDone = false;
        m_root->presentViewController(presented, true, [&]() { presentedDone = true; });
        // With animations off the completion callback has already run when presentViewController()
        // returns.
        QVERIFY(presentedDone);
        // The container's callback comes before its child's in each phase, and C loads only after
        // N2 starts to appear. Unlike a push, the covered screen's viewDidDisappear comes last,
        // after the new screen has appeared.
        QCOMPARE(g_log,
                 QStringList({"A.viewWillDisappear", "N2.viewWillAppear", "C.viewDidLoad", "C.viewWillAppear",
                              "N2.viewDidAppear", "C.viewDidAppear", "A.viewDidDisappear"}));
        // The screen's container presents; the screen under it stays alive but hidden.
        QCOMPARE(c->topAtLoad, c);
        QCOMPARE(m_nav->presentedViewController(), presented);
        // The call was made on A and carried out by its stack, and either of them reports the same
        // presented controller.
        QCOMPARE(m_root->presentedViewController(), presented);
        QCOMPARE(c->presentingViewController(), m_nav);
        QCOMPARE(Window::topViewController(), c);
        QVERIFY(!m_nav->isVisible());
        QVERIFY(c->isVisible());

        g_log.clear();
        QPointer<NavigationController> guard(presented);
        bool dismissed = false;
        // Dismissing from a screen inside the presented stack dismisses the stack.
        c->dismissViewControllerAnimated(true, [&]() { dismissed = true; });
        QVERIFY(dismissed);
        // Again the container goes before its child, and the returning screen completes its
        // appearance before the leaving ones finish disappearing.
        QCOMPARE(g_log, QStringList({"N2.viewWillDisappear", "C.viewWillDisappear", "A.viewWillAppear",
                                     "A.viewDidAppear", "N2.viewDidDisappear", "C.viewDidDisappear"}));
        QCOMPARE(m_nav->presentedViewController(), nullptr);
        QVERIFY(m_nav->isVisible());
        QCOMPARE(Window::topViewController(), m_root);
        QTRY_VERIFY(guard.isNull());
    }

    // Refuses a second presentation from the same presenter, but allows a chain in which the
    // presented screen presents another.
    void onePresentationAtATime()
    {
        showStack();
        auto *b = new Screen(QStringLiteral("B"));
        m_root->presentViewController(b, false);
        auto *second = new Screen(QStringLiteral("second"));
        bool called = false;
        // Must be registered before the call that warns. Qt Test also fails the test if the
        // announced message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already presents"));
        m_root->presentViewController(second, false, [&]() { called = true; });
        // A refused presentation does not run its completion callback.
        QVERIFY(!called);
        QCOMPARE(m_root->presentedViewController(), b);
        QPointer<ViewController> refused(second); // owned by nobody: it goes, as the phone releases it
        QTRY_VERIFY(refused.isNull());

        // Presented over a presented one, then the root dismisses both at once.
        auto *c = new Screen(QStringLiteral("C"));
        b->presentViewController(c, false);
        QCOMPARE(Window::topViewController(), c);
        QCOMPARE(c->presentingViewController(), b);
        g_log.clear();
        QPointer<ViewController> bGuard(b), cGuard(c);
        m_nav->dismissViewControllerAnimated(false);
        // The chain was the stack, then B, then C. B logs nothing because C had already covered
        // it; only the visible end of the chain leaves and A returns.
        QCOMPARE(g_log, QStringList({"C.viewWillDisappear", "A.viewWillAppear", "A.viewDidAppear",
                                     "C.viewDidDisappear"}));
        QCOMPARE(Window::topViewController(), m_root);
        QTRY_VERIFY(bGuard.isNull() && cGuard.isNull());
    }

    // Deletes the presented screen directly, without a dismissal, and expects the presenter to be
    // visible and on top again.
    void deletingPresentedBringsPresenterBack()
    {
        showStack();
        auto *p = new Screen(QStringLiteral("P"));
        m_root->presentViewController(p, false);
        QVERIFY(!m_nav->isVisible());
        g_log.clear();
        delete p;
        // P adds no entries: once a base class destructor is running, virtual calls no longer
        // reach the overrides in Screen.
        QCOMPARE(g_log, QStringList({"A.viewWillAppear", "A.viewDidAppear"}));
        QVERIFY(m_nav->isVisible());
        QCOMPARE(m_nav->presentedViewController(), nullptr);
        QCOMPARE(Window::topViewController(), m_root);
    }

    // With nothing to dismiss, neither the completion callback nor any lifecycle callback runs.
    void dismissWithNothingPresentedDoesNothing()
    {
        showStack();
        bool called = false;
        m_root->dismissViewControllerAnimated(false, [&]() { called = true; });
        QVERIFY(!called);
        QVERIFY(g_log.isEmpty());
    }

    void pushInsidePresentedStack()
    {
        showStack();
        auto *c = new Screen(QStringLiteral("C"));
        auto *presented = new NavigationController(c);
        m_root->presentViewController(presented, false);
        auto *d = new Screen(QStringLiteral("D"));
        // C's navigation controller is the presented stack, not m_nav, so D lands above C inside
        // the presentation.
        c->navigationController()->pushViewController(d, false);
        QCOMPARE(d->topAtLoad, d);
        QCOMPARE(Window::topViewController(), d);
        // D was pushed, not presented, yet it reports the presenter of the stack it belongs to.
        QCOMPARE(d->presentingViewController(), m_nav);
    }

    // Runs the transitions with real animations, where completion is no longer immediate and has
    // to be waited for.
    void animatedTransitionsFinishAndQueue()
    {
        Animations::setEnabled(true);
        showStack();
        auto *b = new Screen(QStringLiteral("B"));
        m_nav->pushViewController(b, true);
        // The will-callbacks come at once, the did-callbacks when the slide ends.
        QCOMPARE(g_log, QStringList({"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear"}));
        // A second push during the slide ends the first one first.
        auto *c = new Screen(QStringLiteral("C"));
        m_nav->pushViewController(c, true);
        // Skips the three entries checked above and compares the next three. The first push is
        // settled in full before C even loads.
        QCOMPARE(g_log.mid(3, 3), QStringList({"A.viewDidDisappear", "B.viewDidAppear", "C.viewDidLoad"}));
        QTRY_COMPARE(c->appearance(), ViewController::Appearance::Appeared);
        // The slide moves the screen, so it must end exactly at the origin.
        QCOMPARE(c->pos(), QPoint(0, 0));
        QVERIFY(!b->isVisible());

        bool done = false;
        auto *p = new Screen(QStringLiteral("P"));
        m_nav->presentViewController(p, true, [&]() { done = true; });
        // Still false right after the call, since the completion callback waits for the animation.
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QCOMPARE(p->pos(), QPoint(0, 0));
        done = false;
        p->dismissViewControllerAnimated(true, [&]() { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(c->appearance(), ViewController::Appearance::Appeared);
    }

    // Replacing the window's root takes down the old stack together with whatever it presents.
    void replacingRootDeletesOldStack()
    {
        showStack();
        auto *p = new Screen(QStringLiteral("P"));
        m_root->presentViewController(p, false);
        g_log.clear();
        QPointer<ViewController> oldNav(m_nav), presented(p);
        auto *z = new Screen(QStringLiteral("Z"));
        m_window->setRootViewController(new NavigationController(z));
        // A is missing because P had already covered it. P finishes disappearing before Z loads.
        QCOMPARE(g_log, QStringList({"P.viewWillDisappear", "P.viewDidDisappear", "Z.viewDidLoad",
                                     "Z.viewWillAppear", "Z.viewDidAppear"}));
        QCOMPARE(Window::topViewController(), z);
        QTRY_VERIFY(oldNav.isNull() && presented.isNull());
    }

    void deletingPresenterDeletesPresented()
    {
        showStack();
        QPointer<ViewController> p(new Screen(QStringLiteral("P")));
        m_root->presentViewController(p, false);
        m_window.reset();
        // Checked at once, without waiting: destroying the window must delete the presented screen
        // in the same call.
        QVERIFY(p.isNull());
    }

    // Uses controllers that have no window, so the default values and the 375 by 667 size must
    // hold without one.
    void flagsAndTitle()
    {
        NavigationController nav(new Screen(QStringLiteral("A")));
        QVERIFY(!nav.isNavigationBarHidden());
        nav.setNavigationBarHidden(true);
        QVERIFY(nav.isNavigationBarHidden());
        ViewController vc;
        vc.setHidesBottomBarWhenPushed(true);
        QVERIFY(vc.hidesBottomBarWhenPushed());
        vc.setTitle(QStringLiteral("标题"));
        QCOMPARE(vc.title(), QStringLiteral("标题"));
        QCOMPARE(vc.size(), QSize(375, 667));
    }

    // The stack is itself the top-level widget here, so appearance can't depend on a Window. The
    // local object deletes its root screen when the test ends.
    void standaloneStackAppearsWithItsWindow()
    {
        // A stack shown as a window of its own (no app window) still gets its callbacks.
        auto *a = new Screen(QStringLiteral("A"));
        NavigationController nav(a);
        nav.show();
        QCOMPARE(g_log, QStringList({"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));
        QCOMPARE(Window::topViewController(nullptr), nullptr);
        // The search starts from the widget passed in, so the stack's top screen is found although
        // a null argument yields nothing.
        QCOMPARE(Window::topViewController(&nav), a);
    }
};

QTEST_MAIN(TestViewController)
#include "tst_ui_viewcontroller.moc"
