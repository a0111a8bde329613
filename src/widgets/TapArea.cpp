#include "widgets/TapArea.h"

#include <QMouseEvent>

namespace clawplay {

TapArea::TapArea(QWidget *parent, std::function<void()> action) : QWidget(parent), m_action(std::move(action))
{
}

void TapArea::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TapArea::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (rect().contains(event->position().toPoint()) && m_action)
        m_action();
}

} // namespace clawplay
