#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace clawplay {

// The application's pictures, looked up by the names the screens use: "LoginBg.png" (also "LoginBg",
// "LoginBg@2x.png") is the SVG source ":/images/LoginBg.svg"; a raster file of the same base name is
// taken when there is no SVG. SVGs are drawn at the size asked for, sharp at the screen's scale.
// A missing or unreadable picture gives a visible placeholder (a magenta cross) and is recorded, so a
// test can fail on it; nothing crashes on a bad name.
class NamedImage final
{
public:
    NamedImage() = delete;

    // The resource path the name resolves to ("" when there is none).
    static QString resourcePath(const QString &name);
    static bool exists(const QString &name);

    // The picture's own size in points: the SVG's viewBox (or width and height). Invalid when missing.
    static QSize intrinsicSize(const QString &name);

    // The picture at `size` points (its intrinsic size when `size` is invalid); with KeepAspectRatio the
    // drawing keeps its proportions and is centred on a transparent pixmap of `size`.
    static QPixmap pixmap(const QString &name, QSize size = {},
                          Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);
    static QIcon icon(const QString &name, QSize size = {});

    // The magenta-cross placeholder at `size`.
    static QPixmap placeholder(QSize size);

    // Names asked for that did not resolve, in the order first asked, and the reset for tests.
    static QStringList missingNames();
    static void clearMissingNames();
};

} // namespace clawplay
