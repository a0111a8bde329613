#include "widgets/TapGesture.h"

#include <QMouseEvent>
#include <QWidget>

namespace clawplay {

TapGesture::TapGesture(QWidget *widget, std::function<void()> action)
    : QObject(widget), m_widget(widget), m_action(std::move(action))
{
    widget->installEventFilter(this);
}

void TapGesture::attach(QWidget *widget, std::function<void()> action)
{
    new TapGesture(widget, std::move(action));
}

bool TapGesture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        event->accept();
        return true;
    case QEvent::MouseButtonRelease: {
        // The position is the widget's own also when the release came up from a child.
        const bool tap =
            m_pressed && m_widget->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        m_pressed = false;
        event->accept();
        // A copy: the action may delete the widget, and this filter with it.
        if (const std::function<void()> action = m_action; tap && action)
            action();
        return true;
    }
    default:
        return false;
    }
}

} // namespace clawplay
