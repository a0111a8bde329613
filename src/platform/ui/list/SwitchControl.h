#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace clawplay {

// An on/off switch: a rounded track, filled with the on-colour when on, and a white knob that slides.
// A click flips it and emits toggled().
class SwitchControl final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchControl)

public:
    explicit SwitchControl(QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on, bool animated = false);
    QColor onTintColor() const { return m_onTint; }
    void setOnTintColor(const QColor &colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QColor m_onTint = QColor(0x4c, 0xd9, 0x64);
    // 0 = off position, 1 = on position.
    qreal m_position = 0;
    QVariantAnimation *m_animation;
};

} // namespace clawplay
