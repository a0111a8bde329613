#pragma once

#include "platform/media/AccessUnitAssembler.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/H264Decoder.h"
#include "platform/media/VideoSurface.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

struct AVFrame;

namespace clawplay {

class FrameSlot;
class WebSocketClient;

// The video socket of a game in play: greets the video server, cuts its H.264 Annex-B stream into access
// units, converts and decodes them and shows every picture on a drawing layer over the presentation view.
// When the connection cannot be kept, the decoder reports bad data or refuses the stream's picture size, it
// posts "switchCDN".
//
// Units are found from the NAL units themselves, so any cut of the byte stream into binary frames decodes
// (one unit per frame, one NAL unit per frame, fixed-size blocks). A picture is decoded as soon as the bytes
// received may end it, whatever its size: when a short quiet gap follows a frame that holds all its slices.
// Should more of the unit follow after all, the whole unit is decoded again (a key picture) or the pictures
// up to the next key picture are passed over, and the failure of the part decoded counts for nothing; a
// unit is known complete for certain when the next one begins. The parameter sets stay until new ones
// replace them; new ones that differ rebuild the decoder session at the next key picture.
//
// Threads: the socket, its callbacks, the accumulation and the drawing layers belong to the main thread.
// Unit conversion, decoding and picture conversion run on the decoding thread, which alone owns the parameter
// sets, the decoder session and the decoder-error allowance; units go there and pictures come back by queued
// calls, so no session is ever released while it decodes and nothing on the main thread waits for a decode.
// Every decoded picture is converted for the screen right away, on the decoding thread; only the hand-off to
// the main thread keeps just the newest picture, so a slow main thread never builds a backlog.
class SocketController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SocketController)
public:
    // The words of getConnectStatus for ready states 0 to 3 and any other value.
    static const QString kStatusConnecting;
    static const QString kStatusOpen;
    static const QString kStatusClosing;
    static const QString kStatusClosed;
    static const QString kStatusUnknown;
    static constexpr const char *kSwitchCdnNotification = "switchCDN";
    // An access unit that grows past this many bytes without the next unit starting is dropped, with the
    // frames after it, until a new unit starts: a stream without start codes cannot take all memory.
    static constexpr qsizetype kMaxUnitBytes = 8 * 1024 * 1024;
    // The largest binary frame or message the socket takes: a whole unit of the largest size plus a margin.
    static constexpr qsizetype kMaxIncomingBytes = kMaxUnitBytes + 64 * 1024;
    static constexpr int kOpenTimeoutMs = 3000;
    // Bytes that may end a picture are decoded when no further frame follows within this gap: the frames of
    // one unit arrive back to back.
    static constexpr int kQuietGapMs = 3;
    // After this many units in a row came each in a frame of their own, a frame's end is taken for its
    // unit's end without a gap.
    static constexpr int kUnitsInOwnFrameTrusted = 2;
    // No frame for this many frame intervals (and at least kMinStallMs) while open is a failure; before the
    // first frame the open time-out applies.
    static constexpr int kStallFrameIntervals = 8;
    static constexpr int kMinStallMs = 500;
    // Bytes of units waiting for the decoding thread at most: while more are waiting, units are passed over
    // undecoded until the next key picture, so a decoder slower than the stream cannot take all memory.
    static constexpr qsizetype kMaxQueuedBytes = 32 * 1024 * 1024;

    static SocketController &share();
    explicit SocketController(QObject *parent = nullptr);
    // Every decoder session reports the status `decodeStatusSource` gives for its decoder's answer (see
    // H264Decoder::StatusSource): a controller over a decoder that fails or stalls on purpose.
    explicit SocketController(H264Decoder::StatusSource decodeStatusSource, QObject *parent = nullptr);
    ~SocketController() override;

    void setUrl(const QString &url, const QString &gameId, const QJsonValue &wawajiId,
                const QString &cameraId);
    void connect();
    void replay();
    void initSocket();
    void disConnect();
    // Ends the connection and forgets its stream: the unit being gathered, the frame timing, and (between
    // decodes, on the decoding thread) the decoder session with its parameter sets. Every new connection
    // starts from here: one controller serves connection after connection for the whole run.
    void resetStream();
    void reconnect();
    void setGLPlayerPresentView(QWidget *view);
    void removeGLlayer();
    QString getConnectStatus() const;
    void sendMsg(const QString &message);

    // Start-code scanner over [p, end): the position of the next 00 00 01 (moved back onto the first zero of
    // a 00 00 00 01), or end.
    static const uint8_t *findNalStartCode(const uint8_t *p, const uint8_t *end);
    // Result of converting one access unit: its NAL units as 4-byte big-endian lengths plus bytes, and the
    // parameter sets it carried (first of each kind).
    struct ConvertedUnit
    {
        QByteArray lengthPrefixed;
        QByteArray sps;
        QByteArray pps;
        bool keyPicture = false; // holds an IDR slice: decodable without any earlier unit
        bool hasPicture = false; // holds a slice
    };
    static ConvertedUnit convertUnit(const QByteArray &unit);
    // The same into `out`, whose buffers keep their capacity from unit to unit.
    static void convertUnit(const QByteArray &unit, ConvertedUnit &out);

    // State for the room and tests (main thread).
    VideoSurface *currentLayer() const { return m_currentLayer; }
    VideoSurface *previousLayer() const { return m_previousLayer; }
    int retryTimes() const { return socketRetryTimes; }
    int maxRetries() const { return maxRetryTimes; }
    bool isAccumulating() const { return data.isAccumulating(); }
    qsizetype accumulatedBytes() const { return data.pendingBytes(); }
    // The last picture handed to the main thread, with or without a drawing layer to show it.
    QImage lastPicture() const;
    // The time-out of the stall check now (frame intervals seen so far).
    int stallTimeoutMs() const;
    // Decoding-thread counters, readable from any thread.
    int decodeFailAllowance() const { return decodeFailTimes.load(); }
    bool hasDecoderSession() const { return m_hasSession.load(); }
    quint64 decodedPictures() const { return m_decodedPictures.load(); }
    quint64 convertedPictures() const { return m_convertedPictures.load(); }
    quint64 unitsDecoded() const { return m_unitsDecoded.load(); }
    // Units passed over undecoded: before the first key picture, behind a slow decoder, or between new
    // parameter sets and their key picture.
    quint64 unitsSkipped() const { return m_unitsSkipped.load(); }
    // Blocks until every unit handed to the decoding thread so far has been decoded and its picture
    // converted (tests, benchmarks).
    void waitForDecoder();
    // The stream ended (the server closed it): decodes the unit being accumulated and shows the pictures the
    // decoder still holds for reordering.
    void finishStream();
    // Hands one binary frame in as if it came from the socket (tests, benchmarks).
    void receiveFrame(const QByteArray &frame) { webSocketDidReceiveBinary(frame); }

Q_SIGNALS:
    // A picture was handed to the newest drawing layer.
    void pictureShown();

private:
    // WebSocket callbacks (main thread).
    void webSocketDidOpen();
    void webSocketDidReceiveBinary(const QByteArray &frame);
    void webSocketDidFail(const QString &error);
    void webSocketDidClose(int code, const QString &reason);
    void webSocketDidStall();
    void afterFailure();
    // `peeked`: the unit as received so far, which may go on (AccessUnitAssembler::peekPending).
    void handOver(AccessUnit &&unit, bool peeked);
    void endUnitAfterQuietGap();
    void addDrawingLayer();
    void deliverPicture(const std::shared_ptr<FrameSlot> &slot, quint64 generation);
    void reportSocket(const QString &event, const QJsonObject &parameters = {});
    void reportDecoderStatus(int status);
    void postSwitchCdn();

    // Decoding thread.
    void decodeFile(const AccessUnit &unit, quint64 generation, bool peeked);
    int decode(const uint8_t *buffer, std::size_t size, quint64 generation);
    // The rule for a decoder status other than success: the report and "switchCDN", or the allowance.
    void decodeFailed(int status);
    // A peeked unit turned out whole: a failure held back for it stands.
    void settlePeekedUnit();
    void endOfStream(quint64 generation);
    void flushDecoder(quint64 generation);
    void showPicture(const AVFrame *frame, quint64 generation);
    bool initH264Decoder();
    // Reports the decoder status and posts "switchCDN" (from the main thread).
    void failDecoding(int status);
    void clearDecoder();

    // Main thread.
    WebSocketClient *webSocket = nullptr;
    QString addr;
    QString gameId;
    QJsonValue waId;
    QString caId;
    AccessUnitAssembler data;           // the unit being accumulated; nothing before the first unit start
    QTimer m_quietTimer;                // the quiet gap after a frame that may end a unit
    QTimer m_stallTimer;                // no frame for too long while open
    qsizetype m_previousFrameBytes = 0; // of this connection
    qsizetype m_cutFrameBytes = 0;      // the shortest frame of this connection seen to be cut; 0: none
    int m_unitsInOwnFrame = 0;          // units in a row that came each in a frame of its own
    QElapsedTimer m_lastUnitAt;
    double m_frameIntervalMs = 0; // running mean of the time between units; 0 before two units
    // The slot of the pictures last handed over, and their connection.
    std::shared_ptr<FrameSlot> m_lastSlot;
    quint64 m_lastSlotGeneration = 0;
    int socketRetryTimes = 0;
    int maxRetryTimes = 2;
    bool m_firstInit = true;
    bool m_disconnected = false; // the last connection was ended by disConnect
    QPointer<QWidget> m_presentView;
    QPointer<VideoSurface> m_currentLayer;
    QPointer<VideoSurface> m_previousLayer;
    // Bumped by every disConnect: units and pictures of an older connection are dropped. Written on the main
    // thread, read on both.
    std::atomic<quint64> m_generation{1};
    // The generation of a connection the server closed: its last units and pictures are still shown.
    std::atomic<quint64> m_endedGeneration{0};

    // Decoding thread (only its queued calls touch these).
    QByteArray _sps; // the latest parameter sets, kept until new ones replace them
    QByteArray _pps;
    QByteArray m_sessionSps; // the parameter sets the session was made from
    QByteArray m_sessionPps;
    QByteArray m_refusedSps; // parameter sets of pictures too large to decode, reported already
    QByteArray m_refusedPps;
    ConvertedUnit m_output; // the conversion buffer, reused: allocated once at 480,000 bytes, grown as needed
    QByteArray m_unitBytes; // a unit that spans several frames, gathered; reused
    std::unique_ptr<H264Decoder> _deocderSession;
    const H264Decoder::StatusSource m_decodeStatusSource; // given to every session
    std::atomic<int> decodeFailTimes{30};                 // atomic only so tests may read it
    std::atomic<bool> m_hasSession{false};
    std::atomic<quint64> m_decodedPictures{0};
    std::atomic<quint64> m_unitsDecoded{0};
    std::atomic<quint64> m_unitsSkipped{0};
    std::atomic<quint64> m_convertedPictures{0};
    std::atomic<qsizetype> m_queuedBytes{0}; // units handed over by the main thread, not yet taken
    bool m_catchingUp = false;               // passing units over until the next key picture
    // The last unit decoded as peeked, until the unit after it shows whether it was whole: its decoder
    // failure is held back meanwhile, as a unit cut short fails without being damaged.
    struct PeekedUnit
    {
        bool decoded = false;
        bool keyPicture = false;
        std::optional<int> failure;
    };
    std::optional<PeekedUnit> m_peeked;

    FrameConverter m_frameConverter;
    // Decoding thread -> main thread, newest picture wins: one slot per connection, so that the layer of an
    // earlier connection keeps its last picture while the next one draws on a layer of its own.
    std::shared_ptr<FrameSlot> m_slot;
    quint64 m_slotGeneration = 0;
    struct ThreadStopper
    {
        void operator()(QThread *thread) const;
    };
    std::unique_ptr<QThread, ThreadStopper> m_decodeThread;
    QObject *m_decodeContext = nullptr; // lives on m_decodeThread; the target of the queued decodes
};

} // namespace clawplay
