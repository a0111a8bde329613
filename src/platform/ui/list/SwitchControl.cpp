/*
 * A checkable button painted as a sliding switch. The checked state is the truth, while a separate
 * position from 0 to 1 drives both the track colour and the knob. setOn() either slides that
 * position with the animation or sets it at once, and clicks go through it too.
 */
#include "platform/ui/list/SwitchControl.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace clawplay {

SwitchControl::SwitchControl(QWidget *parent)
    : QAbstractButton(parent), m_animation(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
    m_animation->setDuration(150);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
}

QSize SwitchControl::sizeHint() const
{
    return {51, 31};
}

void SwitchControl::setOnTintColor(const QColor &colour)
{
    m_onTint = colour;
    update();
}

void SwitchControl::setOn(bool on, bool animated)
{
    // Must come before setChecked(), since checkStateSet() leaves the position alone while the
    // animation runs.
    m_animation->stop();
    const bool was = isChecked();
    // A change emits toggled() from here, before the slide starts.
    setChecked(on);
    if (animated && was != on) {
        m_animation->setStartValue(was ? 1.0 : 0.0);
        m_animation->setEndValue(on ? 1.0 : 0.0);
        m_animation->start();
    } else {
        m_position = on ? 1.0 : 0.0;
        update();
    }
}

void SwitchControl::checkStateSet()
{
    // Covers a direct setChecked(), which moves the knob without a slide.
    if (m_animation->state() != QAbstractAnimation::Running)
        m_position = isChecked() ? 1.0 : 0.0;
    update();
}

void SwitchControl::nextCheckState()
{
    // Replaces the plain flip of the base class so that a click slides.
    setOn(!isChecked(), true);
}

void SwitchControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor off(0xe5, 0xe5, 0xea);
    QColor fill;
    // Blends each channel by position: 0 gives the off grey, 1 the on-colour, 0.5 the midpoint.
    fill.setRgbF(off.redF() + (m_onTint.redF() - off.redF()) * m_position,
                 off.greenF() + (m_onTint.greenF() - off.greenF()) * m_position,
                 off.blueF() + (m_onTint.blueF() - off.blueF()) * m_position);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    // At 51 x 31 the track is 50 x 30 and the knob 26, so x runs from 2.5 to 22.5, leaving 2 at
    // either end.
    const qreal x = track.left() + 2 + (track.width() - knob - 4) * m_position;
    // The faint disc one unit lower is painted first, so it shows only as a shadow under the knob.
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (!isEnabled())
        painter.fillRect(rect(), QColor(255, 255, 255, 120));
}

} // namespace clawplay
