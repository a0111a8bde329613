/*
 * Grabs a widget into a PNG under a folder it creates when needed; a null widget, a failed folder
 * or a failed save gives an empty string.
 */
#include "Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

QString saveScreenshot(QWidget *widget, const QString &name)
{
    if (!widget)
        return {};
    QString dir = qEnvironmentVariable("CLAWPLAY_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().absoluteFilePath(QStringLiteral("build/screenshots"));
    if (!QDir().mkpath(dir))
        return {};
    // The name is a file name, never a path.
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    // With separators already replaced, "../a" is ".._a" here and becomes "_.._a", so no name is
    // empty or hidden.
    if (file.isEmpty() || file.startsWith(QLatin1Char('.')))
        file.prepend(QLatin1Char('_'));
    const QString path = QDir(dir).absoluteFilePath(file + QStringLiteral(".png"));
    return widget->grab().save(path, "PNG") ? path : QString();
}
