#include "platform/media/FrameConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace clawplay {

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_sws);
}

QImage &FrameConverter::freeImage(int width, int height)
{
    // An image of the pool that only the pool holds may be overwritten; others are still on screen.
    std::size_t best = m_pool.size();
    for (std::size_t i = 0; i < m_pool.size(); ++i) {
        const QImage &image = m_pool[i];
        if (image.isNull() || image.width() != width || image.height() != height || !image.isDetached())
            continue;
        if (best == m_pool.size() || m_lastUse[i] > m_lastUse[best])
            best = i;
    }
    if (best == m_pool.size()) {
        // None free: a new picture in the slot used longest ago (whoever still holds the old one keeps it).
        best = std::size_t(std::min_element(m_lastUse.begin(), m_lastUse.end()) - m_lastUse.begin());
        m_pool[best] = QImage(width, height, QImage::Format_RGB32);
    }
    m_lastUse[best] = ++m_conversions;
    return m_pool[best];
}

bool FrameConverter::prepare(const AVFrame *frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return false;
    const int range = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ? 1 : 0;
    if (!m_sws || frame->width != m_srcWidth || frame->height != m_srcHeight ||
        frame->format != m_srcFormat || range != m_srcRange) {
        sws_freeContext(m_sws);
        AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
        // The full-range variants are deprecated in swscale; the range is given separately below.
        if (format == AV_PIX_FMT_YUVJ420P)
            format = AV_PIX_FMT_YUV420P;
        m_sws = sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                               AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
        if (!m_sws)
            return false;
        const int *coefficients = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(m_sws, coefficients, range, coefficients, 1, 0, 1 << 16, 1 << 16);
        m_srcWidth = frame->width;
        m_srcHeight = frame->height;
        m_srcFormat = frame->format;
        m_srcRange = range;
    }
    return true;
}

bool FrameConverter::scale(const AVFrame *frame, QImage &target)
{
    uint8_t *dst[4] = {target.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(target.bytesPerLine()), 0, 0, 0};
    return dst[0] && sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) > 0;
}

QImage FrameConverter::convert(const AVFrame *frame)
{
    if (!prepare(frame))
        return {};
    QImage &target = freeImage(frame->width, frame->height);
    if (!scale(frame, target))
        return {};
    return target;
}

bool FrameConverter::convertInto(const AVFrame *frame, QImage &target)
{
    if (!prepare(frame))
        return false;
    // A picture somebody else still holds is left to them, not copied first only to be overwritten.
    if (target.width() != frame->width || target.height() != frame->height ||
        target.format() != QImage::Format_RGB32 || !target.isDetached())
        target = QImage(frame->width, frame->height, QImage::Format_RGB32);
    return scale(frame, target);
}

} // namespace clawplay
