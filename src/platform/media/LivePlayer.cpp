#include "platform/media/LivePlayer.h"

#include "platform/core/NotificationCenter.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/FrameSlot.h"
#include "platform/media/H264Decoder.h"
#include "platform/media/H264ParameterSets.h"
#include "platform/media/HardwareDecoding.h"

#include <QMetaObject>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
}

namespace clawplay {

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Video packets between the reader and the decoder, bounded by bytes and by the span of time they cover.
class PacketQueue final
{
public:
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxDurationMs = 10'000;

    explicit PacketQueue(AVRational timeBase = {1, 1000}) : m_timeBase(timeBase) {}
    ~PacketQueue() { clear(); }

    void setTimeBase(AVRational timeBase)
    {
        std::lock_guard lock(m_mutex);
        m_timeBase = timeBase;
    }
    // Waits while the queue is full; takes ownership of `packet`. False after abort.
    bool push(AVPacket *packet)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(
            lock, [this] { return m_aborted || (m_bytes < kMaxBytes && durationLocked() < kMaxDurationMs); });
        if (m_aborted) {
            av_packet_free(&packet);
            return false;
        }
        m_bytes += packet->size;
        m_packets.push_back(packet);
        m_changed.notify_all();
        return true;
    }
    // Waits for a packet; nothing after abort or once the input ended and the queue ran dry.
    AVPacket *pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_aborted || m_finished || !m_packets.empty(); });
        if (m_aborted || m_packets.empty())
            return nullptr;
        AVPacket *packet = m_packets.front();
        m_packets.pop_front();
        m_bytes -= packet->size;
        m_changed.notify_all();
        return packet;
    }
    qint64 durationMs()
    {
        std::lock_guard lock(m_mutex);
        return durationLocked();
    }
    void abort()
    {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        m_changed.notify_all();
    }
    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    // Sleeps until `deadline` unless the queue is aborted first; false when aborted.
    bool sleepUntil(Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        return !m_changed.wait_until(lock, deadline, [this] { return m_aborted; });
    }

private:
    qint64 durationLocked() const
    {
        if (m_packets.empty())
            return 0;
        const AVPacket *first = m_packets.front();
        const AVPacket *last = m_packets.back();
        qint64 span = 0;
        if (first->dts != AV_NOPTS_VALUE && last->dts != AV_NOPTS_VALUE) {
            span = last->dts - first->dts + std::max<int64_t>(last->duration, 0);
        } else {
            for (const AVPacket *packet : m_packets)
                span += std::max<int64_t>(packet->duration, 0);
        }
        return av_rescale_q(span, m_timeBase, AVRational{1, 1000});
    }
    void clear()
    {
        for (AVPacket *packet : m_packets)
            av_packet_free(&packet);
        m_packets.clear();
        m_bytes = 0;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    std::deque<AVPacket *> m_packets;
    std::size_t m_bytes = 0;
    bool m_aborted = false;
    bool m_finished = false;
    AVRational m_timeBase;
};

} // namespace

// One opening of the stream: its threads and what they share. Main thread: creates it, sets `abort` and joins
// the reader. Reader thread: owns the input and the decoder thread (started with it, so that it is up by the
// time the first picture arrives). Decoder thread: owns the codec context.
struct LivePlayer::Session
{
    quint64 id = 0;
    LivePlayer *player = nullptr; // outlives the session's threads: joined before the player goes
    QUrl url;
    LivePlayerOptions options;
    std::atomic<bool> abort{false};
    std::atomic<qint64> deadlineMs{0};
    std::atomic<bool> timedOut{false};
    std::atomic<bool> showing{false};
    std::atomic<quint64> dropped{0};
    std::atomic<quint64> decoded{0};
    std::atomic<quint64> skipped{0}; // decoded, not shown: above the maximum frame rate
    PacketQueue queue;
    FrameSlot slot;
    std::thread reader;
    // Written by the reader before it queues the first video packet, read by the decoder after it took it.
    AVCodecParameters *parameters = nullptr;
    AVRational timeBase{1, 1000};

    void stopAndJoin()
    {
        abort = true;
        queue.abort();
        if (reader.joinable())
            reader.join();
    }
    void post(std::function<void(LivePlayer *)> work)
    {
        LivePlayer *target = player;
        QMetaObject::invokeMethod(
            target, [target, work = std::move(work)] { work(target); }, Qt::QueuedConnection);
    }
    void runReader();
    void runDecoder();
    void armDeadline() { deadlineMs = nowMs() + options.timeoutUs / 1000; }
};

namespace {

int interruptCallback(void *opaque)
{
    auto *session = static_cast<LivePlayer::Session *>(opaque);
    if (session->abort)
        return 1;
    if (nowMs() > session->deadlineMs) {
        session->timedOut = true;
        return 1;
    }
    return 0;
}

} // namespace

void LivePlayer::Session::runReader()
{
    pthread_setname_np(pthread_self(), "LiveReader");
    AVFormatContext *format = avformat_alloc_context();
    if (!format) {
        post([id = id](LivePlayer *p) { p->fail(id, ErrorOutOfMemory); });
        return;
    }
    format->interrupt_callback = {interruptCallback, this};
    parameters = avcodec_parameters_alloc();
    // The decoder thread starts while the input opens, so it already waits when the first picture arrives.
    std::thread decoder([this] { runDecoder(); });
    auto endDecoder = [&] {
        queue.finish();
        decoder.join();
        avcodec_parameters_free(&parameters);
    };
    AVDictionary *dict = inputOptions(options);
    armDeadline();
    int result =
        avformat_open_input(&format, url.toString(QUrl::FullyEncoded).toUtf8().constData(), nullptr, &dict);
    av_dict_free(&dict);
    auto failWith = [this](int error) {
        if (abort)
            return;
        const int code = timedOut ? ErrorTimedOut : errorCodeFor(error);
        post([id = id, code](LivePlayer *p) { p->fail(id, code); });
    };
    if (result < 0) {
        endDecoder();
        failWith(result);
        return;
    }
    format->flags |= AVFMT_FLAG_NOBUFFER;
    // No stream probing: the FLV header and the decoder configuration tag give the decoder all it needs, and
    // probing with buffering off would throw the first key frame away (the picture would wait a whole
    // key interval). The video stream is the first one a video packet arrives on.
    int video = -1;

    // Latency rule: a key frame read while 2 s or more are queued starts dropping non-key video packets;
    // a key frame read with less queued, or any packet read with under 1 s queued, stops it.
    bool dropping = false;
    // The read error that ended the stream; the end of a live stream after video has started is one too.
    int readError = 0;
    AVPacket *packet = av_packet_alloc();
    while (!abort && packet) {
        armDeadline();
        result = av_read_frame(format, packet);
        if (result < 0) {
            readError = result == AVERROR_EOF && video < 0 ? AVERROR_INVALIDDATA : result;
            break;
        }
        const AVStream *stream = format->streams[packet->stream_index];
        if (video < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && parameters &&
            avcodec_parameters_copy(parameters, stream->codecpar) >= 0) {
            video = packet->stream_index;
            timeBase = stream->time_base;
            queue.setTimeBase(stream->time_base);
            post([id = id](LivePlayer *p) { p->opened(id); });
        }
        if (packet->stream_index != video) {
            av_packet_unref(packet);
            continue;
        }
        const qint64 queued = queue.durationMs();
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        if (key)
            dropping = queued >= 2000;
        else if (queued < 1000)
            dropping = false;
        if (dropping && !key) {
            ++dropped;
            av_packet_unref(packet);
            continue;
        }
        AVPacket *queuedPacket = av_packet_alloc();
        if (!queuedPacket) {
            failWith(AVERROR(ENOMEM));
            break;
        }
        av_packet_move_ref(queuedPacket, packet);
        if (!queue.push(queuedPacket))
            break;
    }
    av_packet_free(&packet);
    // The decoder shows what it still holds before an end or a failure is reported, so the last pictures
    // are seen.
    endDecoder();
    avformat_close_input(&format);
    // A live stream has no end: one that ends is a failure the room must hear of.
    if (readError)
        failWith(readError);
}

void LivePlayer::Session::runDecoder()
{
    pthread_setname_np(pthread_self(), "LiveDecoder");
    // The first video packet; the stream's parameters were set before it was queued.
    AVPacket *first = queue.pop();
    if (!first)
        return;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context || avcodec_parameters_to_context(context, parameters) < 0) {
        av_packet_free(&first);
        avcodec_free_context(&context);
        post([id = id](LivePlayer *p) { p->fail(id, ErrorUnknown); });
        return;
    }
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context->thread_count = 1;                            // frame threads would add a frame of delay each
    context->max_pixels = H264Decoder::kMaxPicturePixels; // a larger picture is a damaged packet
    AVBufferRef *device = options.hardwareDecoding && usesHardwareDecoder(options, *parameters)
                              ? hardwareDecodingDevice()
                              : nullptr;
    if (device) {
        context->hw_device_ctx = av_buffer_ref(device);
        context->get_format = pickHardwareFormat;
    }
    if (avcodec_open2(context, codec, nullptr) < 0) {
        av_packet_free(&first);
        avcodec_free_context(&context);
        post([id = id](LivePlayer *p) { p->fail(id, ErrorUnknown); });
        return;
    }
    FrameConverter converter;
    AVFrame *frame = av_frame_alloc();
    AVFrame *software = av_frame_alloc();
    bool anchored = false;
    qint64 anchorPtsMs = 0;
    Clock::time_point anchorWall;
    std::optional<qint64> lastShownPtsMs;
    Clock::time_point lastShown;
    // A maximum frame rate thins out the pictures shown; it never holds decoding back. Time stamps in
    // whole milliseconds make a 30 fps stream step 33 or 34 ms: allow for that.
    const double minIntervalMs = 1000.0 / std::max(1, options.maxFps) - 2.0;
    // Shows the frames the decoder has ready; false when the session is aborted while waiting.
    auto showReadyFrames = [&]() {
        while (frame && avcodec_receive_frame(context, frame) >= 0) {
            ++decoded;
            const auto now = Clock::now();
            const int64_t pts = frame->best_effort_timestamp;
            std::optional<qint64> ptsMs;
            if (pts != AV_NOPTS_VALUE)
                ptsMs = av_rescale_q(pts, timeBase, AVRational{1, 1000});
            const double sinceShownMs =
                ptsMs && lastShownPtsMs && *ptsMs >= *lastShownPtsMs
                    ? double(*ptsMs - *lastShownPtsMs)
                    : std::chrono::duration<double, std::milli>(now - lastShown).count();
            if (lastShown != Clock::time_point() && sinceShownMs < minIntervalMs) {
                ++skipped;
                av_frame_unref(frame);
                continue;
            }
            // Pace pictures by their time stamps near the live edge; behind it, show them as fast as they
            // come so that the queue drains.
            if (ptsMs) {
                if (!anchored || queue.durationMs() >= 1000) {
                    anchored = true;
                    anchorPtsMs = *ptsMs;
                    anchorWall = now;
                } else {
                    const auto target = anchorWall + std::chrono::milliseconds(*ptsMs - anchorPtsMs);
                    if (target > now + std::chrono::seconds(1) ||
                        target < now - std::chrono::milliseconds(500)) {
                        anchorPtsMs = *ptsMs;
                        anchorWall = now;
                    } else if (target > now && !queue.sleepUntil(target)) {
                        av_frame_unref(frame);
                        return false;
                    }
                }
            }
            lastShown = Clock::now();
            lastShownPtsMs = ptsMs;
            const AVFrame *pixels = frame;
            if (frame->format == AV_PIX_FMT_VAAPI) {
                av_frame_unref(software);
                pixels = software && av_hwframe_transfer_data(software, frame, 0) >= 0 ? software : nullptr;
            }
            QImage picture = pixels ? converter.convert(pixels) : QImage();
            av_frame_unref(frame);
            if (picture.isNull() || !showing)
                continue;
            if (slot.put(std::move(picture), id))
                post([id = id](LivePlayer *p) { p->deliverPicture(id); });
        }
        return true;
    };
    bool running = true;
    for (AVPacket *packet = first; packet; packet = queue.pop()) {
        const int sent = avcodec_send_packet(context, packet);
        av_packet_free(&packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue; // a damaged packet: the next key frame repairs the picture
        running = showReadyFrames() && !abort;
        if (!running)
            break;
    }
    // The input ended: the pictures held back for reordering (B-frames) are shown too.
    if (running && !abort && avcodec_send_packet(context, nullptr) >= 0)
        showReadyFrames();
    av_frame_free(&frame);
    av_frame_free(&software);
    avcodec_free_context(&context);
}

AVDictionary *LivePlayer::inputOptions(const LivePlayerOptions &options)
{
    AVDictionary *dict = nullptr;
    av_dict_set(&dict, "fflags", "nobuffer", 0);
    av_dict_set_int(&dict, "probesize", std::max(options.probeSize, 32), 0);
    av_dict_set_int(&dict, "analyzeduration", 0, 0);
    av_dict_set(&dict, "user_agent", options.userAgent.constData(), 0);
    av_dict_set_int(&dict, "reconnect", options.reconnect ? 1 : 0, 0);
    av_dict_set_int(&dict, "rw_timeout", options.timeoutUs, 0);
    return dict;
}

bool LivePlayer::usesHardwareDecoder(const LivePlayerOptions &options, const AVCodecParameters &parameters)
{
    if (!options.hardwareDecoding)
        return false;
    // Without probing the stream's width is not filled in: read it from the sequence parameter set.
    int width = parameters.width;
    if (width <= 0) {
        const QByteArray sps =
            H264ParameterSets::firstSequenceParameterSet(parameters.extradata, parameters.extradata_size);
        const std::optional<QSize> size = H264ParameterSets::pictureSize(sps);
        if (!size)
            return false; // an unknown width is not known to be within the limit
        width = size->width();
    }
    return width <= options.maxHardwareFrameWidth;
}

LivePlayer::LivePlayer(const QUrl &url, const LivePlayerOptions &options, QObject *parent)
    : QObject(parent), m_url(url), m_options(options), m_view(new VideoSurface)
{
    m_view->setScaling(VideoSurface::Scaling::AspectFill);
    // FFmpeg's own messages would be a second log beside the analytics events; failures come back as codes.
    av_log_set_level(AV_LOG_FATAL);
}

LivePlayer::~LivePlayer()
{
    endSession();
    if (m_view && !m_view->parent())
        delete m_view;
}

void LivePlayer::setScalingMode(VideoSurface::Scaling scaling)
{
    if (m_view)
        m_view->setScaling(scaling);
}

void LivePlayer::prepareToPlay()
{
    if (m_shutDown || m_session)
        return;
    startSession();
}

void LivePlayer::play()
{
    if (m_shutDown)
        return;
    if (!m_session)
        startSession();
    m_playing = true;
    m_session->showing = true;
}

void LivePlayer::stop()
{
    endSession();
    m_playing = false;
    m_prepared = false;
}

void LivePlayer::shutdown()
{
    stop();
    m_shutDown = true;
}

quint64 LivePlayer::droppedPackets() const
{
    return m_session ? m_session->dropped.load() : 0;
}

quint64 LivePlayer::decodedFrames() const
{
    return m_session ? m_session->decoded.load() : m_lastDecoded;
}

quint64 LivePlayer::skippedPictures() const
{
    return m_session ? m_session->skipped.load() : m_lastSkipped;
}

int LivePlayer::errorCodeFor(int averror)
{
    switch (averror) {
    case AVERROR_HTTP_BAD_REQUEST:
        return ErrorHttpBadRequest;
    case AVERROR_HTTP_NOT_FOUND:
        return ErrorHttpNotFound;
    case AVERROR_HTTP_UNAUTHORIZED:
        return ErrorHttpUnauthorized;
    case AVERROR_HTTP_FORBIDDEN:
        return ErrorHttpForbidden;
    case AVERROR_HTTP_OTHER_4XX:
        return ErrorHttpOther4xx;
    case AVERROR(ETIMEDOUT):
        return ErrorTimedOut;
    case AVERROR(ENOMEM):
        return ErrorOutOfMemory;
    default:
        return ErrorUnknown;
    }
}

void LivePlayer::startSession()
{
    auto session = std::make_shared<Session>();
    session->id = ++m_sessionId;
    session->player = this;
    session->url = m_url;
    session->options = m_options;
    session->showing = m_autoplay;
    m_firstShown = false;
    m_session = session;
    session->reader = std::thread([raw = session.get()] { raw->runReader(); });
}

void LivePlayer::endSession()
{
    if (!m_session)
        return;
    // The interrupt callback makes blocking reads return within FFmpeg's poll slice (100 ms).
    m_session->stopAndJoin();
    m_lastDecoded = m_session->decoded;
    m_lastSkipped = m_session->skipped;
    m_session.reset();
}

void LivePlayer::opened(quint64 session)
{
    if (!m_session || m_session->id != session)
        return;
    m_prepared = true;
    Q_EMIT prepared();
    if (m_autoplay && m_session)
        play();
}

void LivePlayer::deliverPicture(quint64 session)
{
    if (!m_session || m_session->id != session)
        return;
    quint64 generation = 0;
    const QImage picture = m_session->slot.take(&generation);
    if (picture.isNull() || generation != session || !m_view)
        return;
    m_view->setPicture(picture);
    if (!m_firstShown) {
        m_firstShown = true;
        Q_EMIT firstPictureShown();
    }
}

void LivePlayer::fail(quint64 session, int code)
{
    if (!m_session || m_session->id != session || m_shutDown)
        return;
    // The failed opening is over: its threads end here, and play() opens the stream anew.
    endSession();
    m_playing = false;
    m_prepared = false;
    const QVariantMap userInfo{{QStringLiteral("error"), code}};
    Q_EMIT playbackError(this, userInfo);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kPlaybackErrorNotification), this, userInfo);
}

} // namespace clawplay
