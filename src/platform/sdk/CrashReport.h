#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>

namespace clawplay {

// Reports of uncaught exceptions. The dying process cannot count on anything asynchronous (the analytics
// batch would never leave), so the handler writes the report to disk before the program aborts, and the
// next launch hands the reports left there to the analytics library.
class CrashReport final
{
public:
    CrashReport() = delete;

    // The folder of reports not sent yet: "crashes" in the application's data folder, or
    // $CLAWPLAY_CRASH_DIR when set.
    static QString defaultFolder();
    // From now on an uncaught exception writes its report into `folder`, then ends the program (abort).
    static void install(const QString &folder = defaultFolder());
    // The report of an exception: {"appException": {"exceptioncallStachSymbols": [frames],
    // "exceptionreason": what(), "exceptionname": the demangled type}}, with the current call stack.
    static QJsonObject reportFor(std::exception_ptr exception);
    // Writes one report as a file of its own in `folder` (atomically); whether it is on disk.
    static bool write(const QString &folder, const QJsonObject &report);
    // The reports earlier runs left in `folder`, oldest first. Each file is removed as it is taken; a file
    // that is not a report is removed too.
    static QList<QJsonObject> takePending(const QString &folder = defaultFolder());
};

} // namespace clawplay
