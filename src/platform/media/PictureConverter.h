#pragma once

#include "platform/media/FrameConverter.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct AVFrame;

namespace clawplay {

class FrameSlot;

// The conversion stage after a decoder: decoded frames are handed over by reference, converted to RGB32 on a
// thread of its own (so conversion overlaps the decoding of the next unit) and put into a FrameSlot. The
// newest frame wins here too: a frame still waiting when a newer one arrives is released unconverted.
class PictureConverter final
{
public:
    // `ready` runs on the converter thread whenever the slot asks for a wake-up.
    PictureConverter(FrameSlot &slot, std::function<void()> ready);
    ~PictureConverter();
    PictureConverter(const PictureConverter &) = delete;
    PictureConverter &operator=(const PictureConverter &) = delete;

    // Takes a new reference to `frame`; returns at once.
    void submit(const AVFrame *frame, quint64 generation);
    // Blocks until every submitted frame has been converted or replaced (tests, benchmarks).
    void waitIdle();
    quint64 converted() const { return m_converted.load(); }
    quint64 replaced() const { return m_replaced.load(); }

private:
    void run();

    FrameSlot &m_slot;
    std::function<void()> m_ready;
    FrameConverter m_converter; // converter thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    AVFrame *m_pending = nullptr;
    quint64 m_pendingGeneration = 0;
    bool m_busy = false;
    bool m_stop = false;
    std::atomic<quint64> m_converted{0};
    std::atomic<quint64> m_replaced{0};
    std::thread m_thread;
};

} // namespace clawplay
