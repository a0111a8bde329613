// Time from open to the first decoded picture of a live FLV camera stream from the local back-end: the
// live-stream player against the ffmpeg program with its low-delay options on the same stream. The CLI's
// figure includes starting the process, so a second reference subtracts the start-up of `ffmpeg -version`.
// Target: the player no slower than the CLI.
#include "platform/media/LivePlayer.h"

#include "BackendProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double cliMs(const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(20000) || ffmpeg.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BackendProcess backend;
    if (!backend.start()) {
        std::printf("back-end did not start\n");
        return 1;
    }
    constexpr int kRuns = 9;
    std::printf("== bench_flv_first_picture: open to first picture, median of %d ==\n", kRuns);
    for (const QString &size : {QStringLiteral("640x360"), QStringLiteral("1280x720")}) {
        const QString url = backend.httpBase() + QStringLiteral("/live/m1/1.flv?size=") + size;
        std::vector<double> player;
        std::vector<double> cli;
        std::vector<double> startup;
        std::vector<double> buffered; // the CLI without "-fflags nobuffer", which keeps the first key frame
        for (int run = 0; run < kRuns; ++run) {
            {
                clawplay::LivePlayer p{QUrl(url)};
                QSignalSpy first(&p, &clawplay::LivePlayer::firstPictureShown);
                QElapsedTimer timer;
                timer.start();
                p.prepareToPlay();
                if (!first.wait(10000)) {
                    std::printf("player: no picture\n");
                    return 1;
                }
                player.push_back(timer.nsecsElapsed() / 1e6);
            }
            cli.push_back(
                cliMs({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-fflags"), QStringLiteral("nobuffer"), QStringLiteral("-flags"),
                       QStringLiteral("low_delay"), QStringLiteral("-probesize"), QStringLiteral("32"),
                       QStringLiteral("-analyzeduration"), QStringLiteral("0"), QStringLiteral("-i"), url,
                       QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                       QStringLiteral("null"), QStringLiteral("-")}));
            buffered.push_back(
                cliMs({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                       QStringLiteral("-flags"), QStringLiteral("low_delay"), QStringLiteral("-probesize"),
                       QStringLiteral("32"), QStringLiteral("-analyzeduration"), QStringLiteral("0"),
                       QStringLiteral("-i"), url, QStringLiteral("-frames:v"), QStringLiteral("1"),
                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
            startup.push_back(cliMs({QStringLiteral("-hide_banner"), QStringLiteral("-version")}));
        }
        const double p = median(player);
        const double c = median(cli);
        const double s = median(startup);
        std::printf("%s: player %.1f ms; ffmpeg CLI %.1f ms (%.1f ms without its %.1f ms start-up); "
                    "ratio player/CLI %.3f, vs CLI without start-up %.3f (target <= 1) %s\n",
                    qPrintable(size), p, c, c - s, s, p / c, p / (c - s), p <= c - s ? "OK" : "MISSED");
        std::printf(
            "%s: for reference, the CLI without -fflags nobuffer: %.1f ms (%.1f ms without start-up)\n",
            qPrintable(size), median(buffered), median(buffered) - s);
    }
    return 0;
}
