/*
 * Passes frames to one conversion thread through a single pending place guarded by a mutex.
 * submit() fills it and wakes run(), which converts unlocked and puts the picture into the slot
 * with its generation. One condition variable signals new work, stopping and idleness.
 */
#include "platform/media/PictureConverter.h"

#include "platform/media/FrameSlot.h"

#include <pthread.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace clawplay {

// m_thread is declared last, so the mutex, flags and converter exist before run() starts.
PictureConverter::PictureConverter(FrameSlot &slot, std::function<void()> ready)
    : m_slot(slot), m_ready(std::move(ready)), m_thread([this] { run(); })
{
}

PictureConverter::~PictureConverter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // A conversion under way finishes first, so m_ready may still be called during this join.
    m_thread.join();
    av_frame_free(&m_pending);
}

void PictureConverter::submit(const AVFrame *frame, quint64 generation)
{
    AVFrame *copy = av_frame_clone(frame); // a reference, not a pixel copy
    if (!copy)
        return;
    {
        std::lock_guard lock(m_mutex);
        // While A converts, submitting B then C frees B and adds 1 to m_replaced.
        if (m_pending) {
            av_frame_free(&m_pending);
            ++m_replaced;
        }
        m_pending = copy;
        m_pendingGeneration = generation;
    }
    m_changed.notify_all();
}

void PictureConverter::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending && !m_busy; });
}

void PictureConverter::run()
{
    pthread_setname_np(pthread_self(), "VideoConvert");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_pending; });
        if (m_stop)
            return;
        AVFrame *frame = std::exchange(m_pending, nullptr);
        const quint64 generation = m_pendingGeneration;
        // Set under the lock that emptied m_pending, so waitIdle() cannot return before this frame
        // is done.
        m_busy = true;
        lock.unlock();
        QImage picture = m_converter.convert(frame);
        av_frame_free(&frame);
        if (!picture.isNull()) {
            ++m_converted;
            if (m_slot.put(std::move(picture), generation) && m_ready)
                m_ready();
        }
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace clawplay
