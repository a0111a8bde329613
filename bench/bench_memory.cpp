// Memory of one video-socket view plus two live-stream players (the room while a game falls back) against a
// reference that reads, decodes (one decoder thread each, as ours) and converts to RGB32 three camera
// streams of the same size and encoder settings for the same time. Each side runs in a fresh process of its
// own that first starts Qt and measures its idle size; the figure is the growth of the peak resident size
// over that. Sides alternate, three runs each, medians compared. The reference cannot read the video
// WebSocket, so its third stream is a third FLV viewer of camera 1. Target: at most 1.2 x the growth.
#include "platform/media/FrameConverter.h"
#include "platform/media/LivePlayer.h"
#include "room/SocketController.h"

#include "BackendProcess.h"
#include "BenchReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The same program plays three parts, picked in main() by its first argument. With no mode
// argument it is the parent: it starts the back-end, asks it for the stream addresses and has
// runSide() launch this executable again once per measurement. With --client or --reference it is
// a child that measures itself in clientSide() or referenceSide(). A child hands back one number,
// the growth in kB, as its only standard output, and its picture counts go to standard error. Both
// children must read their idle size before they create any stream object, or part of the cost
// would vanish into the baseline.
constexpr int kRunMs = 8000;
constexpr int kRuns = 3;
constexpr double kTarget = 1.2;

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const char *field)
{
    // Gives -1 when the file cannot be opened or no line starts with the field.
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The line "VmRSS:\t  51234 kB" with the field "VmRSS:" is cut after 7 characters, trimmed
        // to "51234 kB" and split, giving 51234. The field also works without its colon, because
        // the extra character then skips the colon and trimming removes the tab.
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Keeps this thread's event loop turning instead of sleeping, since painting and queued calls are
// delivered here. The 10 ms cap lets the elapsed time be checked again even while events keep
// coming.
void spin(int ms)
{
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The room while a game falls back: the socket view and both players, drawn into a phone-sized window.
int clientSide(const QString &socketUrl, const QString &cdn1, const QString &cdn2)
{
    QWidget room;
    room.resize(375, 667);
    room.show();
    spin(200);
    // Read after the window has been shown and 200 ms of events have run, so the cost of Qt's
    // start and the first paint falls into the baseline and not into the growth.
    const long idle = statusKb("VmRSS:");
    {
        // Declared before the controller that draws into it, so it is destroyed after the
        // controller; the inner scope ends both before the window goes.
        QWidget socketView(&room);
        socketView.setGeometry(0, 0, 363, 482);
        socketView.show();
        clawplay::SocketController controller;
        controller.setGLPlayerPresentView(&socketView);
        controller.setUrl(socketUrl, QStringLiteral("1"), QJsonValue(QStringLiteral("m1")),
                          QStringLiteral("1"));
        controller.connect();
        clawplay::LivePlayer player1{QUrl(cdn1)};
        clawplay::LivePlayer player2{QUrl(cdn2)};
        // setParent() hides a widget, so show() has to follow it; without a parent each view would
        // open as a window of its own. Both views take the same place, as stacked layers.
        for (clawplay::LivePlayer *p : {&player1, &player2}) {
            p->view()->setParent(&room);
            p->view()->setGeometry(0, 0, 361, 481);
            p->view()->show();
            p->prepareToPlay();
        }
        spin(kRunMs);
        // Shows that all three streams really delivered pictures. It goes to standard error
        // because runSide() parses standard output as a number.
        std::fprintf(stderr, "client pictures: socket %llu, players %llu and %llu\n",
                     static_cast<unsigned long long>(controller.decodedPictures()),
                     static_cast<unsigned long long>(player1.decodedFrames()),
                     static_cast<unsigned long long>(player2.decodedFrames()));
        // A QWidget deletes the children it still has, so the views are taken out of the window
        // before the players and the window are destroyed.
        for (clawplay::LivePlayer *p : {&player1, &player2}) {
            p->shutdown();
            p->view()->setParent(nullptr);
        }
        controller.disConnect();
    }
    // VmHWM is the peak the kernel keeps for the whole process, so it can be read after the
    // teardown. With 60000 kB idle and a peak of 110000 kB this prints 50000.
    std::printf("%ld\n", statusKb("VmHWM:") - idle);
    return 0;
}

// Reads, decodes and converts one FLV stream until `stop`.
void readStream(const QString &url, const std::atomic<bool> &stop, quint64 &pictures)
{
    AVFormatContext *format = nullptr;
    AVDictionary *dict = nullptr;
    // The smallest probe and no analysis time let the demuxer hand out packets at once instead of
    // collecting input first.
    av_dict_set(&dict, "fflags", "nobuffer", 0);
    av_dict_set_int(&dict, "probesize", 32, 0);
    av_dict_set_int(&dict, "analyzeduration", 0, 0);
    // On failure the call frees the format context itself. The dictionary still holds the options
    // that were not consumed, so both paths free it.
    if (avformat_open_input(&format, url.toUtf8().constData(), nullptr, &dict) < 0) {
        av_dict_free(&dict);
        return;
    }
    av_dict_free(&dict);
    clawplay::FrameConverter converter;
    AVCodecContext *context = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // The flag is looked at between packets, so a stop takes effect once the current read returns.
    while (!stop && av_read_frame(format, packet) >= 0) {
        const AVStream *stream = format->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // The decoder is opened on the first video packet, from the parameters the demuxer has
            // by then, because no stream analysis was run before.
            if (!context) {
                const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
                context = avcodec_alloc_context3(codec);
                avcodec_parameters_to_context(context, stream->codecpar);
                // Thread count and flags must be set before avcodec_open2(), which reads them.
                context->thread_count = 1;
                context->flags |= AV_CODEC_FLAG_LOW_DELAY;
                avcodec_open2(context, codec, nullptr);
            }
            avcodec_send_packet(context, packet);
            // One packet may give no picture or several, so the decoder is emptied until it
            // returns an error code, which includes its request for more input.
            while (avcodec_receive_frame(context, frame) >= 0) {
                pictures += !converter.convert(frame).isNull();
                av_frame_unref(frame);
            }
        }
        av_packet_unref(packet);
    }
    // These calls accept a null context, which is what remains when no video packet came.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

// Uses the same window and waiting times as clientSide(), so the two baselines compare. It needs
// exactly three addresses, because the count line reads three entries; main() checks this.
int referenceSide(const QStringList &urls)
{
    QWidget room;
    room.resize(375, 667);
    room.show();
    spin(200);
    const long idle = statusKb("VmRSS:");
    {
        std::atomic<bool> stop{false};
        // Sized before the threads start, so the references they hold stay valid. Each thread
        // writes only its own entry, which is read after the join.
        std::vector<quint64> pictures(std::size_t(urls.size()), 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < urls.size(); ++i)
            threads.emplace_back([&, i] { readStream(urls.at(i), stop, pictures[std::size_t(i)]); });
        spin(kRunMs);
        // The threads use `stop`, `urls` and `pictures` by reference, so they must be joined
        // before this scope ends.
        stop = true;
        for (std::thread &thread : threads)
            thread.join();
        std::fprintf(
            stderr, "reference pictures: %llu, %llu, %llu\n", static_cast<unsigned long long>(pictures[0]),
            static_cast<unsigned long long>(pictures[1]), static_cast<unsigned long long>(pictures[2]));
    }
    std::printf("%ld\n", statusKb("VmHWM:") - idle);
    return 0;
}

// Returns the child's growth in kB, or -1 when it takes over 60 s or exits with an error. A normal
// child needs a little over 8 s.
long runSide(const QString &side, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{side} + arguments);
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    std::fprintf(stderr, "%s", child.readAllStandardError().constData());
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // The child modes are handled before the back-end is started, so a child never starts one of
    // its own.
    if (arguments.value(0) == QLatin1String("--client") && arguments.size() == 4)
        return clientSide(arguments.at(1), arguments.at(2), arguments.at(3));
    if (arguments.value(0) == QLatin1String("--reference") && arguments.size() == 4)
        return referenceSide(arguments.mid(1));

    BackendProcess backend;
    if (!backend.start()) {
        std::printf("back-end did not start\n");
        return 1;
    }
    backend.setState({{QStringLiteral("videoOpenAccess"), true}});
    const QJsonObject urls =
        backend.control(QStringLiteral("video"), {{QStringLiteral("action"), QStringLiteral("urls")},
                                                  {QStringLiteral("machineId"), QStringLiteral("m1")}});
    const QJsonArray cdn = urls.value(QStringLiteral("cdnPullAddress")).toArray();
    const QString socketUrl = urls.value(QStringLiteral("mediaPullAddress")).toArray().at(0).toString();
    std::printf(
        "== bench_memory: socket view + two players vs three reference decoders (480x640, 30 fps, %d s, "
        "%d runs each) ==\n",
        kRunMs / 1000, kRuns);
    std::vector<double> ours, reference;
    for (int run = 0; run < kRuns; ++run) {
        // Runs 0 and 2 start with the client and run 1 with the reference.
        const bool clientFirst = run % 2 == 0;
        for (const bool client : {clientFirst, !clientFirst}) {
            const long kb = client
                                ? runSide(QStringLiteral("--client"),
                                          {socketUrl, cdn.at(0).toString(), cdn.at(1).toString()})
                                : runSide(QStringLiteral("--reference"),
                                          {cdn.at(0).toString(), cdn.at(1).toString(), cdn.at(0).toString()});
            // One failed child ends the benchmark, so no median is taken over fewer runs.
            if (kb < 0) {
                std::printf("a run failed\n");
                return 1;
            }
            (client ? ours : reference).push_back(double(kb));
        }
    }
    // From kB to MB: 51200 becomes 50.0.
    const double o = bench::median(ours) / 1024;
    const double r = bench::median(reference) / 1024;
    return bench::report(QStringLiteral("memory growth, socket + 2 players"),
                         QStringLiteral("%1 MB").arg(o, 0, 'f', 1), QStringLiteral("%1 MB").arg(r, 0, 'f', 1),
                         o / r, kTarget)
               ? 0
               : 1;
}
