/*
 * Finds, taps and closes the in-window alerts of all top-level widgets. Taps are aimed at a point
 * of the window, so a covered button cannot be pressed by mistake.
 */
#include "Alerts.h"

#include "platform/ui/AlertController.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using clawplay::AlertController;

QList<AlertController *> visibleAlerts()
{
    QList<AlertController *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets())
        alerts += AlertController::visibleAlerts(widget);
    return alerts;
}

QStringList visibleAlertTexts()
{
    QStringList texts;
    for (const AlertController *alert : visibleAlerts())
        texts.append(alert->title() + QLatin1Char('|') + alert->message());
    return texts;
}

bool tapWindow(QWidget *window, QPoint point)
{
    QWidget *target = window ? window->childAt(point) : nullptr;
    if (!target)
        return false;
    // The click needs the target's own coordinates: a point at (50, 40) on a child placed at (30,
    // 30) becomes (20, 10).
    const QPoint local = target->mapFrom(window, point);
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    return true;
}

bool tapAlertAction(AlertController *alert, const QString &title)
{
    if (!alert)
        return false;
    const int index = alert->actionTitles().indexOf(title);
    QPushButton *button = index >= 0 ? alert->actionButtons().value(index) : nullptr;
    if (!button || !button->isVisible())
        return false;
    QWidget *window = button->window();
    const QPoint centre = button->mapTo(window, button->rect().center());
    QWidget *target = window->childAt(centre);
    // The widget at the centre may be the button or a child drawn on it; anything else covers it.
    if (target != button && !button->isAncestorOf(target))
        return false;
    return tapWindow(window, centre);
}

void dismissAlerts()
{
    for (AlertController *alert : visibleAlerts())
        alert->dismiss();
    // Deferred deletions normally wait for the event loop, so they are carried out here before
    // returning.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
