// Decode throughput of the video socket path (binary frames in -> access units -> conversion -> decoding ->
// RGB32 picture ready for the surface) against a reference that decodes and converts every picture of the
// same Annex-B units to the same RGB32 format on one thread, with the same decoder settings (one decoder
// thread, low delay). Both sides are timed from the first unit in to the last picture converted, the
// decoder's opening and the final flush included on both, thread start-up on neither. Sides alternate, 15
// runs each; medians of wall and process CPU time (all threads), and the ratio of the fastest runs beside
// them (on a shared machine other work only ever adds time). Target: CPU ratio of the medians at most 1.10.
#include "platform/media/FrameConverter.h"
#include "room/SocketController.h"

#include "BenchReport.h"
#include "MediaFixture.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kFrames = 300;
constexpr int kRuns = 15;
constexpr double kTarget = 1.10;

struct Run
{
    bench::Clocks clocks;
    quint64 converted = 0;
    quint64 decoded = 0;
};

Run reference(const QList<QByteArray> &units)
{
    clawplay::FrameConverter converter;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    Run run;
    const bench::Stopwatch watch;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context, codec, nullptr);
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
            ++run.decoded;
            run.converted += !converter.convert(frame).isNull();
            av_frame_unref(frame);
        }
    };
    for (const QByteArray &unit : units) {
        packet->data = reinterpret_cast<uint8_t *>(const_cast<char *>(unit.constData()));
        packet->size = int(unit.size());
        avcodec_send_packet(context, packet);
        drain();
    }
    avcodec_send_packet(context, nullptr);
    drain();
    avcodec_free_context(&context);
    run.clocks = watch.elapsed();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return run;
}

Run socketPath(const QList<QByteArray> &units)
{
    clawplay::SocketController controller; // its threads start here, before the clock
    // The server's framing: 16 KB binary frames, only the first one beginning a unit, as the socket hands
    // them over (the reference's units are ready before its clock starts too).
    QList<QByteArray> frames;
    for (const QByteArray &unit : units) {
        for (qsizetype at = 0; at < unit.size(); at += 16 * 1024)
            frames.append(unit.mid(at, 16 * 1024));
    }
    Run run;
    const bench::Stopwatch watch;
    for (const QByteArray &frame : std::as_const(frames))
        controller.receiveFrame(frame);
    controller.finishStream();
    controller.waitForDecoder();
    run.clocks = watch.elapsed();
    run.converted = controller.convertedPictures();
    run.decoded = controller.decodedPictures();
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::printf(
        "== bench_socket_decode: socket path vs one-thread decode + convert (%d frames, %d runs each) ==\n",
        kFrames, kRuns);
    bool met = true;
    for (const QSize size : {QSize(960, 540), QSize(1280, 720)}) {
        const QList<QByteArray> units = media_fixture::annexBUnits(size, kFrames, 30);
        if (units.size() != kFrames) {
            std::printf("fixture failed (ffmpeg with libx264 needed)\n");
            return 1;
        }
        std::vector<double> refWall, refCpu, ourWall, ourCpu;
        quint64 refConverted = kFrames;
        quint64 ourConverted = kFrames;
        quint64 ourDecoded = kFrames;
        for (int i = 0; i < kRuns; ++i) {
            // Alternate which side goes first, so neither always runs on a warmer cache.
            const bool referenceFirst = i % 2 == 0;
            Run a = referenceFirst ? reference(units) : socketPath(units);
            Run b = referenceFirst ? socketPath(units) : reference(units);
            const Run &ref = referenceFirst ? a : b;
            const Run &ours = referenceFirst ? b : a;
            refWall.push_back(ref.clocks.wall);
            refCpu.push_back(ref.clocks.cpu);
            ourWall.push_back(ours.clocks.wall);
            ourCpu.push_back(ours.clocks.cpu);
            refConverted = qMin(refConverted, ref.converted);
            ourConverted = qMin(ourConverted, ours.converted);
            ourDecoded = qMin(ourDecoded, ours.decoded);
        }
        const double cpuRatio = bench::median(ourCpu) / bench::median(refCpu);
        const double fastestRatio =
            *std::min_element(ourCpu.begin(), ourCpu.end()) / *std::min_element(refCpu.begin(), refCpu.end());
        const double wallRatio = bench::median(ourWall) / bench::median(refWall);
        const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // A picture still waiting for conversion when the next one is decoded is replaced (the newest picture
        // wins on screen); the line says how many were, at least, in the worst run.
        const QString note =
            ourConverted < ourDecoded
                ? QStringLiteral("(%1 of %2 decoded pictures converted: newer ones replaced them)")
                      .arg(ourConverted)
                      .arg(ourDecoded)
                : QStringLiteral("(all %1 pictures converted on both sides)").arg(ourConverted);
        const QString fastest = QStringLiteral(" (fastest runs: %1)").arg(fastestRatio, 0, 'f', 3);
        met = bench::report(QStringLiteral("socket decode %1 CPU").arg(sizeText),
                            QStringLiteral("%1 ms").arg(bench::median(ourCpu), 0, 'f', 1),
                            QStringLiteral("%1 ms").arg(bench::median(refCpu), 0, 'f', 1), cpuRatio, kTarget,
                            note + fastest) &&
              met;
        bench::report(QStringLiteral("socket decode %1 wall").arg(sizeText),
                      QStringLiteral("%1 ms").arg(bench::median(ourWall), 0, 'f', 1),
                      QStringLiteral("%1 ms").arg(bench::median(refWall), 0, 'f', 1), wallRatio, 0,
                      QStringLiteral("(reference converted %1)").arg(refConverted));
    }
    return met ? 0 : 1;
}
