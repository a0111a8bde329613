#pragma once

#include "platform/media/H264ParameterSets.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace clawplay {

class FrameConverter;

// One H.264 decoder session over libavcodec, made from a stream's parameter sets and fed whole access units
// of length-prefixed NAL units (4-byte big-endian lengths). Decoding is synchronous and not thread-safe: one
// thread owns a session at a time. A hardware decoder is used through FFmpeg only where the machine has one;
// otherwise the software decoder. Pictures come out as RGB32 QImages, converted once here.
class H264Decoder final
{
public:
    // Result codes of decode(); the callers' rules are written against these three classes.
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusBadData = -12909;        // the decoder rejected the data
    static constexpr int kStatusInvalidSession = -12903; // the session is gone (invalidated or failed)
    static constexpr int kStatusOther = -12911;          // any other failure
    // The largest picture decoded (4096 x 2304 pixels, more than 4K UHD): parameter sets that describe a
    // larger one, or more reference pictures than H264ParameterSets allows, make no session, and the live
    // player refuses such streams too, rather than spending hundreds of megabytes on each picture a hostile
    // stream declares.
    static constexpr qint64 kMaxPicturePixels = H264ParameterSets::kMaxPicturePixels;

    ~H264Decoder();
    H264Decoder(const H264Decoder &) = delete;
    H264Decoder &operator=(const H264Decoder &) = delete;

    // Where the status of each decode comes from: by default the decoder's own answer is returned as it is.
    // A caller may pass a source that is asked with that answer and returns the status to report instead
    // (e.g. to stand in for a decoder that fails or stalls); it runs on the decoding thread.
    using StatusSource = std::function<int(int decoderStatus)>;

    // `sps` and `pps` are single NAL units without start code or length. Returns nothing when they do not
    // describe a stream the decoder accepts.
    static std::unique_ptr<H264Decoder> create(const QByteArray &sps, const QByteArray &pps,
                                               StatusSource statusSource = {});

    // Decodes one access unit. Returns one of the status codes; a decoded picture, when the unit gives one,
    // is stored in `picture` (left alone otherwise).
    int decode(const uint8_t *data, std::size_t size, QImage *picture);
    // The same, handing each decoded frame (software pixels, valid during the call) to `onFrame` instead of
    // converting it here; for callers that convert on a thread of their own.
    using FrameHandler = std::function<void(const AVFrame *)>;
    int decodeFrames(const uint8_t *data, std::size_t size, const FrameHandler &onFrame);
    // Hands out the pictures the decoder still holds for reordering (streams with B-frames), oldest first,
    // then makes the session ready for a new run of units.
    int flush(const FrameHandler &onFrame);
    // Ends the session; every later decode answers kStatusInvalidSession.
    void invalidate();
    bool isValid() const { return m_context != nullptr; }
    bool isHardware() const { return m_hardware; }

    // Builds the avcC configuration record (4-byte NAL lengths) from one SPS and one PPS.
    static QByteArray avcConfiguration(const QByteArray &sps, const QByteArray &pps);

private:
    H264Decoder();
    int receivePictures(const FrameHandler &onFrame);

    AVCodecContext *m_context = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    AVFrame *m_transfer = nullptr;
    std::unique_ptr<FrameConverter> m_converter;
    StatusSource m_statusSource;
    bool m_hardware = false;
};

} // namespace clawplay
