#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

namespace clawplay {

// The keyboard as the player sees it: a panel of keys drawn at the bottom of the window while a text
// input holds the keyboard (Keyboard shows and hides it). A tap on a key types into that input as the
// phone's keyboard would; the panel never takes the focus, so the input keeps editing. A physical
// keyboard keeps working beside it (text that needs an input method, such as Chinese, comes that way).
class KeyboardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardView)
public:
    enum class Page { Letters, Shifted, Numbers };

    // Labels of the keys that do not type their own label.
    static constexpr QStringView kShift = u"⇧";
    static constexpr QStringView kBackspace = u"⌫";
    static constexpr QStringView kNumbers = u"123";
    static constexpr QStringView kLetters = u"ABC";
    static constexpr QStringView kSpace = u"空格";
    static constexpr QStringView kReturn = u"换行";

    explicit KeyboardView(QWidget *parent = nullptr);

    // The input the keys type into.
    void setTarget(QWidget *input);
    QWidget *target() const { return m_target; }

    Page page() const { return m_page; }
    void setPage(Page page);

    // The key labelled `label` on the current page, in this view's coordinates; empty when there is none.
    QRect keyRect(QStringView label) const;

    // Shows the panel along the bottom of its parent, sliding in over `duration` milliseconds.
    void slideIn(int height, int duration);
    // Takes the panel away, sliding out over `duration` milliseconds.
    void slideOut(int duration);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Kind { Character, Shift, Backspace, PageToggle, Space, Return };
    struct Key
    {
        Kind kind = Kind::Character;
        QString label;
        QRectF rect;
    };

    void layoutKeys();
    int keyAt(const QPoint &pos) const;
    void activate(const Key &key);
    void sendKey(int code, const QString &text);

    QPointer<QWidget> m_target;
    Page m_page = Page::Letters;
    QVector<Key> m_keys;
    int m_pressed = -1;
};

} // namespace clawplay
