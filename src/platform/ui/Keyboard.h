#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;

namespace clawplay {

class KeyboardView;

// The emulated on-screen keyboard. A text input (line edit, text edit, plain text edit; not read-only)
// gaining focus raises keyboardWillShow then keyboardDidShow; focus leaving the text inputs raises
// keyboardWillHide then keyboardDidHide. The keyboard has a fixed height and lies at the bottom of the
// screen; screens move their content out of its way as they would on a phone. It is drawn (KeyboardView)
// along the bottom of the input's window, above the screens.
// Moving from one text input to another shows it again (same frame), as the phone does.
class Keyboard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Keyboard)
public:
    // Watches the application's focus from the first call on.
    static Keyboard *instance();

    static constexpr int kPhoneHeight = 258;
    static constexpr int kPadHeight = 313;
    // Milliseconds between will- and did- (none when animations are off).
    static constexpr int kAnimationDuration = 250;

    bool isVisible() const { return m_visible; }
    // The keyboard's frame in screen points while shown; when hidden, the frame it would take.
    QRect frame() const;
    int height() const;
    int animationDuration() const;
    // The text input that holds the keyboard, or nullptr.
    QWidget *input() const { return m_input; }
    // The drawn keyboard of the window that holds it, or nullptr before the first text input.
    KeyboardView *view() const;

    // Takes the focus from the text input, which hides the keyboard (ending editing).
    void dismiss();
    // Ends editing inside `view`: a focused widget within it loses the focus (hiding the keyboard when it
    // was a text input). Screens call it before they leave, so that Qt does not hand the focus on to a
    // text input of another screen, which no phone would do.
    static void endEditing(QWidget *view);

    static bool isTextInput(const QWidget *widget);

signals:
    void keyboardWillShow(const QRect &frame, int duration);
    void keyboardDidShow(const QRect &frame);
    void keyboardWillHide(const QRect &frame, int duration);
    void keyboardDidHide(const QRect &frame);

private:
    explicit Keyboard(QObject *parent = nullptr);
    void focusChanged(QWidget *old, QWidget *now);
    void show(QWidget *input);
    void hide();

    QPointer<QWidget> m_input;
    QPointer<KeyboardView> m_view;
    QMetaObject::Connection m_inputGone;
    bool m_visible = false;
    QTimer m_didTimer;
    bool m_pendingDidShow = false;
};

} // namespace clawplay
