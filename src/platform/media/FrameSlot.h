#pragma once

#include <QImage>
#include <QMutex>

namespace clawplay {

// "Newest frame wins" hand-off from a decoding thread to the main thread: the producer overwrites the one
// pending picture; only the first put after a take asks for a wake-up, so a slow main thread receives one
// queued call per paint at most, never a backlog.
class FrameSlot final
{
public:
    // Stores `picture` (tagged with `generation`); true when the consumer must be woken (the slot was empty).
    bool put(QImage picture, quint64 generation = 0)
    {
        QMutexLocker locker(&m_mutex);
        const bool wasEmpty = !m_full;
        m_picture = std::move(picture);
        m_generation = generation;
        m_full = true;
        return wasEmpty;
    }
    // Drops the pending picture: the producer replaces it anyway, and may write the next picture into its
    // memory instead of another buffer. The consumer's wake-up, if one was asked for, still comes.
    void discardPending()
    {
        QMutexLocker locker(&m_mutex);
        m_picture = QImage();
    }
    // Takes the pending picture (null when none) and its generation.
    QImage take(quint64 *generation = nullptr)
    {
        QMutexLocker locker(&m_mutex);
        m_full = false;
        if (generation)
            *generation = m_generation;
        return std::exchange(m_picture, QImage());
    }

private:
    QMutex m_mutex;
    // Guarded by m_mutex.
    QImage m_picture;
    quint64 m_generation = 0;
    bool m_full = false;
};

} // namespace clawplay
