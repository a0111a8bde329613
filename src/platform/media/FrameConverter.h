#pragma once

#include <QImage>

#include <array>

struct AVFrame;
struct SwsContext;

namespace clawplay {

// Converts decoded frames into RGB32 QImages with swscale, once per frame, on the decoding thread.
// Images are taken from a small pool and reused once nobody else holds them, so a steady stream allocates
// no new picture buffers; a picture still shown by a surface is never written to.
class FrameConverter final
{
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // Returns a null image when the frame cannot be converted.
    QImage convert(const AVFrame *frame);

private:
    QImage &freeImage(int width, int height);

    SwsContext *m_sws = nullptr;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_srcFormat = -1;
    int m_srcRange = -1;
    std::array<QImage, 4> m_pool;
    std::size_t m_next = 0;
};

} // namespace clawplay
