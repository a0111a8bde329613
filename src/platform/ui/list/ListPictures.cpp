/*
 * Renders an SVG resource, found by a picture's base name, into a transparent pixmap sized for the
 * screen's pixel ratio.
 */
#include "platform/ui/list/ListPictures.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace clawplay {

QPixmap ListPictures::named(const QString &name, QSize size)
{
    QSvgRenderer renderer(QStringLiteral(":/images/%1.svg").arg(QFileInfo(name).completeBaseName()));
    if (!renderer.isValid())
        return {};
    if (size.isEmpty())
        size = renderer.defaultSize();
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // At ratio 2 a 10 x 10 picture gets 20 x 20 pixels; setting the ratio after painting makes it
    // show as 10 x 10 again.
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace clawplay
