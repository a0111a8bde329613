#include "platform/media/WorkerThreads.h"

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
    std::lock_guard lock(m_mutex);
    joinEndedLocked();
    Worker *worker = nullptr;
    if (!m_idle.empty()) {
        worker = m_idle.back();
        m_idle.pop_back();
    } else {
        worker = &m_workers.emplace_back();
    }
    worker->job = std::move(job);
    worker->cancel = std::move(cancel);
    worker->name = name;
    if (worker->thread.joinable())
        worker->wake.notify_one();
    else
        worker->thread = std::thread([this, worker] { serve(worker); });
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
