#pragma once

#include <QFont>

namespace clawplay {

// The system font at a size in points. Sizes are pixel sizes: one point is one device-independent
// pixel, whatever the desktop's DPI (QFont::setPointSize would scale them by it).
QFont systemFont(qreal points);
QFont boldSystemFont(qreal points);

} // namespace clawplay
