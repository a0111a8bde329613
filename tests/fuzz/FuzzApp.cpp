#include "FuzzApp.h"

#include "platform/ui/Animations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace fuzzapp {

namespace {
std::unique_ptr<QTemporaryDir> g_home;
// Never deleted: libFuzzer ends the process with exit(), after which the application's parts that it
// would tear down are gone already.
QApplication *g_app = nullptr;
} // namespace

void start(int *argc, char ***argv)
{
    if (g_app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*=false");
    // Memory-backed where the machine has it: the stores write and sync their files on every input.
    const QString shm = QStringLiteral("/dev/shm");
    g_home = QFileInfo(shm).isWritable()
                 ? std::make_unique<QTemporaryDir>(shm + QStringLiteral("/clawplay-fuzz-XXXXXX"))
                 : std::make_unique<QTemporaryDir>();
    const QString base = g_home->path();
    qputenv("CLAWPLAY_SETTINGS_FILE", (base + "/defaults.ini").toUtf8());
    qputenv("CLAWPLAY_SECURE_STORE", "file");
    qputenv("CLAWPLAY_SECURE_DIR", (base + "/secure").toUtf8());
    qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
    qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
    qputenv("HOME", base.toUtf8());
    // Damaged input makes the readers warn on every run: formatting and writing that would take a good
    // part of the time, and bury libFuzzer's own report. A fatal message still ends the process.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    g_app = new QApplication(*argc, *argv);
    clawplay::Animations::setEnabled(false);
}

QString home()
{
    return g_home ? g_home->path() : QString();
}

void settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Outside a running event loop nothing else deletes what was handed to deleteLater().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace fuzzapp
