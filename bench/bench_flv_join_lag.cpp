// How far behind live the live-stream player shows a camera stream after joining it through a server that
// first sends the pictures since the last key picture at once (as live-stream servers do for a new viewer):
// the player joins at several points of a 2 s group of pictures, and every picture it shows from 2 s to 4 s
// after joining is compared with the picture that was live at that moment (the pictures are numbered).
// Target: at most two frame intervals behind live (the frame interval is the reference).
#include "platform/media/LivePlayer.h"
#include "platform/media/VideoSurface.h"

#include "BenchReport.h"
#include "LiveFlvServer.h"
#include "MediaFixture.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kFps = 30;
constexpr int kGroup = 60; // pictures from one key picture to the next

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    media_fixture::StreamSpec spec;
    spec.size = QSize(640, 360);
    spec.fps = kFps;
    spec.frames = 600;
    spec.keyInterval = kGroup;
    spec.numbered = true;
    const QByteArray flv = media_fixture::encode(spec, QStringLiteral("flv"));
    if (flv.isEmpty()) {
        std::printf("ffmpeg with libx264 is needed to make the stream\n");
        return 1;
    }
    media_fixture::LiveFlvServer server(flv, {.joinLive = true, .loop = true});
    const double interval = 1000.0 / kFps;
    const qint64 groupMs = qint64(kGroup * interval);
    std::printf("== bench_flv_join_lag: behind live from 2 s to 4 s after joining mid group, %d joins ==\n",
                kRuns);
    std::vector<double> runMedians;
    for (int run = 0; run < kRuns; ++run) {
        // Joins from 0.4 s to 1.9 s into the group: a burst of 12 to 57 pictures.
        const qint64 offset = 400 + run * 250;
        (void)QTest::qWaitFor([&] { return server.elapsedMs() % groupMs >= offset; }, 5000);
        const qint64 joined = server.elapsedMs();
        clawplay::LivePlayer player{QUrl(server.url())};
        std::vector<double> lags;
        QObject::connect(player.view(), &clawplay::VideoSurface::pictureChanged, [&] {
            const qint64 now = server.elapsedMs();
            const int number = media_fixture::pictureNumber(player.view()->picture());
            if (number < 0 || now - joined < 2000)
                return;
            // The picture's own time on the server's clock: the newest one with that number (the stream's
            // pictures are numbered from 0 in each pass).
            const double pass = spec.frames * interval;
            double lag = std::fmod(double(now) - number * interval, pass);
            if (lag < 0)
                lag += pass;
            lags.push_back(lag);
        });
        player.prepareToPlay();
        (void)QTest::qWaitFor([&] { return server.elapsedMs() - joined >= 4000; }, 10000);
        player.stop();
        if (lags.empty()) {
            std::printf("join at %lld ms into the group: no picture shown\n", static_cast<long long>(offset));
            return 1;
        }
        const double median = bench::median(lags);
        std::printf("join at %4lld ms into the group: median %6.1f ms behind, p90 %6.1f ms (%zu pictures)\n",
                    static_cast<long long>(offset), median, bench::percentile(lags, 0.9), lags.size());
        runMedians.push_back(median);
    }
    const double lag = bench::median(runMedians);
    const bool met =
        bench::report(QStringLiteral("FLV joined mid group: behind live after 2 s"),
                      QStringLiteral("%1 ms").arg(lag, 0, 'f', 1),
                      QStringLiteral("%1 ms (frame interval)").arg(interval, 0, 'f', 1), lag / interval, 2.0,
                      QStringLiteral("(worst join %1 ms)")
                          .arg(*std::max_element(runMedians.begin(), runMedians.end()), 0, 'f', 1));
    return met ? 0 : 1;
}
