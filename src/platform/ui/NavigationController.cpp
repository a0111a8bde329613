/*
 * Keeps a stack of screens in which the last one is shown, and slides between screens when the
 * stack changes. Push, pop and replace first drop dead entries and finish a running transition,
 * then edit the stack, and hand the old and new top to transition(). That function pairs the
 * appearance calls, runs the slide and releases removed screens at its end. The stack holds
 * guarded pointers, since a screen can be destroyed from elsewhere. Back and right bar actions are
 * stored per screen and are dropped when it leaves the stack.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Keyboard.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace clawplay {

namespace {
constexpr int kSlideMs = 300;

// The animation belongs to the given parent, here the group, and goes away with it.
QPropertyAnimation *slideAnimation(QWidget *widget, QPoint from, QPoint to, QObject *parent)
{
    auto *animation = new QPropertyAnimation(widget, "pos", parent);
    animation->setDuration(kSlideMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    return animation;
}
} // namespace

NavigationController::NavigationController(ViewController *rootViewController, QWidget *parent)
    : ViewController(parent)
{
    if (rootViewController)
        setViewControllers({rootViewController}, false);
}

NavigationController::~NavigationController() = default;

// Entries of destroyed screens have turned null and are removed first; the bar actions are then
// checked against the cleaned stack.
void NavigationController::purgeStack()
{
    m_stack.removeAll(QPointer<ViewController>());
    m_barActions.removeIf(
        [this](const BarActions &entry) { return !entry.screen || !m_stack.contains(entry.screen); });
}

// Finds or creates the entry for a screen. The reference points into the list, so it must be used
// before the next purge or append.
NavigationController::BarActions &NavigationController::barActionsOf(ViewController *screen)
{
    purgeStack();
    for (BarActions &entry : m_barActions) {
        if (entry.screen == screen)
            return entry;
    }
    m_barActions.append({screen, {}, {}});
    return m_barActions.last();
}

const NavigationController::BarActions *NavigationController::barActionsOfTop() const
{
    ViewController *top = topViewController();
    for (const BarActions &entry : m_barActions) {
        // The test on the top keeps an empty stack from matching an entry whose screen was
        // destroyed and reads as null.
        if (top && entry.screen == top)
            return &entry;
    }
    return nullptr;
}

void NavigationController::setBackAction(ViewController *screen, std::function<void()> action)
{
    // A screen that is not on the stack is ignored, so the action has to be set after the screen
    // is pushed.
    if (screen && m_stack.contains(screen))
        barActionsOf(screen).back = std::move(action);
}

void NavigationController::setRightBarAction(ViewController *screen, std::function<void()> action)
{
    if (screen && m_stack.contains(screen))
        barActionsOf(screen).right = std::move(action);
}

std::function<void()> NavigationController::backAction() const
{
    const BarActions *actions = barActionsOfTop();
    return actions ? actions->back : std::function<void()>();
}

std::function<void()> NavigationController::rightBarAction() const
{
    const BarActions *actions = barActionsOfTop();
    return actions ? actions->right : std::function<void()>();
}

// Runs the top screen's back action and reports whether there was one. It pops nothing by itself:
// without an action the stack stays as it is.
bool NavigationController::goBack()
{
    // A copy: the action pops its screen, which drops the entry that holds it.
    const std::function<void()> action = backAction();
    if (!action)
        return false;
    action();
    return true;
}

QList<ViewController *> NavigationController::viewControllers() const
{
    // Null entries are skipped here because a const method cannot purge them.
    QList<ViewController *> list;
    for (const auto &vc : m_stack) {
        if (vc)
            list.append(vc);
    }
    return list;
}

ViewController *NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const
{
    if (ViewController *presented = presentedViewController())
        return presented;
    return topViewController();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated);
    m_navigationBarHidden = hidden;
}

QList<ViewController *> NavigationController::childViewControllersForAppearance() const
{
    if (ViewController *top = topViewController())
        return {top};
    return {};
}

void NavigationController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // Hidden screens are resized as well, so they already fit when they come back to the top.
    for (ViewController *child : childViewControllers())
        child->setGeometry(rect());
}

void NavigationController::pushViewController(ViewController *viewController, bool animated)
{
    purgeStack();
    // A screen can have one container or presenter at a time, so one that is already in use is
    // refused before anything changes.
    if (!viewController || m_stack.contains(viewController) || viewController->parentViewController() ||
        viewController->presentingViewController()) {
        qWarning("NavigationController: cannot push %s: it is already shown elsewhere",
                 viewController ? viewController->metaObject()->className() : "nothing");
        return;
    }
    // Must come before the top is read: the closing steps of an earlier transition hide and
    // release screens.
    finishTransition();
    ViewController *from = topViewController();
    addChildViewController(viewController);
    viewController->setGeometry(rect());
    m_stack.append(viewController);
    transition(from, viewController, animated, Direction::Forward, {});
}

ViewController *NavigationController::popViewControllerAnimated(bool animated)
{
    purgeStack();
    // The root is not popped. With [A, B, C] the target is B, and the returned screen is C, the
    // former top.
    if (m_stack.size() < 2)
        return nullptr;
    const QList<ViewController *> popped = popToViewController(m_stack.at(m_stack.size() - 2), animated);
    return popped.isEmpty() ? nullptr : popped.last();
}

QList<ViewController *> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    purgeStack();
    if (m_stack.isEmpty())
        return {};
    return popToViewController(m_stack.first(), animated);
}

// Removes everything above the given screen and returns it in stack order: popping [A, B, C, D] to
// B returns [C, D]. A screen that is not stacked, or is already the top, gives an empty list and
// no transition. The closing steps of transition() schedule the removed screens for deletion, so
// callers should not keep these pointers.
QList<ViewController *> NavigationController::popToViewController(ViewController *viewController,
                                                                  bool animated)
{
    purgeStack();
    const qsizetype index = m_stack.indexOf(viewController);
    if (index < 0 || index == m_stack.size() - 1)
        return {};
    finishTransition();
    ViewController *from = topViewController();
    QList<ViewController *> removed;
    while (m_stack.size() > index + 1)
        removed.prepend(m_stack.takeLast());
    // Drops the bar actions of the removed screens now, while they may still be sliding out.
    purgeStack();
    transition(from, viewController, animated, Direction::Backward, removed);
    return removed;
}

void NavigationController::setViewControllers(const QList<ViewController *> &viewControllers, bool animated)
{
    purgeStack();
    finishTransition();
    ViewController *from = topViewController();
    QList<ViewController *> removed;
    // The whole list is checked before the stack is touched, so one refused screen leaves the old
    // stack intact.
    for (ViewController *vc : viewControllers) {
        if (vc && vc->parentViewController() != this &&
            (vc->parentViewController() || vc->presentingViewController())) {
            qWarning("NavigationController: cannot stack %s: it is already shown elsewhere",
                     vc->metaObject()->className());
            return;
        }
    }
    for (const auto &vc : std::as_const(m_stack)) {
        if (!viewControllers.contains(vc.data()))
            removed.append(vc);
    }
    m_stack.clear();
    for (ViewController *vc : viewControllers) {
        // Null and repeated screens are skipped; a repeated one keeps its first place.
        if (!vc || m_stack.contains(vc))
            continue;
        addChildViewController(vc);
        vc->setGeometry(rect());
        m_stack.append(vc);
    }
    purgeStack();
    ViewController *to = topViewController();
    if (from == to) {
        // The top stays; the screens beneath it are hidden, the removed ones go.
        for (ViewController *vc : viewControllers) {
            if (vc && vc != to)
                vc->hide();
        }
        for (ViewController *vc : removed) {
            Keyboard::endEditing(vc);
            vc->removeFromParentViewController();
            vc->hide();
            vc->deleteLater();
        }
        return;
    }
    // Going to a screen that was on the stack already reads as a pop, to a new one as a push.
    const bool wasStacked =
        to && !removed.contains(to) && viewControllers.contains(to) && from && removed.contains(from);
    transition(from, to, animated, wasStacked ? Direction::Backward : Direction::Forward, removed);
}

// Moves the display from one top screen to the next, after the caller has updated the stack.
// Either screen may be null, in which case nothing slides. The removed screens stay children until
// the closing steps, so that a leaving one can still be seen during its slide.
void NavigationController::transition(ViewController *from, ViewController *to, bool animated,
                                      Direction direction, const QList<ViewController *> &removed)
{
    // Read once and captured below, so each begin call gets its matching end call even if this
    // container leaves the screen during the slide.
    const bool onScreen = isOnScreen();
    if (from && from != to)
        Keyboard::endEditing(from);
    if (to) {
        to->setGeometry(rect());
        if (onScreen)
            to->loadViewIfNeeded();
    }
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    // Screens other than the two in transit stay hidden.
    for (ViewController *child : childViewControllers()) {
        if (child != from && child != to)
            child->hide();
    }
    if (to) {
        to->show();
        to->raise();
    }
    // On a pop the leaving screen must lie on top, since it slides away to uncover the other one.
    if (from && direction == Direction::Backward)
        from->raise();

    QParallelAnimationGroup *group = nullptr;
    if (shouldAnimate(animated) && onScreen && from && to) {
        group = new QParallelAnimationGroup;
        const int w = width();
        // At a width of 390, a push moves the new screen from 390 to 0 and the old one from 0 to
        // -130; a pop runs the same paths in reverse.
        if (direction == Direction::Forward) {
            group->addAnimation(slideAnimation(to, QPoint(w, 0), QPoint(0, 0), group));
            group->addAnimation(slideAnimation(from, QPoint(0, 0), QPoint(-w / 3, 0), group));
        } else {
            group->addAnimation(slideAnimation(from, QPoint(0, 0), QPoint(w, 0), group));
            group->addAnimation(slideAnimation(to, QPoint(-w / 3, 0), QPoint(0, 0), group));
        }
        // The screen is already shown at its final place, so it is put at its starting point
        // before the animation begins.
        to->move(direction == Direction::Forward ? QPoint(w, 0) : QPoint(-w / 3, 0));
    }

    // Guarded pointers, because a screen may be destroyed before the closing steps run.
    QPointer<ViewController> fromGuard(from);
    QPointer<ViewController> toGuard(to);
    QList<QPointer<ViewController>> removedGuards(removed.cbegin(), removed.cend());
    runTransition(group, [fromGuard, toGuard, removedGuards, onScreen]() {
        if (fromGuard && fromGuard != toGuard) {
            fromGuard->hide();
            // A slide leaves the old screen off to one side; it is put back at the origin while
            // hidden.
            fromGuard->move(0, 0);
        }
        if (toGuard)
            toGuard->move(0, 0);
        // Appearance ends before the removal below, so a popped screen gets this call while it is
        // still a child.
        if (onScreen) {
            if (fromGuard)
                fromGuard->endAppearanceTransition();
            if (toGuard)
                toGuard->endAppearanceTransition();
        }
        for (const auto &vc : removedGuards) {
            if (!vc)
                continue;
            vc->removeFromParentViewController();
            vc->hide();
            // Deletion waits for the event loop because a screen's own code, such as its back
            // action, may have started the pop and still be running.
            vc->deleteLater();
        }
    });
}

} // namespace clawplay
