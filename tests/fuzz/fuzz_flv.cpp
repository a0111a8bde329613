// The live player's input: the real LivePlayer (its FLV filter, reader and decoder threads, packet queue,
// pacing, hand-over to the view and stop) playing the fuzzer's bytes through its stream reader, with the
// player's own options, as it plays a camera stream from the network.
//
// The first byte chooses how the opening ends: played to the end of the stream (reported as a playback
// error), stopped at once while it opens, or stopped at its first picture. Each input waits for its
// opening's threads to end, so that what they do is charged to the input that made them do it.

#include "FuzzApp.h"

#include "platform/media/LivePlayer.h"
#include "platform/media/VideoSurface.h"

#include <QCoreApplication>
#include <QEventLoop>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Goes with the opening's stream reader, which the reader thread lets go after the decoder thread ended.
struct OpeningEnded
{
    explicit OpeningEnded(std::atomic<bool> *flag) : flag(flag) {}
    std::atomic<bool> *flag;
    ~OpeningEnded()
    {
        *flag = true;
        // Wakes the main thread, which waits for events.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }
};

// Pieces of at most this size, as the network gives them.
constexpr int kReadBytes = 4096;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    av_log_set_level(AV_LOG_QUIET);
    fuzzapp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int ending = data[0] % 3;
    // A copy: an opening that was let go may read on after this call returned.
    auto stream =
        std::make_shared<const QByteArray>(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    std::atomic<bool> ended{false};
    {
        clawplay::LivePlayer player([&ended, stream] {
            auto offset = std::make_shared<qsizetype>(0);
            auto token = std::make_shared<OpeningEnded>(&ended);
            return clawplay::LivePlayer::StreamReader([stream, offset, token](uint8_t *buffer, int capacity) {
                const int count =
                    int(std::min<qsizetype>(std::min(capacity, kReadBytes), stream->size() - *offset));
                if (count <= 0)
                    return AVERROR_EOF;
                std::memcpy(buffer, stream->constData() + *offset, std::size_t(count));
                *offset += count;
                return count;
            });
        });
        bool shown = false;
        QObject::connect(&player, &clawplay::LivePlayer::firstPictureShown, [&shown] { shown = true; });
        player.prepareToPlay();
        if (ending == 1)
            player.stop();
        while (!ended && !(ending == 2 && shown))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // What the opening posted before it ended reaches the player (its pictures, its end).
        QCoreApplication::sendPostedEvents();
        player.stop();
    }
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    fuzzapp::settle();
    return 0;
}
