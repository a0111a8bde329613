#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace clawplay {

// What the shared widgets need of the window and resource layer, in one place: the key window that holds
// alerts, masks, overlays and toasts, the screen size, named pictures, colours and the small animations.
class WidgetSupport final
{
public:
    WidgetSupport() = delete;

    // The window above every screen; alerts and masks are added to it. Tests may pin one.
    static QWidget *keyWindow();
    static void setKeyWindowForTesting(QWidget *window);
    // The main screen's size in points.
    static QSize screenSize();

    // A picture by the name screens use ("CloseBtn.png"), drawn at `size` (its natural size when empty).
    static QPixmap picture(const QString &name, QSize size = {});
    static QColor color(const QString &hex, qreal alpha = 1.0);
    // A font of `pixelSize` points, optionally bold.
    static QFont font(int pixelSize, bool bold = false);
    // A localised text by key.
    static QString localized(const QString &key);

    static bool animationsEnabled();
    static void popIn(QWidget *widget, int ms);
    static void fadeTo(QWidget *widget, qreal opacity, int ms, std::function<void()> done = {});
    static void startRotating(QWidget *widget, int msPerTurn);
};

} // namespace clawplay
