#pragma once

#include <QImage>
#include <QMutex>

#include <atomic>

struct AVFrame;

namespace clawplay {

class FrameConverter;

// "Newest frame wins" hand-off from a decoding thread to a surface on the main thread, as one RGB32
// picture that the decoding thread converts each frame into in place and the surface draws from, each
// under the slot's lock. A stream so holds one converted picture, not one on screen plus one being written
// (a 720p picture is 3.7 MB): the slot is shared with the surface that shows it. Only the first picture
// after the consumer acknowledged the last one asks for a wake-up, so a slow main thread receives one
// queued call per paint at most, never a backlog; the surface then draws whatever picture is newest.
// A slot that goes leaves its picture's memory to the next slot made, unless somebody still holds that
// picture: the next opening of a stream converts into memory the process already has.
class FrameSlot final
{
public:
    FrameSlot() = default;
    ~FrameSlot();
    FrameSlot(const FrameSlot &) = delete;
    FrameSlot &operator=(const FrameSlot &) = delete;

    // Producer: converts `frame` into the picture, replacing the one before. False when the frame cannot be
    // converted or the slot is closed.
    bool write(FrameConverter &converter, const AVFrame *frame);
    // Producer: true when the consumer must be woken for the picture written (it acknowledged the last one).
    bool requestWake() { return !m_wakePending.exchange(true); }

    // Consumer: the wake-up was handled; the next picture asks for one again.
    void acknowledge() { m_wakePending = false; }
    // Consumer: no later write changes the picture, which stays as it is for whoever shows it.
    void close();
    // Runs `draw` with the picture (null before the first), which no write changes meanwhile.
    template <typename Draw> void draw(Draw &&draw) const
    {
        QMutexLocker locker(&m_mutex);
        draw(std::as_const(m_picture));
    }
    // The picture as it is now. The next write leaves this copy alone: it converts into a new buffer
    // while the copy is held, so holding one costs a picture's memory.
    QImage picture() const;

private:
    mutable QMutex m_mutex;
    // Guarded by m_mutex.
    QImage m_picture;
    bool m_closed = false;
    std::atomic<bool> m_wakePending{false};
};

} // namespace clawplay
