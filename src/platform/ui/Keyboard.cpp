/*
 * Raises and lowers the on-screen keyboard by following Qt's focus: a writable text input leads to
 * show(), other focus to hide(). Both move the KeyboardView, emit the "will" signal, then the
 * "did" signal, at once when the duration is 0 and otherwise from one shared timer. The timer
 * picks its signal from m_pendingDidShow, so a hide begun during a show replaces the pending
 * keyboardDidShow with keyboardDidHide.
 */
#include "platform/ui/Keyboard.h"

#include "platform/ui/Animations.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/ScreenMetrics.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace clawplay {

// The first call needs a running QApplication, which becomes the parent and the source of the
// focus signal.
Keyboard *Keyboard::instance()
{
    static Keyboard *keyboard = new Keyboard(qApp);
    return keyboard;
}

Keyboard::Keyboard(QObject *parent) : QObject(parent)
{
    m_didTimer.setSingleShot(true);
    connect(&m_didTimer, &QTimer::timeout, this, [this]() {
        if (m_pendingDidShow)
            emit keyboardDidShow(frame());
        else
            emit keyboardDidHide(frame());
    });
    connect(qApp, &QApplication::focusChanged, this, &Keyboard::focusChanged);
}

bool Keyboard::isTextInput(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

KeyboardView *Keyboard::view() const
{
    return m_view;
}

int Keyboard::height() const
{
    return ScreenMetrics::current().isPad ? kPadHeight : kPhoneHeight;
}

// The raised position at the bottom of the screen; the hide signals report it too.
QRect Keyboard::frame() const
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    return {0, screen.height - height(), screen.width, height()};
}

int Keyboard::animationDuration() const
{
    return Animations::isEnabled() ? kAnimationDuration : 0;
}

void Keyboard::dismiss()
{
    if (m_input)
        m_input->clearFocus();
    // Clearing the focus normally hides the keyboard through focusChanged(); this covers an input
    // whose focus did not change.
    if (m_visible)
        hide();
}

void Keyboard::endEditing(QWidget *view)
{
    if (!view)
        return;
    QWidget *focused = QApplication::focusWidget();
    // With the focus in another window or nowhere, the view's own window still remembers its focus
    // widget.
    if (!focused || (focused != view && !view->isAncestorOf(focused)))
        focused = view->window()->focusWidget();
    if (focused && focused != view->window() && (focused == view || view->isAncestorOf(focused)))
        focused->clearFocus();
}

void Keyboard::focusChanged(QWidget *old, QWidget *now)
{
    Q_UNUSED(old);
    if (isTextInput(now)) {
        // Moving between two fields shows again for the new one, with no hide in between.
        if (!m_visible || now != m_input)
            show(now);
        return;
    }
    // The desktop window losing activation is not the player leaving the field.
    if (!now && !QApplication::activeWindow())
        return;
    if (m_visible)
        hide();
}

void Keyboard::show(QWidget *input)
{
    // Otherwise the previous field's destruction would hide a keyboard now serving another.
    disconnect(m_inputGone);
    m_input = input;
    // A text input going away with the keyboard up takes the keyboard with it.
    m_inputGone = connect(input, &QObject::destroyed, this, [this]() {
        if (m_visible)
            hide();
    });
    m_visible = true;
    const int duration = animationDuration();
    QWidget *host = input->window();
    // The view is a child of the input's window, so an input in another window needs a new one.
    if (m_view && m_view->parentWidget() != host) {
        m_view->hide();
        m_view->deleteLater();
    }
    if (!m_view || m_view->parentWidget() != host)
        m_view = new KeyboardView(host);
    m_view->setTarget(input);
    m_view->slideIn(height(), duration);
    emit keyboardWillShow(frame(), duration);
    m_pendingDidShow = true;
    if (duration > 0) {
        m_didTimer.start(duration);
    } else {
        // Cancels a "did" signal still pending from an earlier animated change.
        m_didTimer.stop();
        emit keyboardDidShow(frame());
    }
}

void Keyboard::hide()
{
    // State is cleared before the signals go out, so a slot that calls dismiss() finds nothing
    // left to hide.
    disconnect(m_inputGone);
    m_input = nullptr;
    m_visible = false;
    const int duration = animationDuration();
    if (m_view) {
        m_view->setTarget(nullptr);
        m_view->slideOut(duration);
    }
    emit keyboardWillHide(frame(), duration);
    m_pendingDidShow = false;
    if (duration > 0) {
        m_didTimer.start(duration);
    } else {
        m_didTimer.stop();
        emit keyboardDidHide(frame());
    }
}

} // namespace clawplay
