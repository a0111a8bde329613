#pragma once

// What every benchmark shares: wall and process CPU clocks, the machine's load, medians, and one table line
// per comparison, printed and added to the summary file that `make bench` shows at the end.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

inline double wallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// CPU time of the whole process (all threads), in milliseconds.
inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall and CPU time of one run.
struct Clocks
{
    double wall = 0;
    double cpu = 0;
};

class Stopwatch final
{
public:
    Stopwatch() : m_wall(wallMs()), m_cpu(cpuMs()) {}
    Clocks elapsed() const { return {wallMs() - m_wall, cpuMs() - m_cpu}; }

private:
    double m_wall;
    double m_cpu;
};

// The 1-minute load average (other work on the machine skews wall times; CPU times much less).
inline QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// One table line: what was measured, our figure, the reference's, their ratio (ours / reference) against
// the target (at most; a target of 0 means none). Returns whether the target is met.
inline bool report(const QString &name, const QString &ours, const QString &reference, double ratio,
                   double target, const QString &note = {})
{
    const bool met = target <= 0 || ratio <= target;
    const QString line = QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | load %7 |%8")
                             .arg(name, ours, reference, QString::number(ratio, 'f', 3),
                                  target > 0 ? QStringLiteral("<= %1").arg(target) : QStringLiteral("-"),
                                  met ? QStringLiteral("OK") : QStringLiteral("MISSED"), load(),
                                  note.isEmpty() ? QString() : QStringLiteral(" %1").arg(note));
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    const QByteArray summary = qgetenv("CLAWPLAY_BENCH_SUMMARY");
    if (!summary.isEmpty()) {
        QFile file(QString::fromLocal8Bit(summary));
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(line.toUtf8() + '\n');
    }
    return met;
}

// CPU time of the calling thread, in milliseconds.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Points the program's home and its configuration, data and cache folders into `home`, so that a benchmark
// never reads or writes the user's own. Call before the application object is made.
inline void useHome(const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
}

} // namespace bench
