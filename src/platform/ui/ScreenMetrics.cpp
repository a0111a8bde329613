/*
 * Keeps the one set of screen measurements in force and builds new sets from a size or from the
 * settings; building one does not put it in force until setCurrent() is called.
 */
#include "platform/ui/ScreenMetrics.h"

#include "platform/core/AppConfig.h"

#include <QGuiApplication>
#include <QScreen>

namespace clawplay {

namespace {
ScreenMetrics &currentMetrics()
{
    static ScreenMetrics metrics;
    return metrics;
}
} // namespace

const ScreenMetrics &ScreenMetrics::current()
{
    return currentMetrics();
}

// Overwrites the shared object, so references already obtained from current() see the new values.
void ScreenMetrics::setCurrent(const ScreenMetrics &metrics)
{
    currentMetrics() = metrics;
}

ScreenMetrics ScreenMetrics::forSize(QSize size, bool isPad)
{
    ScreenMetrics metrics;
    metrics.isPad = isPad;
    // A zero width or height also counts as no size.
    if (size.isValid() && !size.isEmpty()) {
        metrics.width = size.width();
        metrics.height = size.height();
    } else if (isPad) {
        metrics.width = 768;
        metrics.height = 1024;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        metrics.scale = screen->devicePixelRatio();
    return metrics;
}

ScreenMetrics ScreenMetrics::fromConfig(const AppConfig &config)
{
    // Without the setting, an invalid size makes forSize() choose the default.
    const bool sizeGiven = !config.value(QStringLiteral("screen")).isEmpty();
    return forSize(sizeGiven ? config.screenSize() : QSize(), config.isPad());
}

} // namespace clawplay
