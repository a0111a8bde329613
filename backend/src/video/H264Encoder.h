#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace backend {

// Live H.264 encoder over libavcodec (libx264: ultrafast, zero latency, constrained baseline): one RGB32
// picture in, one Annex-B access unit out, at once.
class H264Encoder final
{
public:
    H264Encoder() = default;
    ~H264Encoder();
    H264Encoder(const H264Encoder &) = delete;
    H264Encoder &operator=(const H264Encoder &) = delete;

    bool open(QSize size, int fps, int keyInterval = 30);
    bool isOpen() const { return m_context != nullptr; }
    QSize size() const { return m_size; }
    // Encodes the next picture; `key` tells whether the unit is an IDR picture (with SPS and PPS before it).
    QByteArray encode(const QImage &picture, bool *key = nullptr);

private:
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_sws = nullptr;
    QSize m_size;
    qint64 m_pts = 0;
};

} // namespace backend
