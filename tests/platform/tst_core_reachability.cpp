/*
 * Feeds made-up status reports into the one Reachability instance and checks its status, its
 * signal and the thread the signal comes on. The instance is shared and keeps its status, so order
 * matters: QtTest runs the slots as declared, and the check of the initial state has to come
 * before the first report.
 */
#include "ReachabilityTestAccess.h"
#include "platform/core/Reachability.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

using namespace clawplay;

class TestReachability final : public QObject
{
    Q_OBJECT
private slots:
    void startsNotDetermined();
    void everyInjectedReportIsSignalled();
    void injectionFromAWorkerArrivesOnTheMainThread();
};

void TestReachability::startsNotDetermined()
{
    Reachability &reachability = Reachability::instance();
    QCOMPARE(reachability.status(), Reachability::NotDetermined);
    QVERIFY(!reachability.isReachable());
}

void TestReachability::everyInjectedReportIsSignalled()
{
    Reachability &reachability = Reachability::instance();
    QSignalSpy spy(&reachability, &Reachability::statusChanged);
    const QList<int> reports{Reachability::ReachableViaWiFi, Reachability::ReachableViaMobile,
                             Reachability::NotReachable, Reachability::NotReachable,
                             Reachability::ReachableViaWiFi};
    for (int status : reports) {
        ReachabilityTestAccess::report(status);
        QCOMPARE(reachability.status(), status); // on the main thread the report is immediate
    }
    // Five reports give five signals, although the fourth repeats the third. A signal sent only on
    // change would give four.
    QCOMPARE(spy.count(), reports.size()); // the repeated "not reachable" is a report of its own
    for (int i = 0; i < reports.size(); ++i)
        QCOMPARE(spy.at(i).at(0).toInt(), reports.at(i));
    QVERIFY(reachability.isReachable());

    // Once a test drives the status, the platform backend no longer interferes: its first report is
    // queued by start(), so a call queued after start() runs after it.
    QCOMPARE(reachability.start(), Reachability::ReachableViaWiFi);
    bool afterFirstReport = false;
    QMetaObject::invokeMethod(
        &reachability, [&] { afterFirstReport = true; }, Qt::QueuedConnection);
    // Calls queued to one object run in the order they were queued, so once this flag is set the
    // backend's first report has been handled as well. Only then does an unchanged status prove
    // anything.
    QTRY_VERIFY(afterFirstReport);
    QCOMPARE(reachability.status(), Reachability::ReachableViaWiFi);
    QCOMPARE(spy.count(), reports.size());
}

void TestReachability::injectionFromAWorkerArrivesOnTheMainThread()
{
    Reachability &reachability = Reachability::instance();
    QThread *signalledOn = nullptr;
    // Ends the connection when the test returns. The instance lives on, and a later signal would
    // otherwise write through a dangling reference.
    QObject guard;
    // A direct connection runs the lambda on the thread that emits. An automatic one would move
    // the call to guard's thread and so report the main thread whatever the sender did.
    connect(
        &reachability, &Reachability::statusChanged, &guard, [&] { signalledOn = QThread::currentThread(); },
        Qt::DirectConnection);
    std::thread worker([&] { ReachabilityTestAccess::report(Reachability::NotReachable); });
    worker.join();
    // The worker has finished, but its report takes effect once the main loop runs, hence the
    // wait.
    QTRY_COMPARE(reachability.status(), Reachability::NotReachable);
    QCOMPARE(signalledOn, QThread::currentThread());
}

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_core_reachability.moc"
