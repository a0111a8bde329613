#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class QWidget;

namespace clawplay {
class AlertController;
}

// The in-window alerts and sheets on screen, in every window, each window's top alert last.
QList<clawplay::AlertController *> visibleAlerts();
// The text a test compares: "title|message" of each alert on screen.
QStringList visibleAlertTexts();
// A tap where a player would tap: the press and release go to the widget under `point` (window coordinates).
// Returns false when nothing lies there.
bool tapWindow(QWidget *window, QPoint point);
// Taps the action titled `title` of `alert` where its button is drawn on the window; false when the button
// is not on screen there (hidden, or covered by something else).
bool tapAlertAction(clawplay::AlertController *alert, const QString &title);
// Closes every alert on screen without running an action, and lets the closed ones go.
void dismissAlerts();
