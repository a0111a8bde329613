/*
 * Hooks a plain widget up to TapGesture, which handles its taps.
 */
#include "widgets/TapArea.h"

#include "widgets/TapGesture.h"

namespace clawplay {

TapArea::TapArea(QWidget *parent, std::function<void()> action) : QWidget(parent)
{
    TapGesture::attach(this, std::move(action));
}

} // namespace clawplay
