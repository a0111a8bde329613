#include "platform/ui/Window.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QResizeEvent>

namespace clawplay {

namespace {

QPointer<Window> &currentWindow()
{
    static QPointer<Window> window;
    return window;
}

// Keeps every screen in it (the root and the presented ones) the size of the window.
class ScreenLayer final : public QWidget
{
public:
    explicit ScreenLayer(QWidget *parent) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const auto screens = findChildren<ViewController *>(Qt::FindDirectChildrenOnly);
        for (ViewController *screen : screens)
            screen->setGeometry(rect());
    }
};

} // namespace

Window::Window(QWidget *parent) : QWidget(parent)
{
    m_screenLayer = new ScreenLayer(this);
    setObjectName(QStringLiteral("window"));
    setWindowTitle(QStringLiteral("ClawPlay"));
    setFixedSize(ScreenMetrics::current().size());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    m_screenLayer->setObjectName(QStringLiteral("screenLayer"));
    m_screenLayer->setGeometry(rect());
    currentWindow() = this;
    // Text inputs of every screen raise the keyboard from now on.
    Keyboard::instance();
    // The back key, whichever widget of the window has the focus (see backKeyPressed).
    qApp->installEventFilter(this);
}

Window::~Window()
{
    qApp->removeEventFilter(this);
    // The root goes first, while the window is whole; it takes its presented screens with it.
    delete m_rootViewController.data();
}

Window *Window::current()
{
    return currentWindow();
}

QWidget *Window::keyWindow()
{
    return currentWindow();
}

ViewController *Window::topViewController()
{
    Window *window = current();
    return window ? topViewController(window->rootViewController()) : nullptr;
}

ViewController *Window::topViewController(ViewController *root)
{
    ViewController *vc = root;
    if (!vc)
        return nullptr;
    while (ViewController *presented = vc->presentedViewController())
        vc = presented;
    while (auto *nav = qobject_cast<NavigationController *>(vc)) {
        ViewController *top = nav->topViewController();
        if (!top)
            break;
        vc = top;
    }
    return vc;
}

void Window::setRootViewController(ViewController *viewController)
{
    ViewController *old = m_rootViewController;
    if (old == viewController)
        return;
    if (old) {
        old->finishTransition();
        ViewController *top = old;
        while (ViewController *presented = top->presentedViewController())
            top = presented;
        Keyboard::endEditing(top);
        if (top->isOnScreen()) {
            top->beginAppearanceTransition(false, false);
            top->endAppearanceTransition();
        }
    }
    m_rootViewController = viewController;
    if (viewController) {
        viewController->setParent(m_screenLayer);
        viewController->setGeometry(m_screenLayer->rect());
        const bool appears = isVisible();
        if (appears)
            viewController->beginAppearanceTransition(true, false);
        viewController->show();
        viewController->raise();
        if (appears)
            viewController->endAppearanceTransition();
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void Window::makeKeyAndVisible()
{
    show();
    raise();
    activateWindow();
}

void Window::setVisible(bool visible)
{
    // The root screen loads and is told it will appear before the window is on screen.
    ViewController *root = m_rootViewController;
    const bool appears =
        visible && !isVisible() && root && !root->isOnScreen() && !root->presentedViewController();
    if (appears)
        root->beginAppearanceTransition(true, false);
    // The window holds the focus itself until a text input is chosen: Qt would otherwise give it to the
    // first text input when the window is activated, raising the keyboard on its own.
    if (visible && !focusWidget())
        setFocus(Qt::OtherFocusReason);
    QWidget::setVisible(visible);
    if (appears && root)
        root->endAppearanceTransition();
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_screenLayer->setGeometry(rect());
}

void Window::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // Everything added to the window lies above the screens.
    if (event->added() && m_screenLayer && event->child() != m_screenLayer) {
        m_screenLayer->lower();
        if (event->child()->isWidgetType())
            event->child()->installEventFilter(this);
    }
}

bool Window::isCoveredByOverlay() const
{
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == m_screenLayer || !widget->isVisible() ||
            widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (widget->geometry().contains(rect()))
            return true;
    }
    return false;
}

bool Window::backKeyPressed(QObject *watched, QKeyEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier || !widget ||
        widget->window() != this)
        return false;
    // Under an alert, a sheet, a mask or the loading overlay the screen's bar cannot be reached either.
    if (isCoveredByOverlay())
        return false;
    // A held key goes back once, not screen after screen.
    if (event->isAutoRepeat())
        return true;
    ViewController *top = topViewController();
    NavigationController *navigation = top ? top->navigationController() : nullptr;
    return navigation && navigation->goBack();
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    // The back key does what the back arrow of the screen on top does. It is taken before the focused
    // widget sees it, so a text input or a button with the focus does not keep it from going back.
    if (event->type() == QEvent::KeyPress && backKeyPressed(watched, static_cast<QKeyEvent *>(event)))
        return true;
    // A sheet, alert or picker on the window that goes away with the focus would have Qt hand the focus to
    // the next widget in the chain, often a field of the screen beneath, raising the keyboard on its own,
    // which no phone does. The window takes the focus back instead.
    if (event->type() == QEvent::Hide && watched->parent() == this) {
        const auto *child = static_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        if (focused && (focused == child || child->isAncestorOf(focused)))
            setFocus(Qt::OtherFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace clawplay
