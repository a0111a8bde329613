#pragma once

#include <QList>

class QMessageBox;

// The message boxes on screen (tip alerts and the like): those shown as windows first, then those
// embedded in another widget.
QList<QMessageBox *> visibleMessageBoxes();
