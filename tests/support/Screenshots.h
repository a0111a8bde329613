#pragma once

#include <QString>

class QWidget;

// Saves what `widget` shows as $CLAWPLAY_SCREENSHOT_DIR/<name>.png (build/screenshots when the variable
// is not set) so that a person can look at a screen a test drove. Returns the file's path, or "" when
// it could not be written.
QString saveScreenshot(QWidget *widget, const QString &name);
