#include "platform/sdk/CrashReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>
#include <unistd.h>

namespace clawplay {

namespace {

const QString kFilePrefix = QStringLiteral("crash-");
const QString kFileSuffix = QStringLiteral(".json");

QMutex g_folderMutex;
QString g_folder; // where the handler writes; guarded by g_folderMutex

QString exceptionName(std::exception_ptr exception, QString *reason)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &e) {
        *reason = QString::fromLocal8Bit(e.what());
        int status = 0;
        char *demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(e).name());
        std::free(demangled);
        return name;
    } catch (...) {
        *reason = QStringLiteral("unknown");
        return QStringLiteral("unknown exception");
    }
}

[[noreturn]] void writeAndAbort()
{
    if (const std::exception_ptr exception = std::current_exception()) {
        QString folder;
        {
            QMutexLocker lock(&g_folderMutex);
            folder = g_folder;
        }
        CrashReport::write(folder, CrashReport::reportFor(exception));
    }
    std::abort();
}

} // namespace

QString CrashReport::defaultFolder()
{
    const QString override = qEnvironmentVariable("CLAWPLAY_CRASH_DIR");
    if (!override.isEmpty())
        return override;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/crashes");
}

void CrashReport::install(const QString &folder)
{
    {
        QMutexLocker lock(&g_folderMutex);
        g_folder = folder;
    }
    std::set_terminate(writeAndAbort);
}

QJsonObject CrashReport::reportFor(std::exception_ptr exception)
{
    QString reason;
    const QString name = exceptionName(exception, &reason);
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    QJsonArray symbols;
    if (char **lines = ::backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            symbols.append(QString::fromLocal8Bit(lines[i]));
        std::free(lines);
    }
    return {
        {QStringLiteral("appException"), QJsonObject{{QStringLiteral("exceptioncallStachSymbols"), symbols},
                                                     {QStringLiteral("exceptionreason"), reason},
                                                     {QStringLiteral("exceptionname"), name}}}};
}

bool CrashReport::write(const QString &folder, const QJsonObject &report)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // The time first, so that the names sort in the order the crashes happened.
    const QString name =
        kFilePrefix +
        QString::number(QDateTime::currentMSecsSinceEpoch()).rightJustified(15, QLatin1Char('0')) +
        QLatin1Char('-') + QString::number(::getpid()) + kFileSuffix;
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(report).toJson(QJsonDocument::Compact));
    return file.commit();
}

QList<QJsonObject> CrashReport::takePending(const QString &folder)
{
    QList<QJsonObject> reports;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({kFilePrefix + QLatin1Char('*') + kFileSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue; // left for a later launch
        const QJsonDocument document = QJsonDocument::fromJson(file.read(1024 * 1024));
        file.close();
        if (document.isObject())
            reports.append(document.object());
        QFile::remove(file.fileName());
    }
    return reports;
}

} // namespace clawplay
