/*
 * Tests the two ways of handing work to another thread: runOnMain() and after() bring it to the
 * main thread, while SerialQueue runs tasks one by one on a worker of its own. Plain threads post
 * the work, and the main thread then joins them, turns its event loop or shuts the queue down
 * before it reads the results. That order is what lets the lambdas refer to local variables. Work
 * tied to a context object must vanish with it, and a queue that was shut down must refuse new
 * tasks.
 */
#include "platform/core/Dispatch.h"
#include "platform/core/SerialQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace clawplay;

// Flags written on another thread are atomic or guarded by a mutex; plain variables are used where
// only the main thread touches them, or where a waiting call settles the order.
class TestDispatch final : public QObject
{
    Q_OBJECT
private slots:
    void runOnMainFromWorkersKeepsOrderAndThread();
    void runOnMainDropsWorkForDestroyedContext();
    void afterFromWorkerRunsLaterOnMain();
    void afterIsDroppedWithItsContext();

    void serialQueueRunsOneTaskAtATimeInOrder();
    void serialQueueSyncWaitsAndRunsInlineFromItsOwnTask();
    void serialQueueShutdownFinishesQueuedTasksThenRefuses();
    void serialQueueContextRunsTimersOnTheWorker();
};

void TestDispatch::runOnMainFromWorkersKeepsOrderAndThread()
{
    QThread *mainThread = QThread::currentThread();
    std::vector<int> seen; // main thread only
    bool allOnMain = true;
    std::atomic<bool> workerSeenAsMain{false};
    std::thread worker([&] {
        workerSeenAsMain = isMainThread();
        for (int i = 0; i < 200; ++i) {
            // The number is captured by value because the loop moves on before the main thread
            // runs the work; the rest is by reference to locals that outlive the wait below.
            runOnMain([&, i] {
                allOnMain = allOnMain && QThread::currentThread() == mainThread;
                seen.push_back(i);
            });
        }
    });
    // With the main thread blocked here, none of the work can have run yet: it piles up and is
    // delivered once QTRY_COMPARE turns the event loop.
    worker.join();
    QVERIFY(!workerSeenAsMain);
    QTRY_COMPARE(seen.size(), size_t(200));
    QVERIFY(allOnMain);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(seen[size_t(i)], i);

    // Called on the main thread, the work runs before runOnMain returns.
    bool ranAtOnce = false;
    // No event loop turns between this call and the check, so queued work would leave the flag
    // false.
    runOnMain([&] { ranAtOnce = true; });
    QVERIFY(ranAtOnce);
}

void TestDispatch::runOnMainDropsWorkForDestroyedContext()
{
    auto *context = new QObject;
    std::atomic<int> ran{0};
    std::thread worker([&] { runOnMain(context, [&] { ++ran; }); });
    // The post is complete after this, yet undelivered because the main loop has not turned, which
    // makes the deletion below fall between the two.
    worker.join();
    delete context; // the queued call dies with it
    // Turns the event loop for a while, so that a call which had survived its context would get to
    // run and be counted.
    QTest::qWait(50);
    QCOMPARE(ran.load(), 0);
}

void TestDispatch::afterFromWorkerRunsLaterOnMain()
{
    QObject context;
    QThread *mainThread = QThread::currentThread();
    QThread *ranOn = nullptr;
    QElapsedTimer clock;
    qint64 elapsed = -1;
    clock.start();
    std::thread worker([&] {
        // The posting thread ends at once and has no event loop, so a timer created there would
        // never fire; it has to be set up on the main thread.
        after(80, &context, [&] {
            ranOn = QThread::currentThread();
            elapsed = clock.elapsed();
        });
    });
    worker.join();
    QTRY_VERIFY(ranOn != nullptr);
    QCOMPARE(ranOn, mainThread);
    // The clock started before the request for 80 ms; 5 ms of slack allow for a timer that fires
    // slightly early.
    QVERIFY2(elapsed >= 75, qPrintable(QString::number(elapsed)));
}

void TestDispatch::afterIsDroppedWithItsContext()
{
    auto *context = new QObject;
    bool ran = false;
    after(10, context, [&] { ran = true; });
    delete context;
    // Well past the 10 ms delay, so a timer still alive would have fired by now.
    QTest::qWait(60);
    QVERIFY(!ran);
}

void TestDispatch::serialQueueRunsOneTaskAtATimeInOrder()
{
    SerialQueue queue(QStringLiteral("test.serial"));
    // Raised when a task begins and lowered when it ends, so a value above 1 means that two were
    // running at once.
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    QMutex mutex;
    std::vector<int> order; // guarded by mutex
    std::atomic<QThread *> worker{nullptr};
    std::atomic<bool> oneThread{true};
    std::atomic<bool> notCurrent{false};
    std::atomic<int> refused{0};

    // Several posters; each poster's tasks must come out in its own order, never two at a time.
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < 100; ++i) {
                const bool accepted = queue.async([&, p, i] {
                    if (++running > 1)
                        overlapped = true;
                    QThread *expected = nullptr;
                    // The first task finds null and stores its own thread. For later tasks the
                    // exchange fails and puts the stored thread into "expected", which is then
                    // compared with the current one.
                    if (!worker.compare_exchange_strong(expected, QThread::currentThread()) &&
                        expected != QThread::currentThread())
                        oneThread = false;
                    if (!queue.isCurrent())
                        notCurrent = true;
                    {
                        QMutexLocker lock(&mutex);
                        // Poster and number share one value: task 37 of poster 2 is 2037, taken
                        // apart again below by dividing by 1000.
                        order.push_back(p * 1000 + i);
                    }
                    --running;
                });
                if (!accepted)
                    ++refused;
            }
        });
    }
    // The posters have to finish before shutdown(), or their last tasks could be refused and the
    // count of 400 would fall short.
    for (auto &t : posters)
        t.join();
    // Returns only when the queued tasks have run, so "order" can be read afterwards without the
    // mutex.
    queue.shutdown();
    QCOMPARE(refused.load(), 0);
    QVERIFY(!notCurrent);
    QVERIFY(!queue.isCurrent());
    QCOMPARE(order.size(), size_t(400));
    QVERIFY(!overlapped);
    QVERIFY(oneThread);
    QVERIFY(worker.load() != QThread::currentThread());
    // Starting at -1 makes 0 the first number accepted for each poster. How the four posters mix
    // is left open; only each one's own sequence must rise by 1.
    std::vector<int> last(4, -1);
    for (int v : order) {
        const int p = v / 1000, i = v % 1000;
        QVERIFY2(i == last[size_t(p)] + 1, "a poster's tasks ran out of order");
        last[size_t(p)] = i;
    }
}

void TestDispatch::serialQueueSyncWaitsAndRunsInlineFromItsOwnTask()
{
    SerialQueue queue(QStringLiteral("test.sync"));
    std::vector<int> order;
    bool innerRan = false;
    queue.async([&] {
        // The pause leaves time for the sync call below to arrive while this task is still
        // running; if it did not wait its turn, 2 would come before 1.
        QThread::msleep(30);
        order.push_back(1);
    });
    // Returns only when its task is done, so "order" and innerRan can be read right after it
    // without a lock.
    QVERIFY(queue.sync([&] {
        order.push_back(2);
        // A sync call from the queue's own task would deadlock if queued: it runs at once.
        innerRan = queue.sync([&] { order.push_back(3); });
        order.push_back(4);
    }));
    QVERIFY(innerRan);
    // 3 lies between 2 and 4 because the inner call ran inside the outer task rather than after
    // it.
    QCOMPARE(order, (std::vector<int>{1, 2, 3, 4}));
}

void TestDispatch::serialQueueShutdownFinishesQueuedTasksThenRefuses()
{
    std::atomic<int> ran{0};
    {
        SerialQueue queue(QStringLiteral("test.shutdown"));
        // Keeps the worker busy so that the ten short tasks are still waiting when shutdown() is
        // called.
        queue.async([&] { QThread::msleep(50); });
        for (int i = 0; i < 10; ++i)
            queue.async([&] { ++ran; });
        queue.shutdown();
        QCOMPARE(ran.load(), 10);
        QVERIFY(queue.isShutDown());
        // After the shutdown both forms report false and must not run their task, not even on the
        // calling thread; the count of 10 checked below confirms it.
        QVERIFY(!queue.async([&] { ++ran; }));
        QVERIFY(!queue.sync([&] { ++ran; }));
        queue.shutdown(); // again: harmless
    }
    QCOMPARE(ran.load(), 10);

    // The destructor alone also drains and stops the worker.
    {
        SerialQueue queue(QStringLiteral("test.destructor"));
        // The tasks are slow enough that some are normally still queued when the block ends, which
        // leaves the destructor to finish them.
        for (int i = 0; i < 5; ++i)
            queue.async([&] {
                QThread::msleep(5);
                ++ran;
            });
    }
    // The 10 from before plus these 5; fewer would mean that the destructor dropped waiting tasks.
    QCOMPARE(ran.load(), 15);
}

void TestDispatch::serialQueueContextRunsTimersOnTheWorker()
{
    SerialQueue queue(QStringLiteral("test.context"));
    std::atomic<QThread *> timerThread{nullptr};
    std::atomic<QThread *> taskThread{nullptr};
    queue.async([&] {
        taskThread = QThread::currentThread();
        // The context object belongs to the worker's thread, so the timer fires there; this needs
        // the worker to run an event loop between tasks.
        QTimer::singleShot(10, queue.context(), [&] { timerThread = QThread::currentThread(); });
    });
    QTRY_VERIFY(timerThread.load() != nullptr);
    // The task stored its thread before it set the timer, so once the timer has reported, both
    // values are there to compare.
    QCOMPARE(timerThread.load(), taskThread.load());
    QCOMPARE(queue.context()->thread(), taskThread.load());
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_core_dispatch.moc"
