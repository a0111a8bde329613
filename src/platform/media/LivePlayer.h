#pragma once

#include "platform/media/VideoSurface.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

struct AVCodecParameters;
struct AVDictionary;

namespace clawplay {

// What a live-stream player is created with.
struct LivePlayerOptions
{
    int maxFps = 30;                 // pictures handed to the view per second at most
    bool frameDrop = false;          // the renderer never skips a decoded picture on its own
    int pictureQueueSize = 3;        // decoded pictures held ahead at most
    bool hardwareDecoding = true;    // where the machine has a hardware decoder
    int maxHardwareFrameWidth = 960; // wider pictures are decoded in software
    bool autoConvert = false;        // no automatic format conversion filters
    bool reconnect = true;           // the HTTP layer reconnects a dropped stream
    qint64 timeoutUs = 30'000'000;   // network time-out, microseconds
    int probeSize = 32;              // bytes read to find the streams
    QByteArray userAgent = "ClawPlayLive/1.0 (Qt; FFmpeg)";
    bool debugOverlay = false;

    static LivePlayerOptions defaultOptions() { return {}; }
};

// A low-latency live-stream player over FFmpeg: FLV over HTTP with H.264 video into a view it owns. Other
// containers and codecs are refused as undecodable streams.
// A reader thread owns the input (with an interrupt callback: abort flag and deadlines) and queues packets,
// bounded by bytes and duration; a decoder thread decodes and converts pictures and hands the newest one to
// the main thread. To stay close to live, the reader drops non-key video packets while the queue runs long,
// and the decoder shows pictures that are already late as fast as they come. Stopping never waits for the
// threads: an opening that is let go finishes on its threads and reports nothing.
class LivePlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LivePlayer)
public:
    // Error codes of the playback-error signal ("error" in its user information).
    enum ErrorCode {
        ErrorUnknown = 101,
        ErrorTimedOut = 102,
        ErrorOutOfMemory = 103,
        ErrorHttpBadRequest = 105,
        ErrorHttpNotFound = 106,
        ErrorHttpUnauthorized = 107,
        ErrorHttpForbidden = 108,
        ErrorHttpOther4xx = 109,
    };
    // The name under which the playback error is posted.
    static constexpr const char *kPlaybackErrorNotification = "LivePlayerPlaybackErrorNotification";

    explicit LivePlayer(const QUrl &url,
                        const LivePlayerOptions &options = LivePlayerOptions::defaultOptions(),
                        QObject *parent = nullptr);
    // Where the stream's bytes come from instead of the network (tests and fuzzing): called on the reader
    // thread; returns the count of bytes put into `buffer` (at most `capacity`), or an FFmpeg error code
    // (AVERROR_EOF at the end of the stream).
    using StreamReader = std::function<int(uint8_t *buffer, int capacity)>;
    // A player of the stream that `openReader` gives, once per opening (on the main thread).
    explicit LivePlayer(std::function<StreamReader()> openReader,
                        const LivePlayerOptions &options = LivePlayerOptions::defaultOptions(),
                        QObject *parent = nullptr);
    ~LivePlayer() override;

    // The view the player draws into; owned by the player until it is given a parent.
    VideoSurface *view() const { return m_view; }
    QUrl url() const { return m_url; }
    const LivePlayerOptions &options() const { return m_options; }

    void setScalingMode(VideoSurface::Scaling scaling);
    void setShouldAutoplay(bool autoplay) { m_autoplay = autoplay; }
    bool shouldAutoplay() const { return m_autoplay; }

    // Opens the stream in the background; `prepared` follows, then playback when autoplay is on.
    void prepareToPlay();
    // Starts showing pictures; after stop() or a playback error it opens the stream again.
    void play();
    // Ends reading and decoding; the last picture stays on the view.
    void stop();
    // Releases the decoder and network resources for good; nothing is signalled afterwards.
    void shutdown();
    bool isPlaying() const { return m_playing; }
    bool isPreparedToPlay() const { return m_prepared; }

    // Counters for tests and measurements (of the current opening, or of the last one once it ended).
    quint64 droppedPackets() const;
    quint64 decodedFrames() const;
    // Pictures decoded but not shown, to keep within the maximum frame rate.
    quint64 skippedPictures() const;
    // Whether a stream with these parameters is decoded in hardware where the machine has a decoder: the
    // width limit applies to the width of the stream's sequence parameter set.
    static bool usesHardwareDecoder(const LivePlayerOptions &options, const AVCodecParameters &parameters);
    // The options the input is opened with (no buffering, a small probe, no stream analysis, user agent,
    // reconnect, time-out), for the network and then for the FLV demuxer; the caller frees the dictionary.
    static AVDictionary *inputOptions(const LivePlayerOptions &options);

    // Maps an FFmpeg error to one of the error codes.
    static int errorCodeFor(int averror);

Q_SIGNALS:
    void prepared();
    void firstPictureShown();
    // The playback error, with the player as sender and {"error": code} as user information; also posted to
    // the notification center as kPlaybackErrorNotification with the player as object.
    void playbackError(LivePlayer *player, const QVariantMap &userInfo);

public:
    // One opening of the stream (internal; public only for the FFmpeg callbacks).
    struct Session;

private:
    void startSession();
    void endSession();
    void deliverPicture(quint64 session);
    void fail(quint64 session, int code);
    void opened(quint64 session);

    QUrl m_url;
    std::function<StreamReader()> m_openReader;
    LivePlayerOptions m_options;
    QPointer<VideoSurface> m_view;
    bool m_autoplay = true;
    bool m_playing = false;
    bool m_prepared = false;
    bool m_shutDown = false;
    bool m_firstShown = false;
    quint64 m_sessionId = 0;
    quint64 m_lastDecoded = 0;
    quint64 m_lastSkipped = 0;
    // The current opening; owned by the main thread, shared with the threads that run it (which keep it
    // until they end, also after the player let it go).
    std::shared_ptr<Session> m_session;
};

} // namespace clawplay
