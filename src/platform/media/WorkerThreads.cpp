#include "platform/media/WorkerThreads.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <pthread.h>

namespace clawplay {

WorkerThreads::WorkerThreads(int keptIdle) : m_keptIdle(keptIdle) {}

WorkerThreads::~WorkerThreads()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        for (Worker &worker : m_workers) {
            if (worker.cancel)
                worker.cancel();
            worker.wake.notify_one();
        }
    }
    // No job starts any more: the list no longer changes while its threads end.
    for (Worker &worker : m_workers) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
}

WorkerThreads &WorkerThreads::liveStreams()
{
    static WorkerThreads pool(4);
    return pool;
}

void WorkerThreads::run(const char *name, Job job, Job cancel)
{
    std::unique_lock lock(m_mutex);
    joinEndedLocked();
    Worker *worker = nullptr;
    if (!m_idle.empty()) {
        auto same = std::find_if(m_idle.rbegin(), m_idle.rend(),
                                 [name](const Worker *idle) { return std::strcmp(idle->name, name) == 0; });
        auto taken = same != m_idle.rend() ? std::prev(same.base()) : std::prev(m_idle.end());
        worker = *taken;
        m_idle.erase(taken);
    } else {
        worker = &m_workers.emplace_back();
    }
    worker->job = std::move(job);
    worker->cancel = std::move(cancel);
    worker->name = name;
    if (!worker->thread.joinable()) {
        worker->thread = std::thread([this, worker] { serve(worker); });
        return;
    }
    // Woken once the lock is free, so that it does not wake only to wait for the lock. The worker stays:
    // a thread with a job does not end.
    lock.unlock();
    worker->wake.notify_one();
}

int WorkerThreads::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_workers.size());
}

void WorkerThreads::serve(Worker *worker)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        worker->wake.wait(lock, [&] { return worker->job || m_closing; });
        if (!worker->job)
            break;
        Job job = std::move(worker->job);
        worker->job = nullptr;
        pthread_setname_np(pthread_self(), worker->name);
        lock.unlock();
        job();
        // What the job holds goes on this thread, before the thread can be offered again.
        job = nullptr;
        lock.lock();
        Job cancel = std::exchange(worker->cancel, nullptr);
        const bool keep = !m_closing && int(m_idle.size()) < m_keptIdle;
        if (keep)
            m_idle.push_back(worker);
        lock.unlock();
        cancel = nullptr; // it may hold the last reference to what the job used
        lock.lock();
        if (!keep)
            break;
        pthread_setname_np(pthread_self(), "idle worker");
    }
    worker->ended = true;
}

void WorkerThreads::joinEndedLocked()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->ended) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace clawplay
