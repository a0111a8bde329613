#include "platform/media/LivePlayer.h"

#include "platform/core/NotificationCenter.h"
#include "platform/media/FlvTagFilter.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/FrameSlot.h"
#include "platform/media/H264Decoder.h"
#include "platform/media/H264ParameterSets.h"
#include "platform/media/HardwareDecoding.h"
#include "platform/media/KeptForNext.h"
#include "platform/media/WorkerThreads.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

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
    enum class Wait { Due, Arrived, Aborted };
    // Waits until `deadline`, or less: until a packet is queued or the queue is aborted.
    Wait waitUntil(Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, deadline, [this] { return m_aborted || !m_packets.empty(); });
        return m_aborted ? Wait::Aborted : m_packets.empty() ? Wait::Due : Wait::Arrived;
    }
    // Packets waiting.
    std::size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_packets.size();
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

// The converter of the last opening that ended, kept for the next one: a camera switch or a reopening
// converts pictures of the same size, and its scaler is then ready and its memory already touched.
KeptForNext<std::unique_ptr<FrameConverter>> &spareConverter()
{
    static auto *spare = new KeptForNext<std::unique_ptr<FrameConverter>>;
    return *spare;
}

} // namespace

// One opening of the stream: its threads and what they share. Main thread: creates it, starts its reader
// and decoder on the worker threads, and lets it go (detach) when the player stops; the threads keep it
// until they end. Reader thread: owns the input. Decoder thread: owns the codec context and the converter.
struct LivePlayer::Session
{
    quint64 id = 0;
    QUrl url;
    LivePlayerOptions options;
    std::atomic<bool> abort{false};
    std::atomic<qint64> deadlineMs{0}; // the read in progress fails after this
    qint64 pictureDeadlineMs = 0; // the first picture must be decoded by then; set before the threads start
    std::atomic<bool> pictureSeen{false};
    std::atomic<bool> timedOut{false};
    std::atomic<bool> noPicture{false};
    std::atomic<bool> showing{false};
    std::atomic<quint64> dropped{0};
    std::atomic<quint64> decoded{0};
    std::atomic<quint64> skipped{0}; // decoded, not shown: above the maximum frame rate
    PacketQueue queue;
    // Shared with the view once it shows a picture of this opening; closed when the player lets it go.
    const std::shared_ptr<FrameSlot> slot = std::make_shared<FrameSlot>();
    // Written by the reader before it queues the first video packet, read by the decoder after it took it.
    AVCodecParameters *parameters = avcodec_parameters_alloc();
    AVRational timeBase{1, 1000};

    // Reader thread only (after the start): where the bytes come from, the network or a reader of the
    // player's user, and the FLV filter they pass on their way to the demuxer.
    bool fromReader = false;
    StreamReader reader;
    AVIOContext *network = nullptr;
    FlvTagFilter filter;
    QByteArray filtered;
    qsizetype filteredAt = 0;
    int sourceError = 0;
    bool refused = false;

    ~Session() { avcodec_parameters_free(&parameters); }

    // Stops reporting to the player and asks the threads to end; returns at once.
    void detach()
    {
        {
            std::lock_guard lock(m_playerMutex);
            m_player = nullptr;
        }
        cancel();
    }
    void cancel()
    {
        abort = true;
        queue.abort();
    }
    void attach(LivePlayer *player)
    {
        std::lock_guard lock(m_playerMutex);
        m_player = player;
    }
    // Runs `work` on the player's thread, unless the player let the session go.
    void post(std::function<void(LivePlayer *)> work)
    {
        std::lock_guard lock(m_playerMutex);
        LivePlayer *target = m_player;
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target, [target, work = std::move(work)] { work(target); }, Qt::QueuedConnection);
    }
    void decoderFinished()
    {
        std::lock_guard lock(m_doneMutex);
        m_decoderDone = true;
        m_doneChanged.notify_all();
    }
    void waitForDecoder()
    {
        std::unique_lock lock(m_doneMutex);
        m_doneChanged.wait(lock, [this] { return m_decoderDone; });
    }
    void runReader();
    void runDecoder();
    int openInput(AVFormatContext **format);
    void closeInput(AVFormatContext **format);
    void armDeadline() { deadlineMs = nowMs() + options.timeoutUs / 1000; }
    int readFiltered(uint8_t *buffer, int capacity);

private:
    // Guarded by m_playerMutex: the player, until it lets the session go.
    std::mutex m_playerMutex;
    LivePlayer *m_player = nullptr;
    // Guarded by m_doneMutex: the decoder's end, which the reader waits for.
    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
    bool m_decoderDone = false;
};

namespace {

// Also the deadlines' watch: FFmpeg calls it while it waits for the network, and the filtered input calls
// it before each read.
int interruptCallback(void *opaque)
{
    auto *session = static_cast<LivePlayer::Session *>(opaque);
    if (session->abort)
        return 1;
    const qint64 now = nowMs();
    if (now > session->deadlineMs) {
        session->timedOut = true;
        return 1;
    }
    // A stream that gives bytes but never a picture (every one refused or undecodable, or no video at all)
    // fails as any undecodable stream.
    if (!session->pictureSeen && now > session->pictureDeadlineMs) {
        session->noPicture = true;
        return 1;
    }
    return 0;
}

int readFilteredInput(void *opaque, uint8_t *buffer, int capacity)
{
    return static_cast<LivePlayer::Session *>(opaque)->readFiltered(buffer, capacity);
}

constexpr int kInputChunk = 32 * 1024;

} // namespace

int LivePlayer::Session::readFiltered(uint8_t *buffer, int capacity)
{
    while (filteredAt >= filtered.size()) {
        filtered.truncate(0);
        filteredAt = 0;
        if (interruptCallback(this))
            return AVERROR_EXIT;
        uint8_t chunk[kInputChunk];
        // What has arrived, without waiting for a whole chunk: a picture is passed on as soon as it is in.
        int count = reader ? reader(chunk, kInputChunk) : avio_read_partial(network, chunk, kInputChunk);
        if (count == 0)
            count = AVERROR_EOF;
        if (count < 0) {
            if (count != AVERROR_EOF && count != AVERROR_EXIT)
                sourceError = count;
            return count;
        }
        armDeadline(); // bytes came: the stream is alive
        if (!filter.filter(chunk, std::min(count, kInputChunk), filtered)) {
            refused = true;
            return AVERROR_INVALIDDATA;
        }
    }
    const int count = int(std::min<qsizetype>(capacity, filtered.size() - filteredAt));
    std::memcpy(buffer, filtered.constData() + filteredAt, std::size_t(count));
    filteredAt += count;
    return count;
}

int LivePlayer::Session::openInput(AVFormatContext **format)
{
    AVDictionary *dict = inputOptions(options);
    int result = 0;
    if (fromReader) {
        if (!reader)
            result = AVERROR(EIO);
    } else {
        const AVIOInterruptCB interrupt{interruptCallback, this};
        result = avio_open2(&network, url.toString(QUrl::FullyEncoded).toUtf8().constData(), AVIO_FLAG_READ,
                            &interrupt, &dict);
    }
    uint8_t *buffer = result >= 0 ? static_cast<uint8_t *>(av_malloc(kInputChunk)) : nullptr;
    AVIOContext *io =
        buffer ? avio_alloc_context(buffer, kInputChunk, 0, this, readFilteredInput, nullptr, nullptr)
               : nullptr;
    if (result >= 0 && !io) {
        av_free(buffer);
        result = AVERROR(ENOMEM);
    }
    if (result >= 0) {
        (*format)->pb = io;
        (*format)->flags |= AVFMT_FLAG_CUSTOM_IO;
        // FLV only: the camera streams are FLV, and no other demuxer's probing or parsing is exposed to
        // what a server sends.
        result = avformat_open_input(format, nullptr, av_find_input_format("flv"), &dict);
        if (result < 0) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
    av_dict_free(&dict);
    return result;
}

void LivePlayer::Session::closeInput(AVFormatContext **format)
{
    AVIOContext *io = *format ? (*format)->pb : nullptr;
    avformat_close_input(format); // leaves an input of our own open
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    avio_closep(&network);
    reader = nullptr;
}

void LivePlayer::Session::runReader()
{
    auto endDecoder = [this] {
        queue.finish();
        waitForDecoder();
    };
    auto failWith = [this](int error) {
        if (abort)
            return;
        int code = errorCodeFor(sourceError ? sourceError : error);
        if (refused || noPicture)
            code = ErrorUnknown;
        else if (timedOut)
            code = ErrorTimedOut;
        post([id = id, code](LivePlayer *p) { p->fail(id, code); });
    };
    AVFormatContext *format = avformat_alloc_context();
    if (!format || !parameters) {
        endDecoder();
        avformat_free_context(format);
        post([id = id](LivePlayer *p) { p->fail(id, ErrorOutOfMemory); });
        return;
    }
    format->interrupt_callback = {interruptCallback, this};
    armDeadline();
    int result = openInput(&format);
    if (result < 0) {
        endDecoder();
        closeInput(&format);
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
        if (result >= 0 && !pictureSeen && nowMs() > pictureDeadlineMs) {
            av_packet_unref(packet);
            noPicture = true; // packets that came from what FFmpeg had buffered
            result = AVERROR_EXIT;
        }
        if (result < 0) {
            readError = result == AVERROR_EOF && video < 0 ? AVERROR_INVALIDDATA : result;
            break;
        }
        const AVStream *stream = format->streams[packet->stream_index];
        if (video < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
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
            readError = AVERROR(ENOMEM);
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
    closeInput(&format);
    // A live stream has no end: one that ends is a failure the room must hear of.
    if (readError)
        failWith(readError);
}

void LivePlayer::Session::runDecoder()
{
    // The decoder is opened while the stream opens, so that the first packet is decoded as soon as it is
    // in; the stream's configuration then reaches it beside that packet, as a new configuration within the
    // stream does. Only when the software decoder is certain: whether the hardware one is used depends on
    // the picture width the configuration declares.
    const bool softwareOnly = !options.hardwareDecoding || !hardwareDecodingDevice();
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    auto openDecoder = [this, codec](const AVCodecParameters *configuration) -> AVCodecContext * {
        AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!context || (configuration && avcodec_parameters_to_context(context, configuration) < 0)) {
            avcodec_free_context(&context);
            return nullptr;
        }
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        context->thread_count = 1;                            // frame threads would add a frame of delay each
        context->max_pixels = H264Decoder::kMaxPicturePixels; // a larger picture is a damaged packet
        AVBufferRef *device = configuration && usesHardwareDecoder(options, *configuration)
                                  ? hardwareDecodingDevice()
                                  : nullptr;
        if (device) {
            context->hw_device_ctx = av_buffer_ref(device);
            context->get_format = pickHardwareFormat;
        }
        if (avcodec_open2(context, codec, nullptr) < 0)
            avcodec_free_context(&context);
        return context;
    };
    AVCodecContext *context = softwareOnly ? openDecoder(nullptr) : nullptr;
    // The first video packet; the stream's parameters were set before it was queued.
    AVPacket *first = queue.pop();
    // A stream the decoder is not opened for ends here, reported as undecodable; the reader stops with it.
    auto refuse = [this] {
        post([id = id](LivePlayer *p) { p->fail(id, ErrorUnknown); });
        queue.abort();
    };
    // Before the first packet is decoded.
    auto refuseAtOnce = [&] {
        av_packet_free(&first);
        avcodec_free_context(&context);
        refuse();
    };
    if (!first) {
        avcodec_free_context(&context);
        return;
    }
    // H.264 only; and the parameter sets are judged by the pictures they declare before the decoder takes
    // them: it allocates pictures at the coded size, so a stream whose cropping shows a small picture
    // could otherwise have it allocate gigabytes.
    if (parameters->codec_id != AV_CODEC_ID_H264 || !H264ParameterSets::configurationWithinDecoderLimits(
                                                        parameters->extradata, parameters->extradata_size)) {
        refuseAtOnce();
        return;
    }
    if (!softwareOnly) {
        context = openDecoder(parameters);
    } else if (context && parameters->extradata_size > 0) {
        uint8_t *side = av_packet_new_side_data(first, AV_PKT_DATA_NEW_EXTRADATA, parameters->extradata_size);
        if (side)
            std::memcpy(side, parameters->extradata, std::size_t(parameters->extradata_size));
        else
            avcodec_free_context(&context);
    }
    if (!context) {
        refuseAtOnce();
        return;
    }
    // Parameter sets may also come inside the packets, or as a new configuration: each is judged before
    // the decoder sees it, with the NAL unit length size the decoder reads the packets with.
    int lengthSize = H264ParameterSets::nalLengthSize(parameters->extradata, parameters->extradata_size);
    auto withinLimits = [&lengthSize](const AVPacket *packet) {
        std::size_t sideSize = 0;
        const uint8_t *side = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &sideSize);
        if (side && sideSize > 0 && sideSize <= std::size_t(INT_MAX)) {
            if (!H264ParameterSets::configurationWithinDecoderLimits(side, int(sideSize)))
                return false;
            lengthSize = H264ParameterSets::nalLengthSize(side, int(sideSize));
        }
        if (!H264ParameterSets::packetWithinDecoderLimits(packet->data, packet->size, lengthSize))
            return false;
        if (lengthSize > 0 && H264ParameterSets::packetIsConfiguration(packet->data, packet->size))
            lengthSize = H264ParameterSets::nalLengthSize(packet->data, packet->size);
        return true;
    };
    std::unique_ptr<FrameConverter> converter = spareConverter().take();
    if (!converter)
        converter = std::make_unique<FrameConverter>();
    AVFrame *frame = av_frame_alloc();
    AVFrame *software = av_frame_alloc();
    // Pacing: pictures are shown at the pace of their time stamps from an anchor taken at the live edge.
    // Behind it (newer packets already wait: a server's burst of cached pictures on joining, a late first
    // picture, a stall), each picture is shown as soon as it is decoded, and the anchor is taken again
    // when the burst has been worked off, so that neither a joining burst nor a slow start keeps the
    // pictures late for the rest of the session.
    bool anchored = false;
    bool draining = false; // the input ended: what is left is shown at once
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
            auto now = Clock::now();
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
            if (ptsMs) {
                if (draining || queue.count() > 0) {
                    anchored = false;
                } else if (!anchored) {
                    anchored = true;
                    anchorPtsMs = *ptsMs;
                    anchorWall = now;
                } else {
                    const auto target = anchorWall + std::chrono::milliseconds(*ptsMs - anchorPtsMs);
                    bool reanchor =
                        target > now + std::chrono::seconds(1) ||
                        target < now - std::chrono::milliseconds(500); // a jump in the time stamps
                    if (!reanchor && target > now) {
                        const PacketQueue::Wait woken = queue.waitUntil(target);
                        if (woken == PacketQueue::Wait::Aborted) {
                            av_frame_unref(frame);
                            return false;
                        }
                        // A newer packet before this picture was due: the pace lags the stream.
                        reanchor = woken == PacketQueue::Wait::Arrived;
                        now = Clock::now();
                    }
                    if (reanchor) {
                        anchorPtsMs = *ptsMs;
                        anchorWall = now;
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
            const bool written = pixels && slot->write(*converter, pixels);
            av_frame_unref(frame);
            if (!written)
                continue;
            pictureSeen = true;
            if (!showing)
                continue;
            if (slot->requestWake())
                post([id = id](LivePlayer *p) { p->deliverPicture(id); });
        }
        return true;
    };
    bool running = true;
    for (AVPacket *packet = first; packet; packet = queue.pop()) {
        if (!withinLimits(packet)) {
            av_packet_free(&packet);
            refuse();
            running = false;
            break;
        }
        const int sent = avcodec_send_packet(context, packet);
        av_packet_free(&packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue; // a damaged packet: the next key frame repairs the picture
        running = showReadyFrames() && !abort;
        if (!running)
            break;
    }
    // The input ended: the pictures held back for reordering (B-frames) are shown too.
    draining = true;
    if (running && !abort && avcodec_send_packet(context, nullptr) >= 0)
        showReadyFrames();
    av_frame_free(&frame);
    av_frame_free(&software);
    avcodec_free_context(&context);
    spareConverter().keep(std::move(converter));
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

LivePlayer::LivePlayer(std::function<StreamReader()> openReader, const LivePlayerOptions &options,
                       QObject *parent)
    : LivePlayer(QUrl(), options, parent)
{
    m_openReader = std::move(openReader);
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
    session->attach(this);
    session->url = m_url;
    session->fromReader = bool(m_openReader);
    if (m_openReader)
        session->reader = m_openReader();
    session->options = m_options;
    session->showing = m_autoplay;
    session->pictureDeadlineMs = nowMs() + m_options.timeoutUs / 1000;
    m_firstShown = false;
    m_session = session;
    // The reader first: the server's answer is what the opening waits for longest. The decoder opens
    // meanwhile, so it already waits when the first picture arrives.
    WorkerThreads &threads = WorkerThreads::liveStreams();
    const std::weak_ptr<Session> weak = session;
    auto cancel = [weak] {
        if (const std::shared_ptr<Session> s = weak.lock())
            s->cancel();
    };
    threads.run(
        "LiveReader", [session] { session->runReader(); }, cancel);
    threads.run(
        "LiveDecoder",
        [session] {
            session->runDecoder();
            session->decoderFinished();
        },
        cancel);
}

void LivePlayer::endSession()
{
    if (!m_session)
        return;
    // Never waits: a read returns within FFmpeg's poll slice (100 ms) and a decode in progress finishes on
    // its own thread; what either gives then is not reported, nor written over the picture on the view.
    m_session->slot->close();
    m_session->detach();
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
    m_session->slot->acknowledge();
    if (!m_view)
        return;
    m_view->setPicture(std::shared_ptr<const FrameSlot>(m_session->slot));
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
