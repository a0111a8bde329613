#pragma once

#include <QString>

class QLabel;

// Pictures of the doll screens: the named placeholder at once, then the picture at the picture base
// followed by `path`, fitted into the label (whole picture, or filling it cut to size, or as a circle).
namespace DollImage {

enum class Mode { AspectFit, AspectFill, Circle };

void show(QLabel *label, const QString &path, const QString &placeholder, Mode mode);
// Pictures asked for that have neither arrived nor failed yet (main thread).
int pendingLoads();
// The picture base followed by `path`.
QString url(const QString &path);

} // namespace DollImage
