// End-to-end frame latency on the video socket: from the back-end handing a unit to its socket to the unit's
// picture being handed to the drawing layer. The back-end writes each frame's number into the picture and
// reports when it sent each frame (steady clock, shared by both processes on one machine). Each framing the
// socket takes, with no end-of-unit marker from the back-end, so that a unit's end must be told from the
// bytes themselves: whole units a frame each (at 30 and 60 pictures a second), a NAL unit per frame with a
// delimiter first, units cut into 500-byte blocks, and the back-end's own framing (the next unit's
// delimiter sent right after a unit). Targets, in every framing: median at most the decode time of one unit
// + 5 ms; p99 at most one frame interval. Context: the extra delay of a stream with B-frames, which the
// decoder holds back for reordering.
#include "room/SocketController.h"

#include "platform/media/H264Decoder.h"
#include "platform/media/VideoSurface.h"
#include "video/MachineScene.h"

#include "BackendProcess.h"
#include "BenchReport.h"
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

// The camera asked for: the landscape picture the decode figure below is measured on, with the frame number
// stamped into each picture.
const QString kCamera = QStringLiteral("&size=640x360&stamp=1");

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

// Units a stream with B-frames is fed before its first picture leaves the decoder (one for a stream
// without them): the reordering delay in frame intervals.
int unitsBeforeFirstPicture(const media_fixture::StreamSpec &spec)
{
    const QList<QByteArray> units = media_fixture::unitsAtDelimiters(media_fixture::encode(spec));
    clawplay::SocketController controller;
    int fed = 0;
    for (const QByteArray &unit : units) {
        controller.receiveFrame(unit);
        ++fed;
        controller.waitForDecoder();
        if (controller.decodedPictures() > 0)
            return fed - 1; // the unit just fed completed the one before it
    }
    return -1;
}

// Latencies (ms) of the frames shown after the first second, and the number of frames sent.
std::vector<double> latencies(BackendProcess &backend, const QString &url, int fps, int *sentFrames)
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
    std::vector<double> result;
    *sentFrames = 0;
    for (const QJsonValue &pair : pairs) {
        const quint64 frame = quint64(pair.toArray().at(0).toDouble());
        const qint64 sentNs = pair.toArray().at(1).toString().toLongLong();
        ++*sentFrames;
        // The first second is the warm-up of both ends.
        if (frame < quint64(fps) || !shownAt.contains(frame))
            continue;
        result.push_back((shownAt.value(frame) - sentNs) / 1e6);
    }
    return result;
}

bool measure(BackendProcess &backend, const QString &url, const QString &framing, int fps, double decode)
{
    int sentFrames = 0;
    const std::vector<double> latencies = ::latencies(backend, url, fps, &sentFrames);
    const double interval = 1000.0 / fps;
    const double med = bench::median(latencies);
    const double p99 = bench::percentile(latencies, 0.99);
    const QString figures = QStringLiteral("%1 sent, %2 shown").arg(sentFrames).arg(latencies.size());
    const QString name = QStringLiteral("socket latency %1, %2 fps").arg(framing).arg(fps);
    const bool medianMet = bench::report(
        name + QStringLiteral(" median"), QStringLiteral("%1 ms").arg(med, 0, 'f', 2),
        QStringLiteral("decode %1 ms + 5").arg(decode, 0, 'f', 2), med / (decode + 5), 1.0, figures);
    const bool p99Met =
        bench::report(name + QStringLiteral(" p99"), QStringLiteral("%1 ms").arg(p99, 0, 'f', 2),
                      QStringLiteral("interval %1 ms").arg(interval, 0, 'f', 2), p99 / interval, 1.0);
    // Fewer than half the frames shown would make the figures meaningless.
    return medianMet && p99Met && latencies.size() * 2 > std::size_t(qMax(1, sentFrames - fps));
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
    std::printf(
        "== bench_socket_latency: 640x360 over the video socket; decode+convert per unit %.2f ms ==\n",
        decode);
    const QString base = urls.at(0).toString();
    struct Framing
    {
        QString name;
        QString query;
        QList<int> rates;
    };
    const QList<Framing> framings{
        {QStringLiteral("whole units"), QStringLiteral("marker=0"), {30, 60}},
        {QStringLiteral("a NAL unit per frame"), QStringLiteral("marker=0&split=nal"), {30}},
        {QStringLiteral("500-byte blocks"), QStringLiteral("marker=0&chunk=500"), {30}},
        {QStringLiteral("next unit's delimiter after each"), QString(), {30}}};
    bool met = true;
    for (const Framing &framing : framings) {
        for (const int fps : framing.rates) {
            const QString url = base + QStringLiteral("?fps=%1").arg(fps) + kCamera +
                                (framing.query.isEmpty() ? QString() : QLatin1Char('&') + framing.query);
            met = measure(backend, url, framing.name, fps, decode) && met;
        }
    }

    media_fixture::StreamSpec spec;
    spec.size = QSize(640, 360);
    spec.frames = 20;
    const int baseline = unitsBeforeFirstPicture(spec);
    spec.profile = QStringLiteral("high");
    spec.bFrames = 2;
    const int reordered = unitsBeforeFirstPicture(spec);
    const int extra = reordered - baseline;
    bench::report(
        QStringLiteral("B-frames: reordering delay"),
        QStringLiteral("%1 frames (%2 ms at 30 fps, %3 ms at 60)")
            .arg(extra)
            .arg(extra * 1000.0 / 30, 0, 'f', 1)
            .arg(extra * 1000.0 / 60, 0, 'f', 1),
        QStringLiteral("baseline: 0"), 0, 0,
        QStringLiteral("(high profile, 2 B-frames: the decoder holds pictures back to reorder them)"));
    return met ? 0 : 1;
}
