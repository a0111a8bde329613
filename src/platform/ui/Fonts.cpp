/*
 * Copies the application font and sets a whole pixel size of at least 1; 12.5 gives 13.
 */
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QtMath>

namespace clawplay {

QFont systemFont(qreal points)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, qRound(points)));
    return font;
}

QFont boldSystemFont(qreal points)
{
    QFont font = systemFont(points);
    font.setBold(true);
    return font;
}

} // namespace clawplay
