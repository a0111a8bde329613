#include "platform/sdk/CrashReport.h"

#include "platform/store/BoundedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <typeinfo>
#include <unistd.h>

namespace clawplay {

namespace {

const QString kFilePrefix = QStringLiteral("crash-");
const QString kFileSuffix = QStringLiteral(".json");

constexpr std::array kFatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kMaxFrames = 64;

QMutex g_installMutex;
QString g_fileName; // this run's report file; guarded by g_installMutex

// What the handlers use: set before they are installed, read in a dying process. The descriptor of this
// run's report file (-1: none), and whether a report was written already (the first one wins).
std::atomic<int> g_fd{-1};
std::atomic<bool> g_reported{false};

// The stack the signal handler runs on, so that a stack overflow can still be reported.
std::array<char, 64 * 1024> g_altStack;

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

// --- Signal handler: async-signal-safe code only (write(2) into fixed buffers, no allocation) ----------

struct Text
{
    char data[8192];
    std::size_t size = 0;

    void add(const char *text)
    {
        while (*text && size < sizeof data)
            data[size++] = *text++;
    }
    void addHex(std::uintptr_t value)
    {
        char digits[2 + 2 * sizeof value];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value);
        add("0x");
        while (count > 0 && size < sizeof data)
            data[size++] = digits[--count];
    }
    void addNumber(int value)
    {
        char digits[12];
        int count = 0;
        unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0)
            add("-");
        while (count > 0 && size < sizeof data)
            data[size++] = digits[--count];
    }
};

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "signal";
    }
}

void writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}

void onFatalSignal(int signal)
{
    const int fd = g_fd.load();
    if (fd >= 0 && !g_reported.exchange(true)) {
        // The frames' return addresses, as text: backtrace() was called once at installation, so it does
        // not load anything now.
        void *frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        static Text text; // static: the alternate stack is small
        text.size = 0;
        text.add("{\"appException\":{\"exceptioncallStachSymbols\":[");
        for (int i = 0; i < count; ++i) {
            text.add(i ? ",\"" : "\"");
            text.addHex(reinterpret_cast<std::uintptr_t>(frames[i]));
            text.add("\"");
        }
        text.add("],\"exceptionreason\":\"signal ");
        text.addNumber(signal);
        text.add("\",\"exceptionname\":\"");
        text.add(signalName(signal));
        text.add("\"}}");
        writeAll(fd, text.data, text.size);
        ::fsync(fd);
    }
    // End as the signal would have ended the program: its default action, once this handler returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

[[noreturn]] void writeAndAbort()
{
    const int fd = g_fd.load();
    if (const std::exception_ptr exception = std::current_exception();
        exception && fd >= 0 && !g_reported.exchange(true)) {
        const QByteArray text =
            QJsonDocument(CrashReport::reportFor(exception)).toJson(QJsonDocument::Compact);
        writeAll(fd, text.constData(), std::size_t(text.size()));
        ::fsync(fd);
    }
    std::abort(); // the abort's own signal finds the report written and adds none
}

void installHandlers()
{
    // Loads what backtrace() needs now, not in a dying process.
    void *warm[1];
    ::backtrace(warm, 1);
    stack_t stack{};
    stack.ss_sp = g_altStack.data();
    stack.ss_size = g_altStack.size();
    ::sigaltstack(&stack, nullptr);
    struct sigaction action
    {
    };
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(writeAndAbort);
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

bool CrashReport::install(const QString &folder)
{
    QMutexLocker lock(&g_installMutex);
    // A second installation (another folder) gives up the file of the first; an empty one goes.
    if (const int old = g_fd.exchange(-1); old >= 0) {
        const bool empty = ::lseek(old, 0, SEEK_END) == 0;
        ::close(old);
        if (empty)
            QFile::remove(g_fileName);
    }
    g_fileName.clear();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // The time first, so that the names sort in the order the runs began.
    const QString name =
        kFilePrefix +
        QString::number(QDateTime::currentMSecsSinceEpoch()).rightJustified(15, QLatin1Char('0')) +
        QLatin1Char('-') + QString::number(::getpid()) + kFileSuffix;
    const QString path = QDir(folder).filePath(name);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Held while the run lives: a launch beside it leaves this file alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    g_fileName = path;
    g_reported = false;
    g_fd = fd;
    installHandlers();
    return true;
}

QJsonObject CrashReport::reportFor(std::exception_ptr exception)
{
    QString reason;
    const QString name = exceptionName(exception, &reason);
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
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

QList<CrashReport::Pending> CrashReport::pending(const QString &folder)
{
    QList<Pending> reports;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({kFilePrefix + QLatin1Char('*') + kFileSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        // A run still going holds its file locked.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool ended = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!ended) {
            ::close(fd);
            continue;
        }
        const BoundedFile::Result file = BoundedFile::read(path, kMaxReportBytes);
        ::close(fd);
        if (file.status == BoundedFile::Status::Missing)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.bytes);
        if (file.status == BoundedFile::Status::Read && document.isObject())
            reports.append({path, document.object()});
        else
            QFile::remove(path); // a run that ended well, or a file that is no report
    }
    return reports;
}

void CrashReport::discard(const Pending &report)
{
    QFile::remove(report.fileName);
}

} // namespace clawplay
