/*
 * Resolves a picture name to a resource path, then draws that SVG or raster file into a pixmap at
 * the requested size and the screen's scale. Finished pixmaps go into a shared cache, and sizes
 * are remembered per path. Names that cannot be resolved or drawn end in a placeholder and one
 * warning each. The caches and the list of missing names are function-level statics shared by all
 * callers.
 */
#include "platform/ui/NamedImage.h"

#include "platform/ui/ScreenMetrics.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace clawplay {

namespace {

constexpr QSize kPlaceholderSize(40, 40);

QStringList &missing()
{
    static QStringList names;
    return names;
}

// Records the name as the caller wrote it, so "A" and "A.png" count as two entries though both
// resolve alike.
void recordMissing(const QString &name)
{
    if (!missing().contains(name)) {
        missing().append(name);
        qWarning("NamedImage: no picture named \"%s\"", qPrintable(name));
    }
}

// "Dir/LoginBg@2x.png" -> "Dir/LoginBg"
QString baseName(const QString &name)
{
    static const QRegularExpression suffix(QStringLiteral("(@[23]x)?\\.(png|jpe?g|gif|svg|webp|bmp)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString base = name.trimmed();
    base.remove(suffix);
    return base;
}

// The scale is part of the key because the same picture at the same point size needs other pixels
// on a screen of another scale.
QString cacheKey(const QString &path, QSize size, Qt::AspectRatioMode mode, qreal scale)
{
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(path)
        .arg(size.width())
        .arg(size.height())
        .arg(int(mode))
        .arg(scale);
}

QCache<QString, QPixmap> &pixmapCache()
{
    // Keyed by path, size, mode and scale; the cost is the pixmap's size in kilobytes.
    static QCache<QString, QPixmap> cache(32 * 1024);
    return cache;
}

QSizeF svgSize(QSvgRenderer &renderer)
{
    const QRectF box = renderer.viewBoxF();
    if (box.isValid() && !box.isEmpty())
        return box.size();
    return renderer.defaultSize();
}

// Places the content centred in the target. For content of 100x50 and a target of 40x40,
// KeepAspectRatio gives 40x20 at (0, 10); KeepAspectRatioByExpanding gives 80x40 at (-20, 0),
// whose sides fall outside the image and are cut off.
QRectF fitted(QSizeF content, QSize target, Qt::AspectRatioMode mode)
{
    if (mode == Qt::IgnoreAspectRatio || content.isEmpty())
        return QRectF(QPointF(0, 0), target);
    const QSizeF scaled = content.scaled(target, mode);
    return QRectF(QPointF((target.width() - scaled.width()) / 2, (target.height() - scaled.height()) / 2),
                  scaled);
}

} // namespace

QString NamedImage::resourcePath(const QString &name)
{
    // A full resource path is taken literally, with no suffix removal and no search for another
    // format.
    if (name.startsWith(QLatin1String(":/")))
        return QFile::exists(name) ? name : QString();
    const QString base = baseName(name);
    if (base.isEmpty() || base.contains(QLatin1String("..")))
        return {};
    const QString svg = QStringLiteral(":/images/%1.svg").arg(base);
    if (QFile::exists(svg))
        return svg;
    // The extension in the name has no say in the choice: "A.jpg" gives A.svg if it exists, then
    // A.png, and only then A.jpg.
    for (const char *ext : {"png", "jpg", "jpeg", "gif", "webp"}) {
        const QString raster = QStringLiteral(":/images/%1.%2").arg(base, QLatin1String(ext));
        if (QFile::exists(raster))
            return raster;
    }
    return {};
}

bool NamedImage::exists(const QString &name)
{
    return !resourcePath(name).isEmpty();
}

QSize NamedImage::intrinsicSize(const QString &name)
{
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return {};
    // Resources do not change while the program runs.
    static QHash<QString, QSize> known;
    if (const auto it = known.constFind(path); it != known.cend())
        return *it;
    QSize size;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (renderer.isValid())
            size = svgSize(renderer).toSize();
    } else {
        // The reader reports the size without decoding the whole picture.
        size = QImageReader(path).size();
    }
    // An invalid size is stored too, so an unreadable file is not opened again just to measure it.
    known.insert(path, size);
    return size;
}

QPixmap NamedImage::placeholder(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        size = kPlaceholderSize;
    QPixmap pixmap(size);
    pixmap.fill(QColor(255, 0, 255, 60));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 0, 255), 2));
    // Inset by half the pen's width of 2, so the frame's stroke is not cut at the pixmap's edge.
    const QRectF r = QRectF(pixmap.rect()).adjusted(1, 1, -1, -1);
    painter.drawRect(r);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    return pixmap;
}

QPixmap NamedImage::pixmap(const QString &name, QSize size, Qt::AspectRatioMode mode)
{
    const QString path = resourcePath(name);
    if (path.isEmpty()) {
        recordMissing(name);
        return placeholder(size);
    }
    const QSize own = intrinsicSize(name);
    // One unusable dimension discards both: a request for 20x0 gets the picture's own size.
    if (!size.isValid() || size.isEmpty())
        size = own;
    if (!size.isValid() || size.isEmpty()) {
        recordMissing(name);
        return placeholder(kPlaceholderSize);
    }
    const qreal scale = std::max<qreal>(1.0, ScreenMetrics::current().scale);
    const QString key = cacheKey(path, size, mode, scale);
    if (const QPixmap *cached = pixmapCache().object(key))
        return *cached;

    // The image is allocated in device pixels but painted in points: 40x40 at scale 2 is 80x80
    // pixels, and the device pixel ratio set below lets the drawing code go on using 40x40.
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    {
        // The enclosing block ends the painter before the image is converted to a pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
            QSvgRenderer renderer(path);
            // Failures return before the cache is filled, so a later request tries the file again.
            if (!renderer.isValid()) {
                painter.end();
                recordMissing(name);
                return placeholder(size);
            }
            // The rectangle from fitted() already has the right proportions, so the renderer must
            // fill it exactly.
            renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
            renderer.render(&painter, fitted(svgSize(renderer), size, mode));
        } else {
            const QImage source(path);
            if (source.isNull()) {
                painter.end();
                recordMissing(name);
                return placeholder(size);
            }
            painter.drawImage(fitted(source.size(), size, mode), source);
        }
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    // Copied before the insert because the cache takes ownership and may delete the object at once
    // if its cost exceeds the limit. The cost is at least 1, so that tiny pixmaps also count.
    const QPixmap result = *pixmap;
    pixmapCache().insert(key, pixmap, std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return result;
}

QIcon NamedImage::icon(const QString &name, QSize size)
{
    return QIcon(pixmap(name, size));
}

QStringList NamedImage::missingNames()
{
    return missing();
}

void NamedImage::clearMissingNames()
{
    missing().clear();
}

} // namespace clawplay
