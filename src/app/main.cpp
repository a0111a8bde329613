#include "app/AppDelegate.h"
#include "platform/ui/ScreenMetrics.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

// The screen options of the window until the program's settings are read in one place:
// --screen WxH (points) and --pad.
clawplay::ScreenMetrics screenFromArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Screen size in points."),
                                    QStringLiteral("WxH"));
    const QCommandLineOption pad(QStringLiteral("pad"), QStringLiteral("Tablet screen."));
    parser.addOptions({screen, pad});
    parser.parse(arguments);
    QSize size;
    const QStringList parts = parser.value(screen).split(QLatin1Char('x'));
    if (parts.size() == 2)
        size = QSize(parts.at(0).toInt(), parts.at(1).toInt());
    return clawplay::ScreenMetrics::forSize(size, parser.isSet(pad));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ClawPlay"));
    clawplay::ScreenMetrics::setCurrent(screenFromArguments(QApplication::arguments()));
    AppDelegate delegate;
    delegate.didFinishLaunching();
    return QApplication::exec();
}
