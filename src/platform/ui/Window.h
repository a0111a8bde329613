#pragma once

#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace clawplay {

class ViewController;

// The one application window: a phone-sized screen (ScreenMetrics) holding the root screen and the
// screens presented over it, and, above all of them, whatever is added to the window itself: the window
// is the "key window" that alerts, masks, the loading overlay and toasts are put on, so they stay above
// every screen, also above one presented later.
class Window final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Window)
public:
    // Sized from ScreenMetrics::current(); becomes the current window.
    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    // The window created last that is still alive, or nullptr.
    static Window *current();
    // The overlay layer of the current window (the window itself), or nullptr without a window.
    static QWidget *keyWindow();
    // The screen on top: from the current window's root, through the chain of presented controllers,
    // then down the top of each navigation stack. nullptr without a window or root.
    static ViewController *topViewController();
    // The same walk from any controller.
    static ViewController *topViewController(ViewController *root);

    ViewController *rootViewController() const { return m_rootViewController; }
    // Replaces the root screen; the window owns it. The previous root (with whatever it presents) leaves
    // the screen and is deleted.
    void setRootViewController(ViewController *viewController);

    // The layer the screens live in, beneath everything else in the window.
    QWidget *screenLayer() const { return m_screenLayer; }

    void makeKeyAndVisible();
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether something on the window above the screens (an alert, a mask, the loading overlay) covers
    // all of it.
    bool isCoveredByOverlay() const;
    bool backKeyPressed(QObject *watched, QKeyEvent *event);

    QWidget *m_screenLayer = nullptr;
    QPointer<ViewController> m_rootViewController;
};

} // namespace clawplay
