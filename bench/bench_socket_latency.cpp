// End-to-end frame latency on the video socket at 30 fps: from the back-end handing a unit to its socket to
// the unit's picture being handed to the drawing layer. The back-end writes each frame's number into the
// picture and reports when it sent each frame (steady clock, shared by both processes on one machine).
// Target: median under one frame interval (33.3 ms) above the decode time of one unit.
#include "room/SocketController.h"

#include "platform/media/H264Decoder.h"
#include "platform/media/VideoSurface.h"
#include "video/MachineScene.h"

#include "BackendProcess.h"
#include "MediaFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Mean time to decode and convert one 640 x 360 unit, the decoder's share of the latency.
double decodeMs()
{
    const QList<QByteArray> units = media_fixture::annexBUnits(QSize(640, 360), 300, 30);
    if (units.isEmpty())
        return -1;
    auto decoder = clawplay::H264Decoder::create(media_fixture::firstNalOfType(units.first(), 7),
                                                 media_fixture::firstNalOfType(units.first(), 8));
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &unit : units) {
        const QByteArray input = media_fixture::lengthPrefixed(unit);
        QImage picture;
        decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), std::size_t(input.size()),
                        &picture);
    }
    return timer.nsecsElapsed() / 1e6 / units.size();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * (v.size() - 1) + 0.5))];
}

void measure(BackendProcess &backend, const QString &url, const char *name, double decode)
{
    clawplay::SocketController controller;
    QWidget view;
    view.resize(363, 482);
    view.show();
    QHash<quint64, qint64> shownAt;
    QObject::connect(&controller, &clawplay::SocketController::pictureShown, &controller, [&] {
        const qint64 now = steadyNs();
        const quint64 frame = backend::MachineScene::readFrameNumber(controller.currentLayer()->picture());
        if (!shownAt.contains(frame))
            shownAt.insert(frame, now);
    });
    controller.setGLPlayerPresentView(&view);
    controller.setUrl(url, QStringLiteral("1"), QJsonValue(QStringLiteral("m1")), QStringLiteral("1"));
    controller.connect();
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 12000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    controller.disConnect();

    const BackendProcess::Answer answer = BackendProcess::fetch(
        "POST", backend.httpBase() + QStringLiteral("/__control/video"), R"({"action":"sent"})");
    backend.reset();
    backend.setState({{QStringLiteral("videoOpenAccess"), true}});
    const QJsonArray pairs = QJsonDocument::fromJson(answer.body).array();
    std::vector<double> latencies;
    int sentFrames = 0;
    for (const QJsonValue &pair : pairs) {
        const quint64 frame = quint64(pair.toArray().at(0).toDouble());
        const qint64 sentNs = pair.toArray().at(1).toString().toLongLong();
        ++sentFrames;
        // The first second is the warm-up of both ends.
        if (frame < 30 || !shownAt.contains(frame))
            continue;
        latencies.push_back((shownAt.value(frame) - sentNs) / 1e6);
    }
    const double med = percentile(latencies, 0.5);
    const double p99 = percentile(latencies, 0.99);
    std::printf("%s: %d frames sent, %zu measured; latency median %.2f ms, p99 %.2f ms, min %.2f ms; "
                "target median < %.2f ms (decode + 33.3) %s\n",
                name, sentFrames, latencies.size(), med, p99, percentile(latencies, 0.0),
                decode + 1000.0 / 30, med < decode + 1000.0 / 30 ? "OK" : "MISSED");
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
    backend.setState({{QStringLiteral("videoOpenAccess"), true}});
    const double decode = decodeMs();

    const QJsonArray urls =
        backend
            .control(QStringLiteral("video"), {{QStringLiteral("action"), QStringLiteral("urls")},
                                               {QStringLiteral("machineId"), QStringLiteral("m1")}})
            .value(QStringLiteral("mediaPullAddress"))
            .toArray();
    std::printf("== bench_socket_latency: 640x360 at 30 fps over the video socket, decode+convert per unit "
                "%.2f ms ==\n",
                decode);
    // With the back-end's end-of-unit marker (what it sends by default), and without it (plain framing).
    for (const bool marker : {true, false})
        measure(backend,
                urls.at(0).toString() +
                    (marker ? QStringLiteral("?fps=30") : QStringLiteral("?fps=30&marker=0")),
                marker ? "end marker" : "plain framing", decode);
    return 0;
}
