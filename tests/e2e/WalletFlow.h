#pragma once

#include "LaunchHarness.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "services/DataUtil.h"
#include "wallet/ProductTileGrid.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Steps the wallet tests take the way a player does: a signed-in session, screens pushed on the current
// stack, taps at window coordinates, and the alerts on show.
namespace walletflow {

// Signs the test user in through a back-end session (the sign-in screens have their own tests).
inline void signIn(LaunchHarness &harness, const QString &userId = QStringLiteral("10001"))
{
    const QJsonObject session = harness.backend().createSession(userId);
    clawplay::DataUtil::setUserID(userId);
    clawplay::DataUtil::setUuid(session.value(QStringLiteral("uuid")).toString());
    clawplay::DataUtil::setUserName(QStringLiteral("demo01"));
}

// The launch chain has stored the addresses and the configuration.
inline bool launchChainDone()
{
    return !clawplay::DataUtil::configMsg().isEmpty() && !clawplay::DataUtil::payServerPath().isEmpty();
}

// A fresh start of the program against a fresh back-end, signed in.
inline bool launchSignedIn(LaunchHarness &harness)
{
    harness.launch();
    if (!QTest::qWaitFor(launchChainDone, 10000))
        return false;
    signIn(harness);
    return true;
}

// The coins of a user as the back-end holds them (-1 for an unknown user).
inline int backendCoins(LaunchHarness &harness, const QString &userId = QStringLiteral("10001"))
{
    for (const QJsonValue &user : harness.backend().state().value(QStringLiteral("users")).toArray()) {
        if (user.toObject().value(QStringLiteral("userId")).toString() == userId)
            return user.toObject().value(QStringLiteral("coins")).toInt();
    }
    return -1;
}

// Gives a user `points` at the back-end (the first user of the seed unless named).
inline void setBackendPoints(LaunchHarness &harness, int points,
                             const QString &userId = QStringLiteral("10001"))
{
    QJsonArray users = harness.backend().state().value(QStringLiteral("users")).toArray();
    for (int i = 0; i < users.size(); ++i) {
        QJsonObject user = users.at(i).toObject();
        if (user.value(QStringLiteral("userId")).toString() != userId)
            continue;
        user.insert(QStringLiteral("points"), points);
        users.replace(i, user);
    }
    harness.backend().setState({{QStringLiteral("users"), users}});
}

inline void push(LaunchHarness &harness, clawplay::ViewController *screen)
{
    harness.topScreen()->navigationController()->pushViewController(screen, false);
}

// Whether a finger at the middle of `widget` lands on it: it is shown, on the window and not covered there.
inline bool reaches(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->rect().contains(at) ? window->childAt(at) : nullptr;
    return target && (target == widget || widget->isAncestorOf(target));
}

// Taps what the player sees at the middle of `widget`, as a finger does: the event goes to whatever is on
// top there. A widget still covered (by the loading overlay of a request, say) is waited for, up to ten
// seconds; one that is hidden, off-screen or stays covered is not tapped, and false comes back.
inline bool tap(QWidget *widget)
{
    const QPointer<QWidget> guard(widget);
    if (!QTest::qWaitFor([&guard] { return reaches(guard); }, 10000))
        return false;
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(at);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    return true;
}

// A finger on the window at the middle of `widget`: the press goes to what is on top there, and the
// release, as Qt hands it, to the widget that got the press, at the same point of the window, wherever
// that widget has moved in between (the page scrolls when the keyboard goes). False when the widget is
// hidden, off-screen or covered.
inline bool fingerTap(QWidget *widget)
{
    const QPointer<QWidget> guard(widget);
    if (!QTest::qWaitFor([&guard] { return reaches(guard); }, 10000))
        return false;
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QPointer<QWidget> target = window->childAt(at);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    if (target)
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    return true;
}

inline QList<clawplay::CustomAlert *> customAlerts()
{
    QList<clawplay::CustomAlert *> alerts;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *alert = qobject_cast<clawplay::CustomAlert *>(widget); alert && alert->isVisible())
            alerts.append(alert);
    }
    return alerts;
}

// The messages of the shared alerts on show.
inline QStringList customAlertTexts()
{
    QStringList texts;
    for (clawplay::CustomAlert *alert : customAlerts())
        texts.append(alert->msgLabel() ? alert->msgLabel()->text() : QString());
    return texts;
}

// Taps the ok button of the shared alert on show that says `text`. A screen underneath may put the loading
// overlay over the whole window after the alert came up (the points page reloads its list when an exchange
// succeeds); tap waits until the overlay has gone.
inline bool tapAlertOk(const QString &text)
{
    for (clawplay::CustomAlert *alert : customAlerts()) {
        if (alert->msgLabel() && alert->msgLabel()->text() == text)
            return tap(alert->okButton());
    }
    return false;
}

// A product as "coin/order/product/info" lists it; an undefined price or coins is left out.
inline QJsonObject product(const QJsonValue &price, const QJsonValue &coins)
{
    QJsonObject item{{"productId", QStringLiteral("tile.%1").arg(coins.toString())}};
    if (!price.isUndefined())
        item.insert("price", price);
    if (!coins.isUndefined())
        item.insert("coins", coins);
    return item;
}

// The two lines of every tile of `grid`, "first|second".
inline QStringList tileTexts(const ProductTileGrid *grid)
{
    QStringList texts;
    for (int i = 0; i < grid->count(); ++i) {
        const QList<QLabel *> lines = grid->tile(i)->findChildren<QLabel *>();
        texts.append(lines.at(0)->text() + QLatin1Char('|') + lines.at(1)->text());
    }
    return texts;
}

inline void closeCustomAlerts()
{
    for (clawplay::CustomAlert *alert : customAlerts())
        alert->hideCustomAlert();
}

} // namespace walletflow
