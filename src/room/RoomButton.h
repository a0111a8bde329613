#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QMargins>

namespace clawplay {

// A button of the room drawn from named pictures, one per state (normal, highlighted while pressed,
// selected, disabled; a missing one falls back to normal), with a title per state over it. Background
// pictures fill the button; plain pictures keep their proportions.
class RoomButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomButton)
public:
    enum class State { Normal, Highlighted, Selected, Disabled };

    explicit RoomButton(QWidget *parent = nullptr);
    ~RoomButton() override;

    void setImage(State state, const QString &name, bool background = true);
    void setTitle(State state, const QString &title);
    QString title(State state) const { return m_titles.value(int(state)); }
    // The title shown now (by the button's current state).
    QString currentTitle() const;
    QString currentImage() const;
    void setTitleColor(State state, const QColor &color);
    // Insets of the title's box (negative values grow it), as top, left, bottom, right.
    void setTitleInsets(qreal top, qreal left, qreal bottom, qreal right);
    void setTitleShadow(bool shadow)
    {
        m_shadow = shadow;
        update();
    }
    // Selected is the button's own flag (checked state), set by the screens.
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A press that the system takes away (the touch is cancelled, the window loses focus, the button
    // hides or loses its mouse grab) ends as a release, so whoever listens to released() hears the end
    // of every press.
    bool event(QEvent *event) override;

private:
    State current() const;

    QHash<int, QString> m_images;
    QHash<int, QString> m_titles;
    QHash<int, QColor> m_colors;
    bool m_background = true;
    bool m_selected = false;
    bool m_shadow = false;
    bool m_held = false; // between a pressed() and its released()
    QMarginsF m_insets;
};

} // namespace clawplay
