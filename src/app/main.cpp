/*
 * Starts the program in a fixed order: the configuration is loaded from the command line, the
 * screen metrics are derived from it, and only then does the delegate launch.
 */
#include "app/AppDelegate.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/ScreenMetrics.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ClawPlay"));
    QApplication::setApplicationVersion(QStringLiteral(CLAWPLAY_VERSION));
    clawplay::AppConfig::instance().load(QApplication::arguments());
    clawplay::ScreenMetrics::setCurrent(clawplay::ScreenMetrics::fromConfig(clawplay::AppConfig::instance()));
    AppDelegate delegate;
    delegate.didFinishLaunching();
    return QApplication::exec();
}
