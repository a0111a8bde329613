#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractAnimation;

namespace clawplay {

class NavigationController;

// One screen. The widget itself is the screen's view; it is built lazily, the first time `view()` is
// asked for or the screen is about to show, by `viewDidLoad`. The appearance callbacks come in the order
// a phone gives them:
//   push B over A:   B.viewDidLoad, A.viewWillDisappear, B.viewWillAppear, A.viewDidDisappear,
//   B.viewDidAppear pop B to A:      B.viewWillDisappear, A.viewWillAppear, B.viewDidDisappear,
//   A.viewDidAppear present B on A:  B.viewDidLoad, A.viewWillDisappear, B.viewWillAppear, B.viewDidAppear,
//   A.viewDidDisappear dismiss B:       B.viewWillDisappear, A.viewWillAppear, A.viewDidAppear,
//   B.viewDidDisappear
// A container (a navigation stack) passes its own callbacks on to the child that is on screen.
// Presenting covers the whole screen; the screens beneath stay alive, hidden, until the dismissal.
class ViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewController)
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    enum class StatusBarStyle { Default, LightContent };

    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    // The screen's view, built (viewDidLoad) on first use.
    QWidget *view();
    bool isViewLoaded() const { return m_viewLoaded; }
    void loadViewIfNeeded();

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Paints the whole view in one colour (an invalid colour paints nothing).
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // Kept for screens that set it; there is no bottom bar to hide.
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }
    virtual StatusBarStyle preferredStatusBarStyle() const;

    // Containment.
    ViewController *parentViewController() const { return m_parentViewController; }
    QList<ViewController *> childViewControllers() const { return m_childViewControllers; }
    void addChildViewController(ViewController *child);
    void removeFromParentViewController();
    // The nearest navigation stack holding this screen, or nullptr.
    NavigationController *navigationController() const;

    // Presentation. The screen that presents is the outermost container of this one (its navigation
    // stack, usually); it keeps one presented controller at a time and owns it until the dismissal,
    // after which the dismissed controller is deleted.
    void presentViewController(ViewController *viewController, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen (or its container) presents; when it presents nothing, dismisses the
    // screen itself from its presenter.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController *presentingViewController() const;
    ViewController *presentedViewController() const;

    Appearance appearance() const { return m_appearance; }
    bool isOnScreen() const
    {
        return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared;
    }

    // For containers: run the will- and did- callbacks of a child (and its own on-screen children).
    // Repeated calls in the same direction are ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // Ends a running transition (push, pop, present, dismiss) at once, as if its animation had finished.
    void finishTransition();

signals:
    void titleChanged(const QString &title);

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    // The children that appear and disappear with this controller (all children, by default).
    virtual QList<ViewController *> childViewControllersForAppearance() const;

    // Runs `finish` when `animation` ends (at once without an animation); a later transition, or
    // finishTransition, ends this one first.
    void runTransition(QAbstractAnimation *animation, std::function<void()> finish);
    // Whether a transition asked to be animated should play an animation.
    static bool shouldAnimate(bool animated);

public:
    void setVisible(bool visible) override;

protected:
private:
    ViewController *presentationContext() const;
    void dismissPresented(bool animated, std::function<void()> completion);

    QString m_title;
    QColor m_backgroundColor;
    bool m_viewLoaded = false;
    bool m_hidesBottomBarWhenPushed = false;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;

    ViewController *m_parentViewController = nullptr;
    QList<ViewController *> m_childViewControllers;
    QPointer<ViewController> m_presentedViewController;
    QPointer<ViewController> m_presentingViewController;

    QPointer<QAbstractAnimation> m_transition;
    std::function<void()> m_transitionFinish;
};

} // namespace clawplay
