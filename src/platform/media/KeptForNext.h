#pragma once

#include <mutex>
#include <utility>

namespace clawplay {

// What an opening of a stream that ends leaves to the next one (its converter, its picture's memory), so
// that the next opening (a camera switch, a reconnection) finds it ready instead of making it anew and
// faulting its pages in. Any thread may keep or take. The instances live for the whole process and are
// never destroyed: a player thread may still give back while the process exits.
template <typename T> class KeptForNext final
{
public:
    // What was kept, or an empty T; nothing is kept afterwards.
    T take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_kept, T());
    }
    // Keeps `value` for the next taker, in place of what was kept before.
    void keep(T value)
    {
        std::lock_guard lock(m_mutex);
        m_kept = std::move(value);
    }

private:
    std::mutex m_mutex;
    T m_kept{}; // guarded by m_mutex
};

} // namespace clawplay
