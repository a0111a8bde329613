/*
 * Collects the boxes in two passes over the application's widgets.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

QList<QMessageBox *> visibleMessageBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    for (QWidget *widget : QApplication::allWidgets()) {
        // A box that is a window was already taken above; without this test it would be listed
        // twice.
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible() && !box->isWindow())
            boxes << box;
    }
    return boxes;
}
