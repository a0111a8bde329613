#include "platform/media/H264Decoder.h"

#include "platform/media/FrameConverter.h"
#include "platform/media/H264ParameterSets.h"
#include "platform/media/HardwareDecoding.h"

#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace clawplay {

namespace {

// Whether the configuration record holds parameter sets that parse as H.264 syntax. The decoder itself
// only logs unreadable parameter sets at open, so the stricter bitstream reader of FFmpeg is asked here.
bool parameterSetsParse(const QByteArray &record)
{
    const AVBitStreamFilter *filter = av_bsf_get_by_name("h264_metadata");
    AVBSFContext *bsf = nullptr;
    if (!filter || av_bsf_alloc(filter, &bsf) < 0)
        return true; // nothing to check with: let the decoder judge later
    bsf->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
    bsf->par_in->codec_id = AV_CODEC_ID_H264;
    bsf->par_in->extradata = static_cast<uint8_t *>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    bool ok = bsf->par_in->extradata != nullptr;
    if (ok) {
        memcpy(bsf->par_in->extradata, record.constData(), record.size());
        bsf->par_in->extradata_size = int(record.size());
        ok = av_bsf_init(bsf) >= 0;
    }
    av_bsf_free(&bsf);
    return ok;
}

int mapError(int error)
{
    if (error == AVERROR_INVALIDDATA || error == AVERROR_BUG2 || error == AVERROR_PATCHWELCOME)
        return H264Decoder::kStatusBadData;
    return H264Decoder::kStatusOther;
}

} // namespace

H264Decoder::H264Decoder() = default;

H264Decoder::~H264Decoder()
{
    invalidate();
}

QByteArray H264Decoder::avcConfiguration(const QByteArray &sps, const QByteArray &pps)
{
    QByteArray record;
    record.reserve(11 + sps.size() + pps.size());
    record.append(char(1));
    record.append(sps.mid(1, 3)); // profile, compatibility, level
    record.append(char(0xFF));    // 4-byte NAL lengths
    record.append(char(0xE1));    // one SPS
    record.append(char((sps.size() >> 8) & 0xFF)).append(char(sps.size() & 0xFF)).append(sps);
    record.append(char(1)); // one PPS
    record.append(char((pps.size() >> 8) & 0xFF)).append(char(pps.size() & 0xFF)).append(pps);
    return record;
}

std::unique_ptr<H264Decoder> H264Decoder::create(const QByteArray &sps, const QByteArray &pps,
                                                 StatusSource statusSource)
{
    // FFmpeg's own messages would be a second log beside the analytics events; failures come back as status.
    av_log_set_level(AV_LOG_FATAL);
    if (sps.size() < 4 || pps.size() < 1 || sps.size() > 0xFFFF || pps.size() > 0xFFFF ||
        (sps.at(0) & 0x1F) != 7 || (pps.at(0) & 0x1F) != 8)
        return {};
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return {};
    const QByteArray record = avcConfiguration(sps, pps);
    if (!parameterSetsParse(record))
        return {};
    // The decoder allocates its pictures at the coded size, whatever the cropping: judged before it opens.
    if (!H264ParameterSets::withinDecoderLimits(sps))
        return {};
    std::unique_ptr<H264Decoder> decoder(new H264Decoder);
    decoder->m_statusSource = std::move(statusSource);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return {};
    decoder->m_context = context;
    context->extradata = static_cast<uint8_t *>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata)
        return {};
    memcpy(context->extradata, record.constData(), record.size());
    context->extradata_size = static_cast<int>(record.size());
    // Real time: one picture out per unit in, no frame threading, no reordering delay.
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Damaged data is an error, not something to conceal: the caller falls back to another source.
    context->err_recognition = AV_EF_EXPLODE;
    context->max_pixels = kMaxPicturePixels;
    if (AVBufferRef *device = hardwareDecodingDevice()) {
        context->hw_device_ctx = av_buffer_ref(device);
        context->get_format = pickHardwareFormat;
        decoder->m_hardware = true;
    }
    if (avcodec_open2(context, codec, nullptr) < 0)
        return {};
    decoder->m_packet = av_packet_alloc();
    decoder->m_frame = av_frame_alloc();
    decoder->m_transfer = av_frame_alloc();
    decoder->m_converter = std::make_unique<FrameConverter>();
    if (!decoder->m_packet || !decoder->m_frame || !decoder->m_transfer)
        return {};
    return decoder;
}

int H264Decoder::decode(const uint8_t *data, std::size_t size, QImage *picture)
{
    return decodeFrames(data, size, [this, picture](const AVFrame *frame) {
        if (!picture)
            return;
        QImage image = m_converter->convert(frame);
        if (!image.isNull())
            *picture = std::move(image);
    });
}

int H264Decoder::decodeFrames(const uint8_t *data, std::size_t size, const FrameHandler &onFrame)
{
    int status = kStatusOk;
    if (!m_context) {
        status = kStatusInvalidSession;
    } else if (size > std::size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
        // A packet's size is an int (and libavcodec pads its copy): a larger unit would be cut short.
        status = kStatusBadData;
    } else if (data && size > 0) {
        av_packet_unref(m_packet);
        // The packet borrows the caller's bytes for the synchronous call; libavcodec copies what it keeps.
        m_packet->data = const_cast<uint8_t *>(data);
        m_packet->size = static_cast<int>(size);
        const int sent = avcodec_send_packet(m_context, m_packet);
        m_packet->data = nullptr;
        m_packet->size = 0;
        if (sent < 0 && sent != AVERROR(EAGAIN))
            status = mapError(sent);
        else
            status = receivePictures(onFrame);
    }
    return m_statusSource ? m_statusSource(status) : status;
}

int H264Decoder::flush(const FrameHandler &onFrame)
{
    if (!m_context)
        return kStatusInvalidSession;
    const int sent = avcodec_send_packet(m_context, nullptr);
    const int status = sent < 0 && sent != AVERROR_EOF ? mapError(sent) : receivePictures(onFrame);
    avcodec_flush_buffers(m_context);
    return status;
}

int H264Decoder::receivePictures(const FrameHandler &onFrame)
{
    for (;;) {
        const int received = avcodec_receive_frame(m_context, m_frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return kStatusOk;
        if (received < 0)
            return mapError(received);
        const bool corrupt = (m_frame->flags & AV_FRAME_FLAG_CORRUPT) || m_frame->decode_error_flags;
        const AVFrame *source = m_frame;
        if (m_frame->format == AV_PIX_FMT_VAAPI) {
            av_frame_unref(m_transfer);
            if (av_hwframe_transfer_data(m_transfer, m_frame, 0) < 0) {
                av_frame_unref(m_frame);
                return kStatusOther;
            }
            m_transfer->color_range = m_frame->color_range;
            source = m_transfer;
        }
        if (!corrupt)
            onFrame(source);
        av_frame_unref(m_frame);
        if (corrupt)
            return kStatusBadData;
    }
}

void H264Decoder::invalidate()
{
    avcodec_free_context(&m_context);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    av_frame_free(&m_transfer);
    m_converter.reset();
}

} // namespace clawplay
