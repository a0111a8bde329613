#include "BackendServer.h"
#include "Modules.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The back-end draws pictures (camera frames, generated images) but never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clawplay-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ClawPlay local back-end (loopback only)"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("HTTP port (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("JSON file with the initial state."),
                                        QStringLiteral("file"),
                                        QStringLiteral(CLAWPLAY_BACKEND_SEED_DIR "/test.json"));
    const QCommandLineOption wsPortOption(QStringLiteral("ws-port"),
                                          QStringLiteral("WebSocket port (0: any free port)."),
                                          QStringLiteral("port"), QStringLiteral("0"));
    parser.addOptions({portOption, seedOption, wsPortOption});
    parser.process(app);

    backend::BackendServer server;
    const QString seed = parser.value(seedOption);
    if (!server.loadSeed(seed)) {
        std::fprintf(stderr, "clawplay-backend: cannot read seed %s\n", qPrintable(seed));
        return 1;
    }
    backend::registerModules(server);
    const quint16 port = server.start(static_cast<quint16>(parser.value(portOption).toUInt()),
                                      static_cast<quint16>(parser.value(wsPortOption).toUInt()));
    if (!port) {
        std::fprintf(stderr, "clawplay-backend: cannot listen\n");
        return 1;
    }
    // First line: the port, for whoever started us.
    std::printf("%u\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "clawplay-backend: http %s, websockets %s\n", qPrintable(server.httpBase()),
                 qPrintable(server.webSocketBase()));
    return app.exec();
}
