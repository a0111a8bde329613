#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace clawplay {

// A tap on a widget: a press of the left button on it (or on a child that lets the press through) that is
// released inside it runs the action. The press is taken, so nothing beneath the widget reacts.
class TapGesture final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapGesture)
public:
    // Watches `widget` for taps for as long as it lives.
    static void attach(QWidget *widget, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TapGesture(QWidget *widget, std::function<void()> action);

    QWidget *m_widget;
    std::function<void()> m_action;
    bool m_pressed = false;
};

} // namespace clawplay
