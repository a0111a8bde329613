#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace clawplay {

// Threads that run one job after another instead of one thread per job.
//
// The C library gives each thread a heap of its own: a job on a new thread allocates its demuxer, decoder
// and picture buffers in fresh memory and faults every page in again (about 10 us a page, 20-30 ms for a
// camera opening at 720p). A thread that ran an earlier opening still has that memory, shaped by the job
// it ran: a job goes to a thread that last ran a job of the same name. A job whose owner no longer waits
// for it (a player that stopped while a picture decodes) simply finishes on its thread.
class WorkerThreads final
{
public:
    using Job = std::function<void()>;

    // Keeps up to `keptIdle` idle threads for later jobs; more threads end when their job ends.
    explicit WorkerThreads(int keptIdle);
    // Calls the cancel function of every job still running, then waits for all threads to end.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    // The threads of the live-stream players (two cameras, a reader and a decoder each), for the process.
    static WorkerThreads &liveStreams();

    // Runs `job` on an idle thread (the one that ran a job named `name` last if there is one, else the one
    // that ran last) or on a new thread, named `name` (15 characters at most) while it runs. `cancel`, when
    // given, is called (from another thread) if the pool ends while the job runs, and must make the job
    // return soon.
    void run(const char *name, Job job, Job cancel = {});
    // Threads that exist, idle or busy.
    int threadCount() const;

private:
    struct Worker
    {
        std::thread thread;
        std::condition_variable wake;
        Job job;
        Job cancel;
        const char *name = "";
        bool ended = false;
    };
    void serve(Worker *worker);
    // Joins the threads that ended on their own. Called with m_mutex held.
    void joinEndedLocked();

    const int m_keptIdle;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex. Every worker whose thread has not been joined yet; the idle ones, last used at
    // the back.
    std::list<Worker> m_workers;
    std::vector<Worker *> m_idle;
    bool m_closing = false;
};

} // namespace clawplay
