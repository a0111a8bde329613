#pragma once

#include <QImage>

#include <array>

struct AVFrame;
struct SwsContext;

namespace clawplay {

// Converts decoded frames into RGB32 QImages with swscale, once per frame, on the decoding thread: into a
// picture of the caller's (a FrameSlot's), or into one of its own. Its own images are taken from a small pool
// and reused once nobody else holds them, so a steady stream allocates no new picture buffers; a picture
// still shown by a surface is never written to. Of the free ones, the one written last is taken: its memory
// is the likeliest to be in the cache still, so a steady stream alternates between two pictures (the one
// shown and the one written) rather than going round the whole pool.
class FrameConverter final
{
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // Returns a null image when the frame cannot be converted.
    QImage convert(const AVFrame *frame);
    // Converts into `target`, in place when it has the frame's size and nobody else holds its pixels (a
    // new picture otherwise). False when the frame cannot be converted.
    bool convertInto(const AVFrame *frame, QImage &target);

private:
    // The scaler for frames like `frame`; false when there is none.
    bool prepare(const AVFrame *frame);
    bool scale(const AVFrame *frame, QImage &target);
    QImage &freeImage(int width, int height);

    SwsContext *m_sws = nullptr;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_srcFormat = -1;
    int m_srcRange = -1;
    std::array<QImage, 4> m_pool;
    std::array<quint64, 4> m_lastUse{}; // when each was last handed out, counted in conversions
    quint64 m_conversions = 0;
};

} // namespace clawplay
