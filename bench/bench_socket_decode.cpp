// Decode throughput of the video socket path (binary frames in -> access units -> conversion -> decoding ->
// RGB32 picture ready for the surface) against the bare form of the same work: one thread that decodes the
// same Annex-B units with the same decoder settings (one decoder thread, low delay) and converts every
// picture with swscale, with the same conversion, into one buffer it reuses. Both sides are timed from the
// first unit in to the last picture converted, the decoder's opening and the final flush included on both,
// thread start-up on neither. Sides alternate, 15 runs each; medians of wall and process CPU time (all
// threads), and the ratio of the fastest runs beside them (on a shared machine other work only ever adds
// time). Streams: the game camera as the back-end draws it (640x360, a light stream, where every cost beside
// the decoder weighs most) and FFmpeg's test pattern at 960x540 and 1280x720. Target: CPU ratio of the
// medians at most 1.10.
#include "platform/media/FrameConverter.h"
#include "room/SocketController.h"

#include "BackendServer.h"
#include "video/H264Encoder.h"
#include "video/MachineScene.h"

#include "BenchReport.h"
#include "MediaFixture.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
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
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    Run run;
    const bench::Stopwatch watch;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context, codec, nullptr);
    // The conversion the product makes (nearest sample, BT.601, the stream's range, RGB32), into one
    // buffer for the whole run.
    SwsContext *sws = nullptr;
    uint8_t *pixels = nullptr;
    int stride = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
            ++run.decoded;
            if (!sws) {
                const bool full =
                    frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
                sws = sws_getContext(
                    frame->width, frame->height,
                    frame->format == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUV420P : AVPixelFormat(frame->format),
                    frame->width, frame->height, AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
                const int *coefficients = sws_getCoefficients(SWS_CS_ITU601);
                sws_setColorspaceDetails(sws, coefficients, full ? 1 : 0, coefficients, 1, 0, 1 << 16,
                                         1 << 16);
                stride = frame->width * 4;
                pixels = static_cast<uint8_t *>(av_malloc(std::size_t(stride) * frame->height));
            }
            uint8_t *dst[4] = {pixels, nullptr, nullptr, nullptr};
            const int dstStride[4] = {stride, 0, 0, 0};
            run.converted +=
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) > 0;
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
    sws_freeContext(sws);
    av_free(pixels);
    run.clocks = watch.elapsed();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return run;
}

// The game camera as the back-end's video socket sends it: the machine drawn and encoded at 640x360.
QList<QByteArray> gameCameraUnits(int frames)
{
    backend::BackendServer server;
    backend::H264Encoder encoder;
    QImage picture(QSize(640, 360), QImage::Format_RGB32);
    QList<QByteArray> units;
    if (!encoder.open(picture.size(), 30, 30))
        return units;
    for (int i = 0; i < frames; ++i) {
        backend::MachineScene::of(server).render(QStringLiteral("m1"), 1, quint64(i), picture);
        const QByteArray unit = encoder.encode(picture);
        if (!unit.isEmpty())
            units.append(unit);
    }
    return units;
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
    std::printf("== bench_socket_decode: socket path vs bare decode + convert into one buffer (%d frames, %d "
                "runs each) ==\n",
                kFrames, kRuns);
    bool met = true;
    const QList<std::pair<QString, QList<QByteArray>>> streams{
        {QStringLiteral("game camera 640x360"), gameCameraUnits(kFrames)},
        {QStringLiteral("test pattern 960x540"), media_fixture::annexBUnits(QSize(960, 540), kFrames, 30)},
        {QStringLiteral("test pattern 1280x720"), media_fixture::annexBUnits(QSize(1280, 720), kFrames, 30)}};
    // An argument picks the streams whose name holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto &[sizeText, units] : streams) {
        if (!sizeText.contains(only))
            continue;
        if (units.size() != kFrames) {
            std::printf("fixture %s failed (ffmpeg with libx264 needed)\n", qPrintable(sizeText));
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
