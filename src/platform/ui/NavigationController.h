#pragma once

#include "platform/ui/ViewController.h"

#include <functional>

namespace clawplay {

// A stack of screens; the top one fills the controller and is the only one shown. It draws no bar of its
// own (screens draw their bars themselves), so the navigation-bar flag is only kept.
// The stack owns its screens: a screen taken off the stack is deleted once it has left the screen.
// Each screen's bar actions (its back action and the right side's) are kept with the screen: the bar
// always acts for the screen on top, so when a screen is popped the one beneath it gets its own actions
// back, and no action of a screen that is gone is ever run. The back key (Esc) runs the back action.
class NavigationController : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationController)
public:
    explicit NavigationController(ViewController *rootViewController = nullptr, QWidget *parent = nullptr);
    ~NavigationController() override;

    // The screen is on the stack (and is its top) before its viewDidLoad runs.
    void pushViewController(ViewController *viewController, bool animated);
    // Returns the screen taken off, or nullptr when only the root is left.
    ViewController *popViewControllerAnimated(bool animated);
    // Returns the screens taken off, bottom first; nothing when `viewController` is not on the stack.
    QList<ViewController *> popToViewController(ViewController *viewController, bool animated);
    QList<ViewController *> popToRootViewControllerAnimated(bool animated);
    void setViewControllers(const QList<ViewController *> &viewControllers, bool animated = false);

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // The presented controller when there is one, else the top screen.
    ViewController *visibleViewController() const;

    // The bar actions of `screen`, a screen of this stack; they go with it when it leaves the stack.
    void setBackAction(ViewController *screen, std::function<void()> action);
    void setRightBarAction(ViewController *screen, std::function<void()> action);
    // The actions of the screen on top (empty when it set none).
    std::function<void()> backAction() const;
    std::function<void()> rightBarAction() const;
    // Runs the top screen's back action; false when it has none.
    bool goBack();

    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

protected:
    QList<ViewController *> childViewControllersForAppearance() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Direction { Forward, Backward };
    void transition(ViewController *from, ViewController *to, bool animated, Direction direction,
                    const QList<ViewController *> &removed);
    void purgeStack();
    struct BarActions
    {
        QPointer<ViewController> screen;
        std::function<void()> back;
        std::function<void()> right;
    };
    BarActions &barActionsOf(ViewController *screen);
    const BarActions *barActionsOfTop() const;

    QList<QPointer<ViewController>> m_stack;
    // One entry per screen that set an action; entries of screens that left the stack are dropped.
    QList<BarActions> m_barActions;
    bool m_navigationBarHidden = false;
};

} // namespace clawplay
