#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>

namespace clawplay {

// Reports of uncaught exceptions and fatal signals. The dying process cannot count on anything
// asynchronous (the analytics batch would never leave), so it writes its report to disk, into a file that
// each run opens (and locks) when the reporter is installed; a later launch hands the reports left there to
// the analytics library and deletes each one only once the collector took it. A fatal signal (SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL) is reported from the signal handler with write(2) alone: the signal's
// name and the raw return addresses of the stack.
class CrashReport final
{
public:
    CrashReport() = delete;

    // A report left by an earlier run, and the file that holds it.
    struct Pending
    {
        QString fileName;
        QJsonObject report;
    };

    // The folder of reports not sent yet: "crashes" in the application's data folder, or
    // $CLAWPLAY_CRASH_DIR when set.
    static QString defaultFolder();
    // From now on an uncaught exception or a fatal signal writes its report into this run's file in
    // `folder`, then ends the program as it would have ended. Whether the file could be prepared.
    static bool install(const QString &folder = defaultFolder());
    // The report of an exception: {"appException": {"exceptioncallStachSymbols": [frames],
    // "exceptionreason": what(), "exceptionname": the demangled type}}, with the current call stack.
    static QJsonObject reportFor(std::exception_ptr exception);
    // The reports earlier runs left in `folder`, oldest first; files of runs still going (this one
    // included) are left alone. Files of runs that ended without a crash, and files that are no report,
    // are deleted; reports stay on disk until discard().
    static QList<Pending> pending(const QString &folder = defaultFolder());
    // Deletes a report the collector took.
    static void discard(const Pending &report);

    // A report file is one small JSON object.
    static constexpr qint64 kMaxReportBytes = 1024 * 1024;
};

} // namespace clawplay
