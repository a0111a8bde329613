/*
 * Drives lazy loading, containment, presentation and the appearance callbacks of a screen.
 * Presenting and dismissing share one path: settle a running transition, call
 * beginAppearanceTransition on both sides, show the widgets, then give runTransition an optional
 * slide and a closure that sends the did-callbacks and hides or deletes what left. Presentation
 * links sit on the outermost container, so presentationContext redirects calls made from a nested
 * child. m_transitionFinish holds the pending second half of a transition; finishTransition runs
 * it once, whether the slide ended, a new transition began or someone asked for it directly.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"

#include <QPropertyAnimation>
#include <QShowEvent>

namespace clawplay {

namespace {
// Length of the present and dismiss slides, in milliseconds.
constexpr int kPresentMs = 350;
} // namespace

ViewController::ViewController(QWidget *parent) : QWidget(parent)
{
    // Gives the widget the full screen size from the start, so viewDidLoad can measure it before a
    // container or presenter sets a geometry.
    resize(ScreenMetrics::current().size());
}

ViewController::~ViewController()
{
    // Children and presented controllers go first, while this is still a whole ViewController.
    m_transitionFinish = nullptr;
    if (ViewController *presented = m_presentedViewController) {
        // With the back link cut, the presented controller's destructor skips its branch that
        // brings the presenter back on screen.
        presented->m_presentingViewController = nullptr;
        m_presentedViewController = nullptr;
        delete presented;
    }
    // The member is emptied and each child's parent link cleared before the delete, so a dying
    // child does not reach back into this controller's list.
    const auto children = std::exchange(m_childViewControllers, {});
    for (ViewController *child : children) {
        child->m_parentViewController = nullptr;
        delete child;
    }
    if (m_parentViewController)
        m_parentViewController->m_childViewControllers.removeOne(this);
    // Deleted while presented, without a dismissal: the presenter comes back on screen.
    if (ViewController *presenter = m_presentingViewController) {
        presenter->m_presentedViewController = nullptr;
        // If the presenting slide is still running, its closure runs here and may hide the
        // presenter. It has to come before show() below, which would otherwise be undone by it.
        presenter->finishTransition();
        const bool wasOnScreen = isOnScreen();
        if (wasOnScreen)
            presenter->beginAppearanceTransition(true, false);
        presenter->show();
        if (wasOnScreen)
            presenter->endAppearanceTransition();
    }
}

QWidget *ViewController::view()
{
    loadViewIfNeeded();
    return this;
}

void ViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before viewDidLoad, so a view() call from inside that callback returns at once instead
    // of loading again.
    m_viewLoaded = true;
    viewDidLoad();
    // Views built while the screen is already visible would stay hidden, unlike the views of a screen
    // built before it shows.
    if (isVisible()) {
        const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            // A child that was explicitly shown or hidden keeps that choice, so a view hidden in
            // viewDidLoad stays hidden.
            if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
        }
    }
}

void ViewController::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(title);
}

void ViewController::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    // A fully transparent colour switches the fill off just as an invalid one does.
    setAutoFillBackground(color.isValid() && color.alpha() > 0);
}

ViewController::StatusBarStyle ViewController::preferredStatusBarStyle() const
{
    return StatusBarStyle::Default;
}

void ViewController::addChildViewController(ViewController *child)
{
    if (!child || child == this || child->m_parentViewController == this)
        return;
    // The old container has to let go first: if two lists held the child, both destructors would
    // delete it.
    child->removeFromParentViewController();
    child->m_parentViewController = this;
    m_childViewControllers.append(child);
    if (child->parentWidget() != this)
        child->setParent(this);
}

// Cuts the controller link alone. The widget keeps its Qt parent and stays where it is until the
// caller hides or moves it.
void ViewController::removeFromParentViewController()
{
    if (!m_parentViewController)
        return;
    m_parentViewController->m_childViewControllers.removeOne(this);
    m_parentViewController = nullptr;
}

// The walk starts at the parent, so a navigation stack asked about itself gets an outer stack or
// nullptr.
NavigationController *ViewController::navigationController() const
{
    for (ViewController *vc = m_parentViewController; vc; vc = vc->m_parentViewController) {
        if (auto *nav = qobject_cast<NavigationController *>(vc))
            return nav;
    }
    return nullptr;
}

// Walks up to the outermost container, which may be this controller itself. The const_cast lets
// the const getters share the walk with the methods that change the links.
ViewController *ViewController::presentationContext() const
{
    auto *context = const_cast<ViewController *>(this);
    while (context->m_parentViewController)
        context = context->m_parentViewController;
    return context;
}

ViewController *ViewController::presentingViewController() const
{
    return presentationContext()->m_presentingViewController;
}

ViewController *ViewController::presentedViewController() const
{
    return presentationContext()->m_presentedViewController;
}

bool ViewController::shouldAnimate(bool animated)
{
    return animated && Animations::isEnabled();
}

// Links the two controllers and sends the will-callbacks at once; the did-callbacks, the hiding of
// the presenter and `completion` wait for the end of the slide, or run before this returns when
// there is none. A refused presentation does not call `completion`.
void ViewController::presentViewController(ViewController *viewController, bool animated,
                                           std::function<void()> completion)
{
    ViewController *presenter = presentationContext();
    // An ancestor widget of the presenter is refused too, since the host chosen below could be
    // that very widget, and a widget cannot be its own parent.
    if (!viewController || viewController == presenter || viewController->m_presentingViewController ||
        viewController->m_parentViewController || viewController->isAncestorOf(presenter)) {
        qWarning("ViewController: cannot present %s: it is already shown elsewhere",
                 viewController ? viewController->metaObject()->className() : "nothing");
        return;
    }
    // During a dismissal slide the link is still set, because that slide's closure clears it, so a
    // presentation asked for then takes this branch.
    if (presenter->m_presentedViewController) {
        // As on the phone: one presentation at a time; present from the top screen instead.
        qWarning("ViewController: %s already presents %s; %s is not presented",
                 presenter->metaObject()->className(),
                 presenter->m_presentedViewController->metaObject()->className(),
                 viewController->metaObject()->className());
        // A screen made for this presentation and owned by nobody goes, as the phone releases it; the
        // caller may still touch it until control returns to the event loop.
        if (!viewController->parent())
            viewController->deleteLater();
        return;
    }
    presenter->finishTransition();

    // The presented screen lies beside its presenter, above it; a presenter shown as a window of its own
    // holds it inside.
    QWidget *host = presenter->parentWidget() ? presenter->parentWidget() : presenter;
    // The frame is in the host's coordinates. A presenter of 375 by 627 at (0, 40) gives that same
    // rectangle beside it, but (0, 0, 375, 627) when it is the host itself.
    const QRect frame = host == presenter ? presenter->rect() : presenter->geometry();
    presenter->m_presentedViewController = viewController;
    viewController->m_presentingViewController = presenter;
    // Qt hides a reparented widget and moves it to (0, 0), so the geometry is set after this call
    // and show() follows later.
    viewController->setParent(host);
    viewController->setGeometry(frame);
    // Loaded here so that viewDidLoad precedes the presenter's viewWillDisappear;
    // beginAppearanceTransition would load it only after that.
    viewController->loadViewIfNeeded();

    // Read before the transition begins, as the will-disappear step turns it false. The closure
    // uses the same answer, so each begin gets its matching end.
    const bool onScreen = presenter->isOnScreen();
    Keyboard::endEditing(presenter);
    if (onScreen) {
        presenter->beginAppearanceTransition(false, animated);
        viewController->beginAppearanceTransition(true, animated);
    }
    viewController->show();
    viewController->raise();

    // Either controller may be gone by the time the closure uses it, so both are checked there.
    QPointer<ViewController> presented(viewController);
    QPointer<ViewController> presenterGuard(presenter);
    QPropertyAnimation *slide = nullptr;
    if (shouldAnimate(animated)) {
        slide = new QPropertyAnimation(viewController, "pos");
        slide->setDuration(kPresentMs);
        // Starts one frame height lower: a frame of height 667 at y 0 slides from y 667 up to y 0.
        slide->setStartValue(frame.topLeft() + QPoint(0, frame.height()));
        slide->setEndValue(frame.topLeft());
        slide->setEasingCurve(QEasingCurve::OutCubic);
        // The widget was placed at its final position above; moving it now keeps it from being
        // painted there before the slide's first step.
        viewController->move(slide->startValue().toPoint());
    }
    presenter->runTransition(slide, [presented, presenterGuard, host, frame, onScreen, completion]() {
        if (presented) {
            // A slide that was cut short leaves the widget part of the way, so the final position
            // is set here.
            presented->move(frame.topLeft());
            if (onScreen)
                presented->endAppearanceTransition();
        }
        if (presenterGuard) {
            if (onScreen)
                presenterGuard->endAppearanceTransition();
            // When the presenter is the host, the new screen lies inside it and hiding the
            // presenter would hide both.
            if (host != presenterGuard.data() && presented)
                presenterGuard->hide();
        }
        if (completion)
            completion();
    });
}

// What the context presents goes first. If A presents B and B presents C, a call on B closes C; a
// call on C, which presents nothing, closes C through B; a call on A closes both. With no
// presentation either way, `completion` is not called.
void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    ViewController *context = presentationContext();
    ViewController *presenter =
        context->m_presentedViewController ? context : context->m_presentingViewController.data();
    if (!presenter)
        return;
    presenter->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    // If a dismissal is already sliding, this completes it and clears the link. The chain below is
    // then empty and the call returns without running its own `completion`.
    finishTransition();
    QList<QPointer<ViewController>> chain;
    for (ViewController *vc = m_presentedViewController; vc; vc = vc->m_presentedViewController) {
        // Settled before the loop reads this controller's link, since an unfinished dismissal on
        // it clears that link.
        vc->finishTransition();
        chain.append(vc);
    }
    if (chain.isEmpty())
        return;
    // Only the top screen slides. With A presenting B and B presenting C, the chain is B, C: C
    // moves down over A, and B is hidden and deleted afterwards.
    ViewController *top = chain.last();
    const bool onScreen = top->isOnScreen();
    Keyboard::endEditing(top);
    if (onScreen)
        top->beginAppearanceTransition(false, animated);
    // Screens between this one and the top are already off screen: they just go with it.
    show();
    if (onScreen)
        beginAppearanceTransition(true, animated);
    top->raise();

    QPropertyAnimation *slide = nullptr;
    const QPoint topPos = top->pos();
    if (shouldAnimate(animated)) {
        slide = new QPropertyAnimation(top, "pos");
        slide->setDuration(kPresentMs);
        slide->setStartValue(topPos);
        slide->setEndValue(topPos + QPoint(0, top->height()));
        slide->setEasingCurve(QEasingCurve::InCubic);
    }
    // `this` is captured plainly because the closure is stored in this object and the destructor
    // drops it. The chain is held through QPointer, as those screens can be deleted on their own.
    runTransition(slide, [this, chain, onScreen, completion]() {
        if (onScreen)
            endAppearanceTransition();
        if (onScreen && chain.last())
            chain.last()->endAppearanceTransition();
        ViewController *first = chain.first();
        m_presentedViewController = nullptr;
        if (first) {
            // Without this link the destructor of `first` does not try to bring the presenter back
            // a second time.
            first->m_presentingViewController = nullptr;
            for (const auto &vc : chain) {
                if (vc)
                    vc->hide();
            }
            // Deleting the first takes the rest of the chain with it.
            first->deleteLater();
        }
        if (completion)
            completion();
    });
}

// The state changes before the callback, so isOnScreen() already tells the new direction inside
// it. A reversal midway is accepted: a disappearance begun while Appearing goes straight to
// Disappearing, and viewDidAppear is not sent for the broken-off half.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    if (isAppearing) {
        if (isOnScreen())
            return;
        // Puts viewDidLoad before viewWillAppear, and lets children added while loading be found
        // by the loop below.
        loadViewIfNeeded();
        m_appearance = Appearance::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (!isOnScreen())
            return;
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    // The list is returned by value, so a child's callback may add or remove children without
    // disturbing the loop.
    const auto children = childViewControllersForAppearance();
    for (ViewController *child : children)
        child->beginAppearanceTransition(isAppearing, animated);
}

// Moves on only from a state left open by beginAppearanceTransition; a second call returns without
// reaching the children. The remembered flag gives the did-callback the same `animated` value as
// its will-callback.
void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    const auto children = childViewControllersForAppearance();
    for (ViewController *child : children)
        child->endAppearanceTransition();
}

QList<ViewController *> ViewController::childViewControllersForAppearance() const
{
    return m_childViewControllers;
}

void ViewController::runTransition(QAbstractAnimation *animation, std::function<void()> finish)
{
    // Must come before the fields are overwritten, or the previous closure would be lost along
    // with its did-callbacks.
    finishTransition();
    if (!animation) {
        if (finish)
            finish();
        return;
    }
    animation->setParent(this);
    m_transition = animation;
    // Stored before the animation is run, so one that ends immediately still finds its closure.
    m_transitionFinish = std::move(finish);
    connect(animation, &QAbstractAnimation::finished, this, &ViewController::finishTransition);
    Animations::run(animation, {});
}

void ViewController::finishTransition()
{
    if (QAbstractAnimation *animation = m_transition) {
        // Forgotten and disconnected before stop(), so no signal of this animation can lead back
        // into this method.
        m_transition = nullptr;
        disconnect(animation, nullptr, this, nullptr);
        animation->stop();
        // This method may be running inside the animation's own finished signal, where deleting it
        // on the spot would pull it from under its caller.
        animation->deleteLater();
    }
    // Taken out of the member before the call, so it cannot run twice, and a transition started by
    // the closure can store its own in the emptied member.
    if (auto finish = std::exchange(m_transitionFinish, {}))
        finish();
}

// A call that does not change visibility sends no callbacks from here. Neither does one for an
// embedded or presented screen, whose callbacks come from the code that places it.
void ViewController::setVisible(bool visible)
{
    // A screen shown as a window of its own (outside the app window) appears with it: loaded and told
    // it will appear before it is on screen, told it did once it is.
    const bool ownWindow = isWindow() && !m_presentingViewController && visible != isVisible();
    if (ownWindow)
        beginAppearanceTransition(visible, false);
    QWidget::setVisible(visible);
    if (ownWindow)
        endAppearanceTransition();
}

} // namespace clawplay
