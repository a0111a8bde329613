/*
 * Turns RGB pictures into H.264 with libavcodec. open() sets up the codec context, one reusable
 * YUV frame, a packet and a colour converter; encode() converts a picture into that frame, sends
 * it and gathers the packets that come back. open() has to succeed first. The settings avoid delay
 * inside the encoder, so a picture's packet can be collected in the same call.
 */
#include "video/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace backend {

// These free functions accept null, so an encoder that was never opened can be destroyed too.
H264Encoder::~H264Encoder()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    sws_freeContext(m_sws);
}

bool H264Encoder::open(QSize size, int fps, int keyInterval)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    // YUV 4:2:0 keeps one colour sample per 2x2 pixels, hence the even sides.
    if (!codec || size.isEmpty() || size.width() % 2 || size.height() % 2)
        return false;
    m_context = avcodec_alloc_context3(codec);
    if (!m_context)
        return false;
    m_context->width = size.width();
    m_context->height = size.height();
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, which lets encode() use a plain counter as pts.
    m_context->time_base = AVRational{1, fps};
    m_context->framerate = AVRational{fps, 1};
    m_context->gop_size = keyInterval;
    m_context->max_b_frames = 0;
    m_context->thread_count = 1;
    // The cast comes first so the product is computed in 64 bits. 480x640 at 30 fps gives 921600
    // bits per second.
    m_context->bit_rate = qint64(size.width()) * size.height() * fps / 10; // ~0.1 bit per pixel
    // Private options take effect only if set before avcodec_open2().
    av_opt_set(m_context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(m_context->priv_data, "profile", "baseline", 0);
    // No scene-cut key frames: a steady key interval, like a camera encoder.
    av_opt_set(m_context->priv_data, "x264-params", "scenecut=0:repeat-headers=1", 0);
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        // Freeing also nulls the pointer, so isOpen() reports false and encode() returns nothing.
        avcodec_free_context(&m_context);
        return false;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = size.width();
    m_frame->height = size.height();
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return false;
    // Both sizes are equal: this converts colour and scales nothing.
    m_sws = sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(), size.height(),
                           AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    m_size = size;
    return m_sws != nullptr;
}

QByteArray H264Encoder::encode(const QImage &picture, bool *key)
{
    if (key)
        *key = false;
    // The encoder may still hold a reference to the previous frame's buffer; making it writable
    // gives the frame its own copy in that case. The context test comes first because m_frame is
    // null before open().
    if (!m_context || picture.size() != m_size || av_frame_make_writable(m_frame) < 0)
        return {};
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    const uint8_t *src[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, src, srcStride, 0, m_size.height(), m_frame->data, m_frame->linesize);
    m_frame->pts = m_pts++;
    if (avcodec_send_frame(m_context, m_frame) < 0)
        return {};
    QByteArray unit;
    // The loop normally ends when the encoder wants another picture, which is no failure; with no
    // packet ready the result is empty.
    while (avcodec_receive_packet(m_context, m_packet) >= 0) {
        unit.append(reinterpret_cast<const char *>(m_packet->data), m_packet->size);
        if (key && (m_packet->flags & AV_PKT_FLAG_KEY))
            *key = true;
        av_packet_unref(m_packet);
    }
    return unit;
}

} // namespace backend
