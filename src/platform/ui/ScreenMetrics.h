#pragma once

#include <QRect>
#include <QSize>

namespace clawplay {

class AppConfig;

// The size and kind of the one emulated device screen, in points (one point = one device-independent
// pixel). Every screen lays itself out from these numbers, as it would from the phone's main screen.
struct ScreenMetrics
{
    int width = 375;
    int height = 667;
    bool isPad = false;
    // Device pixels per point of the display the window is on.
    qreal scale = 1.0;

    QSize size() const { return {width, height}; }
    QRect bounds() const { return {0, 0, width, height}; }

    // The metrics in force; phone defaults (375 x 667) until set.
    static const ScreenMetrics &current();
    static void setCurrent(const ScreenMetrics &metrics);
    // Metrics for a screen of `size` (an invalid size keeps the phone or tablet default), with the scale
    // of the primary display.
    static ScreenMetrics forSize(QSize size, bool isPad);
    // Metrics from the settings "screen" (WxH) and "pad"; a pad without a size is 768 x 1024.
    static ScreenMetrics fromConfig(const AppConfig &config);
};

} // namespace clawplay
