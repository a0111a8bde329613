#pragma once

#include <QEasingCurve>
#include <QPoint>
#include <functional>

class QAbstractAnimation;
class QWidget;

namespace clawplay {

// Small view animations, and the one switch that turns every animation of the program off (tests do).
// With animations off each helper puts the widget in its final state at once and runs `done` before it
// returns. `done` never runs when the widget is destroyed first.
class Animations final
{
public:
    Animations() = delete;

    // On by default; the environment variable CLAWPLAY_ANIMATIONS=0 turns them off at start.
    static bool isEnabled();
    static void setEnabled(bool enabled);

    // Opacity from its current value (fadeIn starts at 0) to the target.
    static void fadeIn(QWidget *widget, int ms, std::function<void()> done = {});
    static void fadeOut(QWidget *widget, int ms, std::function<void()> done = {});
    static void fadeTo(QWidget *widget, qreal opacity, int ms, std::function<void()> done = {});
    // A pop-in: the widget grows from half size past its full size and settles, fading in.
    static void popIn(QWidget *widget, int ms, std::function<void()> done = {});
    // Moves the widget between two positions in its parent.
    static void slide(QWidget *widget, QPoint from, QPoint to, int ms, std::function<void()> done = {},
                      QEasingCurve curve = QEasingCurve::OutCubic);
    // Turns the widget's drawing round its centre, once per `msPerTurn`, until stopped or destroyed.
    // With animations off the widget stays upright.
    static void startRotating(QWidget *widget, int msPerTurn = 1000);
    static void stopRotating(QWidget *widget);
    static bool isRotating(const QWidget *widget);

    // Starts `animation` (owned by the caller's parent) or, with animations off, jumps it to its end.
    static void run(QAbstractAnimation *animation, std::function<void()> done);

    // The current drawing opacity, scale and rotation (degrees) of a widget (1, 1, 0 when untouched).
    static qreal opacity(const QWidget *widget);
    static qreal scale(const QWidget *widget);
    static qreal rotation(const QWidget *widget);
};

} // namespace clawplay
