/*
 * Sets up a bare scroll area once, in its constructor; scrolling depends on the size its owner
 * gives the content widget.
 */
#include "widgets/PlainScrollArea.h"

#include <QPalette>

namespace clawplay {

PlainScrollArea::PlainScrollArea(const QColor &background, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    setWidget(content);
    QPalette palette = this->palette();
    // Both roles get the colour, so the viewport fill is the same whichever one it uses.
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

PlainScrollArea::~PlainScrollArea() = default;

} // namespace clawplay
