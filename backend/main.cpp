/*
 * Starts the local back-end as a console process and runs it until the event loop ends. The
 * command line is read first, then the seed fills the server's state, and a kept state may replace
 * it before the modules register and work on it. The store is handed over after the modules, and
 * the listeners open later still, so no request meets a half-built server. Failures up to that
 * point go to stderr and end the process with 1. A normal start prints the HTTP port on stdout for
 * the parent process.
 */
#include "BackendServer.h"
#include "Modules.h"
#include "ShippingService.h"
#include "SimulatedPlayer.h"
#include "StateStore.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 0 and the notifier watches end 1. The pair is global because a
// signal handler is given no pointer to any context.
int quitPipe[2] = {-1, -1};

// SIGTERM and SIGINT (run-demo's end, Ctrl+C) end the event loop instead of the process, so that the
// state's database and its lock are closed in order. Only a write is safe inside the handler.
void installQuitOnSignals()
{
    // Without the pair no handler is installed, and both signals keep their default action of
    // ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, quitPipe) != 0)
        return;
    // The application owns the notifier, so it has to exist before this function is called. The
    // notifier's slot runs in the event loop, where ordinary Qt calls are allowed, unlike in the
    // handler.
    auto *notifier = new QSocketNotifier(quitPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        // The byte is never read, so the socket stays readable and an enabled notifier would fire
        // again on the next round.
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = [](int) {
        // The value does not matter, only that something arrives and wakes the loop.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(quitPipe[0], &byte, 1);
    };
    ::sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

// The server is declared after the application object and so is destroyed before it: its last save
// still runs while the application exists.
int main(int argc, char *argv[])
{
    // The back-end draws pictures (camera frames, generated images) but never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked in this constructor, so the variable has to be set before it.
    // A value given by the caller is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clawplay-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ClawPlay local back-end (loopback only)"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("HTTP port (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"), QStringLiteral("JSON file with the initial state."), QStringLiteral("file"),
        QStringLiteral(CLAWPLAY_BACKEND_SEED_DIR "/test.json"));
    const QCommandLineOption wsPortOption(QStringLiteral("ws-port"),
                                          QStringLiteral("WebSocket port (0: any free port)."),
                                          QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep-state"),
        QStringLiteral(
            "Keep the state in the user's data folder (%1) and continue from it at the next start.")
            .arg(backend::StateStore::defaultFileName()));
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("Keep the state in this SQLite file instead."),
                                            QStringLiteral("file"));
    const QCommandLineOption freshOption(QStringLiteral("fresh"),
                                         QStringLiteral("Start from the seed, replacing the kept state."));
    const QCommandLineOption simulateOption(QStringLiteral("simulate"),
                                            QStringLiteral("Run the seed's simulated second player."));
    const QCommandLineOption shippingOption(
        QStringLiteral("shipping-delay"),
        QStringLiteral("Seconds from a shipping request to the doll's shipping (negative: never by itself); "
                       "the seed's \"shipping\" otherwise."),
        QStringLiteral("seconds"));
    parser.addOptions({portOption, seedOption, wsPortOption, keepOption, databaseOption, freshOption,
                       simulateOption, shippingOption});
    // Ends the process by itself on --help or an unknown option, so the code below sees known
    // options only.
    parser.process(app);

    backend::BackendServer server;
    const QString seed = parser.value(seedOption);
    if (!server.loadSeed(seed)) {
        std::fprintf(stderr, "clawplay-backend: cannot read seed %s\n", qPrintable(seed));
        return 1;
    }

    // A kept state replaces the seed before the modules start: they settle what it left unfinished.
    std::unique_ptr<backend::StateStore> store;
    // Either option turns the store on; when both are given, the file named by --database wins.
    if (parser.isSet(keepOption) || parser.isSet(databaseOption)) {
        store = std::make_unique<backend::StateStore>(parser.isSet(databaseOption)
                                                          ? parser.value(databaseOption)
                                                          : backend::StateStore::defaultFileName());
        QString error;
        if (!store->open(&error)) {
            std::fprintf(stderr, "clawplay-backend: cannot keep the state: %s\n", qPrintable(error));
            return 1;
        }
        // With --fresh the kept state is not even loaded, so an unreadable one cannot block the
        // start. Otherwise there are three outcomes: a loaded state replaces the seed's as a
        // whole, an error stops the start, and no state without an error leaves the seed in place.
        if (parser.isSet(freshOption)) {
            store->clear();
        } else if (const std::optional<QJsonObject> kept = store->load(&error)) {
            server.state() = *kept;
        } else if (!error.isEmpty()) {
            // Going on with the seed would soon save it into the same store, so the start ends
            // here and the choice is left to the user.
            std::fprintf(
                stderr,
                "clawplay-backend: cannot read the kept state in %s: %s\n"
                "clawplay-backend: start with --fresh (make run-fresh) to begin again from the seed\n",
                qPrintable(store->fileName()), qPrintable(error));
            return 1;
        }
    }
    backend::registerModules(server);
    if (store) {
        std::fprintf(stderr, "clawplay-backend: state kept in %s\n", qPrintable(store->fileName()));
        // This saves at once, so it comes after the modules have settled the state. The file name
        // is printed first because the pointer is empty after the move.
        server.keepStateIn(std::move(store));
    }
    if (parser.isSet(shippingOption)) {
        bool ok = false;
        const double seconds = parser.value(shippingOption).toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "clawplay-backend: --shipping-delay wants a number of seconds\n");
            return 1;
        }
        // Seconds become milliseconds: 2.5 gives 2500, and -1 gives no delay value at all. The cap
        // of 1e9 seconds keeps the product at 1e12, well inside qint64.
        backend::ShippingService::of(server)->setDelayMs(
            seconds >= 0 ? std::optional<qint64>(qint64(std::min(seconds, 1e9) * 1000)) : std::nullopt, true);
    }
    const quint16 port = server.start(static_cast<quint16>(parser.value(portOption).toUInt()),
                                      static_cast<quint16>(parser.value(wsPortOption).toUInt()));
    // Zero stands for a failure of either listener, so past this point both HTTP and WebSockets
    // are open.
    if (!port) {
        std::fprintf(stderr, "clawplay-backend: cannot listen\n");
        return 1;
    }
    // A seed without a simulated player is reported, but the server runs on without it.
    if (parser.isSet(simulateOption) && !backend::SimulatedPlayer::of(server)->start())
        std::fprintf(stderr, "clawplay-backend: the seed names no simulated player\n");
    // Installed before the port is printed, so a parent that reads the port and sends SIGTERM
    // right away still gets an orderly end.
    installQuitOnSignals();
    // First line: the port, for whoever started us.
    std::printf("%u\n", port);
    // Stdout is buffered when it is a pipe; without the flush the parent could wait for the port
    // for as long as the loop runs.
    std::fflush(stdout);
    std::fprintf(stderr, "clawplay-backend: http %s, websockets %s\n", qPrintable(server.httpBase()),
                 qPrintable(server.webSocketBase()));
    return app.exec();
}
