#pragma once

#include "platform/ui/ViewController.h"

namespace clawplay {

// A stack of screens; the top one fills the controller and is the only one shown. It draws no bar of its
// own (screens draw their bars themselves), so the navigation-bar flag is only kept.
// The stack owns its screens: a screen taken off the stack is deleted once it has left the screen.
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

    QList<QPointer<ViewController>> m_stack;
    bool m_navigationBarHidden = false;
};

} // namespace clawplay
