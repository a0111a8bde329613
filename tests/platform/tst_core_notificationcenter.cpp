/*
 * Drives the one shared notification centre from the main thread, from worker threads and from
 * inside handlers, and checks where, how often and in what order handlers run. A test registers
 * handlers under a context object, posts, and then lets the event loop run, because a post is only
 * queued and nothing has arrived when it returns. The centre outlives each test, so the tests use
 * separate notification names and must leave no observer behind. An observer goes by its token,
 * through its context, or with the context's destruction.
 */
#include "platform/core/NotificationCenter.h"

#include <QJsonArray>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace clawplay;

namespace {

NotificationCenter &center()
{
    return NotificationCenter::defaultCenter();
}

// A context object living on a thread of its own, for observers off the main thread.
class WorkerThread final
{
public:
    // The context is made without a parent on the constructing thread and then handed over, since
    // Qt lets an object be pushed to another thread only from the thread it lives on. Calls queued
    // to it before the new thread's event loop is up simply wait there.
    WorkerThread()
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }
    // Deletes the context on its own thread and waits for that before ending the loop. In the
    // other order the blocking call would have no loop to run it and would never return. Waiting
    // for the thread is needed too, because destroying a QThread that still runs aborts the
    // program. Must run on another thread than m_thread, or the blocking call waits for itself.
    ~WorkerThread()
    {
        QMetaObject::invokeMethod(
            m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Still owned by this class: the destructor deletes it, so a caller must not.
    QObject *context() const { return m_context; }
    QThread *thread() { return &m_thread; }

private:
    QThread m_thread;
    QObject *m_context = nullptr;
};

} // namespace

class TestNotificationCenter final : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void deliversQueuedOnTheContextThread();
    void keepsPostingOrderAcrossThreads();
    void concurrentPostsArriveOnceInOneOrderForEveryObserver();
    void observerDiesWithItsContext();
    void contextDestroyedOnItsThreadWhilePostsRace();
    void removeObserverStopsPendingDeliveries();
    void removeObserversOfAContextByName();
    void handlerMayPostAndRemoveWithoutDeadlock();
    void carriesObjectAndUserInfo();
};

// QtTest runs this after each test function, when that function's locals are gone. An observer
// left behind would hold references to them, and a later post could call into dead variables; the
// count makes such a leak fail in the test that caused it.
void TestNotificationCenter::cleanup()
{
    QCOMPARE(center().observerCount(), 0); // every test's contexts are gone by now
}

void TestNotificationCenter::deliversQueuedOnTheContextThread()
{
    QObject mainContext;
    WorkerThread worker;
    // Atomic because the worker's handler writes workerSeen while the main thread polls it.
    std::atomic<QThread *> mainSeen{nullptr}, workerSeen{nullptr};
    std::atomic<int> any{0};
    center().addObserver(QStringLiteral("t.thread"), &mainContext,
                         [&](const Notification &) { mainSeen = QThread::currentThread(); });
    center().addObserver(QStringLiteral("t.thread"), worker.context(),
                         [&](const Notification &) { workerSeen = QThread::currentThread(); });
    center().addObserver(QString(), &mainContext, [&](const Notification &) { ++any; }); // every name
    center().addObserver(QStringLiteral("t.other"), &mainContext,
                         [&](const Notification &) { QFAIL("an observer of another name was called"); });

    center().post(QStringLiteral("t.thread"));
    // Never called inside post(), even for an observer on the posting thread.
    QVERIFY(mainSeen.load() == nullptr);
    // The waiting macro runs the main thread's event loop, which is what lets the queued call for
    // mainContext arrive. The worker has a loop of its own and needs no help from this one.
    QTRY_COMPARE(mainSeen.load(), QThread::currentThread());
    QTRY_COMPARE(workerSeen.load(), worker.thread());
    // Read without a wait of its own: the loop runs above have to have delivered it already.
    QCOMPARE(any.load(), 1);
    // Counting by name leaves out both the observer of every name and the one of "t.other", so two
    // of the four registered here remain.
    QCOMPARE(center().observerCount(QStringLiteral("t.thread")), 2);
}

void TestNotificationCenter::keepsPostingOrderAcrossThreads()
{
    // Posts made one after another, alternating between a worker thread and the observer's own thread:
    // the observer sees them exactly in posting order (a same-thread post never overtakes a queued one).
    QObject context;
    // Needs no lock: the handler runs on the context's thread, which is also the thread that reads
    // the vector.
    std::vector<int> seen;
    center().addObserver(QStringLiteral("t.order"), &context,
                         [&](const Notification &n) { seen.push_back(n.userInfo().value("i").toInt()); });
    for (int i = 0; i < 50; ++i) {
        const QVariantMap info{{QStringLiteral("i"), i}};
        if (i % 2) {
            // Joining before the next round means post i has returned before post i + 1 begins, so
            // exactly one order is right. Odd numbers come from a fresh thread, even ones from the
            // main thread.
            std::thread poster([&] { center().post(QStringLiteral("t.order"), nullptr, info); });
            poster.join();
        } else {
            center().post(QStringLiteral("t.order"), nullptr, info);
        }
    }
    QTRY_COMPARE(seen.size(), size_t(50));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(seen[size_t(i)], i);
}

void TestNotificationCenter::concurrentPostsArriveOnceInOneOrderForEveryObserver()
{
    // Four posters with 200 posts each give 800 deliveries per observer. A posted value is p *
    // 10000 + i, so kEach must stay at or below 10000 or the two parts would run into each other.
    constexpr int kPosters = 4, kEach = 200;
    QObject mainContext;
    WorkerThread worker;
    // Filled and read on the main thread alone, hence no mutex, unlike its counterpart below.
    std::vector<int> onMain;
    QMutex workerMutex;
    std::vector<int> onWorker; // guarded by workerMutex
    center().addObserver(QStringLiteral("t.burst"), &mainContext,
                         [&](const Notification &n) { onMain.push_back(n.objectValue().toInt()); });
    center().addObserver(QStringLiteral("t.burst"), worker.context(), [&](const Notification &n) {
        QMutexLocker lock(&workerMutex);
        onWorker.push_back(n.objectValue().toInt());
    });

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([p] {
            for (int i = 0; i < kEach; ++i)
                center().post(QStringLiteral("t.burst"), QVariant(p * 10000 + i));
        });
    }
    for (auto &t : posters)
        t.join();
    QTRY_COMPARE(onMain.size(), size_t(kPosters * kEach));
    QTRY_COMPARE(
        [&] {
            // Held just while the size is read. The lock is gone before the macro waits again, so
            // the worker's handler can go on appending.
            QMutexLocker lock(&workerMutex);
            return onWorker.size();
        }(),
        size_t(kPosters * kEach));

    // None lost or doubled, each poster's order kept, and both observers saw the very same order.
    std::vector<int> next(kPosters, 0);
    // next[p] is the number expected next from poster p. The value 20006 splits into poster 2 and
    // its post 6, and passes only if posts 0 to 5 of that poster came before it. A lost post shows
    // as a number too high, a doubled one as a number too low.
    for (int v : onMain) {
        QCOMPARE(v % 10000, next[size_t(v / 10000)]);
        ++next[size_t(v / 10000)];
    }
    QMutexLocker lock(&workerMutex);
    // The posters may interleave in any way, but both observers must see the same interleaving.
    // The values are distinct, so equal vectors mean equal order.
    QVERIFY(onMain == onWorker);
}

void TestNotificationCenter::observerDiesWithItsContext()
{
    int calls = 0;
    auto *context = new QObject;
    center().addObserver(QStringLiteral("t.die"), context, [&](const Notification &) { ++calls; });
    center().post(QStringLiteral("t.die"));
    // The second post comes from another thread so that both ways into the queue are covered. The
    // main loop does not run before the delete, so neither delivery can have been made by then.
    std::thread poster([] { center().post(QStringLiteral("t.die")); });
    poster.join();
    delete context; // with two deliveries queued
    // The observer is gone as soon as the delete returns, without a turn of the event loop, so the
    // third post finds nobody.
    QCOMPARE(center().observerCount(QStringLiteral("t.die")), 0);
    center().post(QStringLiteral("t.die"));
    // That something does not happen cannot be polled for; the wait gives a delivery that wrongly
    // survived the time to show itself.
    QTest::qWait(30);
    QCOMPARE(calls, 0);
}

void TestNotificationCenter::contextDestroyedOnItsThreadWhilePostsRace()
{
    // Contexts on a worker die while other threads keep posting: no call after death, nothing dangling
    // (the sanitizer build checks the latter).
    std::atomic<bool> stop{false};
    std::atomic<int> late{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p) {
        posters.emplace_back([&] {
            while (!stop)
                center().post(QStringLiteral("t.race"));
        });
    }
    WorkerThread worker;
    for (int round = 0; round < 50; ++round) {
        // The whole life of a context is spent on the worker thread, where it has to be created
        // and deleted. Blocking keeps the rounds apart and makes the reference to late valid for
        // as long as the lambda runs.
        QMetaObject::invokeMethod(
            worker.context(),
            [&late] {
                auto *context = new QObject;
                // Shared with the handler's closure, so the flag can still be read by a call that
                // comes after the context is gone.
                auto dead = std::make_shared<bool>(false);
                center().addObserver(QStringLiteral("t.race"), context, [dead, &late](const Notification &) {
                    if (*dead)
                        ++late;
                });
                // Gives the posters time to queue deliveries for this context. processEvents()
                // then serves the calling thread, here the worker, so the handlers run inside this
                // lambda.
                QThread::usleep(200);
                QCoreApplication::processEvents(); // some deliveries arrive while it lives
                *dead = true;                      // set just before the context goes
                // No events are handled between setting the flag and this delete, so a handler on
                // this thread that finds the flag set was called during or after the destruction.
                delete context;
            },
            Qt::BlockingQueuedConnection);
    }
    // The posters are stopped and joined first, so nothing new is queued while the last wait gives
    // leftovers a chance to arrive.
    stop = true;
    for (auto &t : posters)
        t.join();
    QTest::qWait(20);
    QCOMPARE(late.load(), 0);
}

void TestNotificationCenter::removeObserverStopsPendingDeliveries()
{
    QObject context;
    int kept = 0, removed = 0;
    // Both observers have the same name and the same context, so the token is the one thing that
    // tells them apart.
    const ObserverToken token =
        center().addObserver(QStringLiteral("t.remove"), &context, [&](const Notification &) { ++removed; });
    center().addObserver(QStringLiteral("t.remove"), &context, [&](const Notification &) { ++kept; });
    QVERIFY(token != 0);
    center().post(QStringLiteral("t.remove"));
    center().removeObserver(token); // on the context's thread, with the delivery already queued
    center().removeObserver(token); // twice: harmless
    center().post(QStringLiteral("t.remove"));
    // The observer that stays gets the post made before the removal and the one made after it. The
    // removed one must get neither, although its first delivery was already queued.
    QTRY_COMPARE(kept, 2);
    QTest::qWait(10);
    QCOMPARE(removed, 0);
    // Without a context there is no thread to deliver to, so registration is refused with token 0,
    // the value a real registration was checked against above. Nothing is stored either: cleanup()
    // would count it.
    QCOMPARE(center().addObserver(QStringLiteral("t.remove"), nullptr, [](const Notification &) {}),
             ObserverToken(0));
    center().removeObservers(&context);
}

void TestNotificationCenter::removeObserversOfAContextByName()
{
    QObject a, b;
    QStringList seen;
    // The name is copied into the returned closure because the argument is a temporary that dies
    // after the call. The list is captured by reference, so the three handlers write to the same
    // one.
    auto record = [&seen](const QString &who) { return [&seen, who](const Notification &) { seen << who; }; };
    center().addObserver(QStringLiteral("t.x"), &a, record(QStringLiteral("a.x")));
    center().addObserver(QStringLiteral("t.y"), &a, record(QStringLiteral("a.y")));
    center().addObserver(QStringLiteral("t.x"), &b, record(QStringLiteral("b.x")));
    // Takes away one of a's two observers and leaves b's observer of the same name. A wrong match
    // on name alone would lose "b.x" below, one on context alone "a.y".
    center().removeObservers(&a, QStringLiteral("t.x"));
    center().post(QStringLiteral("t.x"));
    center().post(QStringLiteral("t.y"));
    QTRY_COMPARE(seen, (QStringList{QStringLiteral("b.x"), QStringLiteral("a.y")}));
    center().removeObservers(&a);
    center().removeObservers(&b);
    QCOMPARE(center().observerCount(), 0);
}

void TestNotificationCenter::handlerMayPostAndRemoveWithoutDeadlock()
{
    QObject context;
    QStringList seen;
    // Declared ahead of the registration because the handler captures it by reference. It holds
    // the real token by the time the handler runs, since no handler is called before the event
    // loop turns.
    ObserverToken self = 0;
    self = center().addObserver(QStringLiteral("t.first"), &context, [&](const Notification &) {
        seen << QStringLiteral("first");
        // A handler removes itself and posts while it is being run. If the centre held a plain
        // mutex around the call, these lines would block for good. The removal also has to come
        // before the post of "t.first", or the handler would keep calling itself through the
        // queue.
        center().removeObserver(self);
        center().post(QStringLiteral("t.second"));
        center().post(QStringLiteral("t.first")); // no longer observed
    });
    center().addObserver(QStringLiteral("t.second"), &context,
                         [&](const Notification &) { seen << QStringLiteral("second"); });
    center().post(QStringLiteral("t.first"));
    QTRY_COMPARE(seen, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QTest::qWait(10);
    QCOMPARE(seen.size(), 2);
    center().removeObservers(&context);
}

void TestNotificationCenter::carriesObjectAndUserInfo()
{
    QObject context, poster;
    // Keeps copies of the notifications beyond the handler calls. The first one refers to poster,
    // so that object has to live until the checks are done.
    QList<Notification> got;
    center().addObserver(QStringLiteral("t.info"), &context, [&](const Notification &n) { got << n; });

    const QJsonObject message{{"op", "CHAT"}, {"error", QJsonValue::Null}, {"data", QJsonArray{1, 2}}};
    // Three ways to post: an object with JSON, a plain value with a map, and a bare name. The
    // checks below take them in this order.
    center().post(QStringLiteral("t.info"), &poster, message);
    center().post(QStringLiteral("t.info"), QVariant(QStringLiteral("value")),
                  QVariantMap{{QStringLiteral("n"), 7}});
    center().post(QStringLiteral("t.info"));
    QTRY_COMPARE(got.size(), 3);

    QCOMPARE(got[0].name(), QStringLiteral("t.info"));
    QCOMPARE(got[0].object(), &poster);
    // An object and a value exclude each other: a post with a QObject has no valid value, and one
    // with a value has a null object().
    QVERIFY(!got[0].objectValue().isValid());
    QVERIFY(got[0].hasJsonUserInfo());
    QCOMPARE(got[0].userInfoJson(), message); // null stays null, "missing" stays missing
    QVERIFY(got[0].userInfoJson().contains(QStringLiteral("error")));
    QVERIFY(!got[0].userInfoJson().contains(QStringLiteral("status")));
    QCOMPARE(got[0].userInfo().value(QStringLiteral("op")).toString(), QStringLiteral("CHAT"));

    QCOMPARE(got[1].object(), nullptr);
    QCOMPARE(got[1].objectValue().toString(), QStringLiteral("value"));
    QCOMPARE(got[1].userInfo().value(QStringLiteral("n")).toInt(), 7);
    // User info can be read in either form, whichever it was given in: here a map read as JSON,
    // above JSON read as a map.
    QCOMPARE(got[1].userInfoJson().value(QStringLiteral("n")).toInt(), 7);

    QCOMPARE(got[2].object(), nullptr);
    QVERIFY(got[2].userInfo().isEmpty());
    center().removeObservers(&context);
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_core_notificationcenter.moc"
