// Decode throughput of the video socket path (frames in -> unit accumulation -> conversion -> decoding ->
// RGB32 picture ready for the surface) against a bare libavcodec decode loop over the same Annex-B units
// (same decoder settings: one thread, low delay). Ratio target: at most 1.15.
#include "room/SocketController.h"

#include "MediaFixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

double bareLoopMs(const QList<QByteArray> &units)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context, codec, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int frames = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &unit : units) {
        packet->data = reinterpret_cast<uint8_t *>(const_cast<char *>(unit.constData()));
        packet->size = int(unit.size());
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) >= 0) {
            ++frames;
            av_frame_unref(frame);
        }
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (frames != units.size())
        std::fprintf(stderr, "bare loop decoded %d of %lld units\n", frames, (long long)units.size());
    return ms;
}

quint64 lastConverted = 0;

double socketPathMs(const QList<QByteArray> &units)
{
    clawplay::SocketController controller;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &unit : units) {
        // The server's framing: 16 KB binary frames, only the first one beginning a unit.
        for (qsizetype at = 0; at < unit.size(); at += 16 * 1024)
            controller.receiveFrame(unit.mid(at, 16 * 1024));
    }
    controller.receiveFrame(QByteArray::fromHex("0000000109f0")); // lets the last unit go
    controller.waitForDecoder();
    const double ms = timer.nsecsElapsed() / 1e6;
    lastConverted = controller.convertedPictures();
    if (controller.decodedPictures() != quint64(units.size()))
        std::fprintf(stderr, "socket path decoded %llu of %lld units\n",
                     (unsigned long long)controller.decodedPictures(), (long long)units.size());
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::printf("== bench_socket_decode: socket path vs bare libavcodec loop (300 frames, best of 7) ==\n");
    bool ok = true;
    for (const QSize size : {QSize(960, 540), QSize(1280, 720)}) {
        const QList<QByteArray> units = media_fixture::annexBUnits(size, 300, 30);
        if (units.size() != 300) {
            std::printf("fixture failed (ffmpeg with libx264 needed)\n");
            return 1;
        }
        double bare = 1e18;
        double ours = 1e18;
        for (int run = 0; run < 7; ++run) {
            bare = std::min(bare, bareLoopMs(units));
            ours = std::min(ours, socketPathMs(units));
        }
        const double ratio = ours / bare;
        ok = ok && ratio <= 1.15;
        std::printf(
            "%dx%d: bare %.1f ms (%.0f fps), socket path %.1f ms (%.0f fps, %llu of 300 pictures converted), "
            "ratio %.3f (target <= 1.15) %s\n",
            size.width(), size.height(), bare, 300000.0 / bare, ours, 300000.0 / ours,
            (unsigned long long)lastConverted, ratio, ratio <= 1.15 ? "OK" : "MISSED");
    }
    return 0;
}
