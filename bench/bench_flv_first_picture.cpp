// Time from open to the first picture of a live FLV camera stream from the local back-end: the live-stream
// player against an in-process reference that opens the same stream with libavformat and the player's own
// options (no buffering, 32-byte probe, no stream analysis, same user agent, reconnect and time-out), decodes
// the first video packets with the same decoder settings and converts the first picture to the same RGB32
// format. Both run on a process that is already up; they alternate, 61 runs each, medians compared.
// Each opening starts once the one before is over: no stream open on the back-end and no player thread
// at work. A player that stops lets its connection and its threads go without waiting for them, and what
// they still do (a picture the back-end sends, the memory they give back) must not land in the next
// opening's time, whichever kind it is. With three cores or more the back-end has a core of its own: the
// scheduler otherwise moves its thread next to whichever of ours connected to it, and its time to the first
// picture then depended on which side connected (the player's worker threads moved it about, the reference
// on the main thread did not).
// Target: the player no slower than the reference. The ffmpeg program's figure is printed as context only
// (it includes starting a process), and so are the page faults of the process during each opening (the
// memory the opening touches for the first time).
#include "platform/media/FrameConverter.h"
#include "platform/media/LivePlayer.h"

#include "BackendProcess.h"
#include "BenchReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kRuns = 61;

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One opening's time and the page faults during it.
struct Opening
{
    double ms = -1;
    double faults = 0;
};

// True while a thread of this process runs a live-stream job (the workers are named after their job while
// it runs).
bool playerThreadsBusy()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.read(64).startsWith("Live"))
            return true;
    }
    return false;
}

// Waits until the back-end has no camera stream open and the last player's threads have ended their jobs.
bool backendQuiet(BackendProcess &backend)
{
    const QJsonObject count{{QStringLiteral("target"), QStringLiteral("stream")},
                            {QStringLiteral("action"), QStringLiteral("count")}};
    QElapsedTimer waited;
    waited.start();
    while (playerThreadsBusy() ||
           backend.control(QStringLiteral("video"), count).value(QStringLiteral("affected")).toInt() > 0) {
        if (waited.elapsed() > 5000)
            return false;
        QTest::qWait(1);
    }
    return true;
}

void setAffinity(pid_t process, const cpu_set_t &cores)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(process));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof(cores), &cores);
}

// The back-end on the last core this process may use, this process on the others; nothing with fewer
// than three.
void separateFromBackend(const BackendProcess &backend)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) < 3)
        return;
    int last = CPU_SETSIZE - 1;
    while (!CPU_ISSET(last, &allowed))
        --last;
    cpu_set_t backendCore;
    CPU_ZERO(&backendCore);
    CPU_SET(last, &backendCore);
    cpu_set_t ours = allowed;
    CPU_CLR(last, &ours);
    setAffinity(pid_t(backend.processId()), backendCore);
    setAffinity(getpid(), ours);
    std::printf("back-end on core %d, benchmark on the other %d\n", last, CPU_COUNT(&ours));
}

template <typename Open> Opening measured(BackendProcess &backend, Open open, const QString &url)
{
    if (!backendQuiet(backend))
        return {};
    const long before = minorFaults();
    const double ms = open(url);
    return {ms, double(minorFaults() - before)};
}

double playerMs(const QString &url)
{
    clawplay::LivePlayer player{QUrl(url)};
    QSignalSpy first(&player, &clawplay::LivePlayer::firstPictureShown);
    const double start = bench::wallMs();
    player.prepareToPlay();
    if (!first.wait(10000))
        return -1;
    return bench::wallMs() - start;
}

double referenceMs(const QString &url)
{
    const clawplay::LivePlayerOptions options = clawplay::LivePlayerOptions::defaultOptions();
    clawplay::FrameConverter converter;
    const double start = bench::wallMs();
    AVFormatContext *format = avformat_alloc_context();
    AVDictionary *dict = clawplay::LivePlayer::inputOptions(options);
    const int opened = avformat_open_input(&format, url.toUtf8().constData(), nullptr, &dict);
    av_dict_free(&dict);
    if (opened < 0)
        return -1;
    format->flags |= AVFMT_FLAG_NOBUFFER;
    AVCodecContext *context = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    double result = -1;
    while (result < 0 && av_read_frame(format, packet) >= 0) {
        const AVStream *stream = format->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (!context) {
                const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
                context = avcodec_alloc_context3(codec);
                avcodec_parameters_to_context(context, stream->codecpar);
                context->flags |= AV_CODEC_FLAG_LOW_DELAY;
                context->thread_count = 1;
                avcodec_open2(context, codec, nullptr);
            }
            avcodec_send_packet(context, packet);
            if (avcodec_receive_frame(context, frame) >= 0 && !converter.convert(frame).isNull())
                result = bench::wallMs() - start;
            av_frame_unref(frame);
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return result;
}

double cliMs(const QString &url)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-fflags"), QStringLiteral("nobuffer"), QStringLiteral("-flags"),
                  QStringLiteral("low_delay"), QStringLiteral("-probesize"), QStringLiteral("32"),
                  QStringLiteral("-analyzeduration"), QStringLiteral("0"), QStringLiteral("-i"), url,
                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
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
    separateFromBackend(backend);
    std::printf(
        "== bench_flv_first_picture: open to first picture, player vs in-process reference, median of %d "
        "==\n",
        kRuns);
    bool met = true;
    for (const QString &size : {QStringLiteral("640x360"), QStringLiteral("1280x720")}) {
        const QString url = backend.httpBase() + QStringLiteral("/live/m1/1.flv?size=") + size;
        std::vector<double> player, reference, playerFaults, referenceFaults;
        for (int run = 0; run < kRuns; ++run) {
            const bool playerFirst = run % 2 == 0;
            const Opening a =
                playerFirst ? measured(backend, playerMs, url) : measured(backend, referenceMs, url);
            const Opening b =
                playerFirst ? measured(backend, referenceMs, url) : measured(backend, playerMs, url);
            const Opening p = playerFirst ? a : b;
            const Opening r = playerFirst ? b : a;
            if (p.ms < 0 || r.ms < 0) {
                std::printf("%s: no picture (player %.1f, reference %.1f)\n", qPrintable(size), p.ms, r.ms);
                return 1;
            }
            player.push_back(p.ms);
            reference.push_back(r.ms);
            playerFaults.push_back(p.faults);
            referenceFaults.push_back(r.faults);
        }
        std::printf("%s: page faults per opening, median: player %.0f, reference %.0f\n", qPrintable(size),
                    bench::median(playerFaults), bench::median(referenceFaults));
        std::vector<double> cli;
        for (int run = 0; run < 5; ++run)
            cli.push_back(cliMs(url));
        const double p = bench::median(player);
        const double r = bench::median(reference);
        met = bench::report(QStringLiteral("FLV open to first picture %1").arg(size),
                            QStringLiteral("%1 ms").arg(p, 0, 'f', 1),
                            QStringLiteral("%1 ms").arg(r, 0, 'f', 1), p / r, 1.0,
                            QStringLiteral("(context: ffmpeg program %1 ms with its start-up)")
                                .arg(bench::median(cli), 0, 'f', 1)) &&
              met;
    }
    return met ? 0 : 1;
}
