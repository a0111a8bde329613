// The lobby's and machine lists' live updates: which socket messages give patches and with which keys, a
// patch never erasing fields it does not carry, and messages posted from several threads at once reaching
// the screen on the main thread in order, none lost.
#include "lobby/LiveUpdates.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "room/ChatSocketController.h"

#include <QJsonArray>
#include <QThread>
#include <QtTest>

using namespace clawplay;

namespace {

// Checks LiveUpdates in three stages: patchesOf() turning a message into patches, applyTo()
// merging patches into rows, and a live object carrying posted messages to a callback. The keys
// and op below are shared by all the tests; a patch is expected to hold no key outside this list,
// which is why the sample messages also carry "seq". The threaded test runs the whole path, from
// posts on worker threads to rows changed on the main thread.
const QStringList kKeys{QStringLiteral("roomId"), QStringLiteral("roomName"), QStringLiteral("pRoomStat")};
const QString kOp = QStringLiteral("PARENT_LIST_UPDATE");

QJsonObject message(const QJsonValue &data, const QJsonValue &error = QJsonValue::Null,
                    const QString &status = QStringLiteral("OK"), const QString &op = kOp)
{
    return {{"op", op}, {"status", status}, {"error", error}, {"data", data}};
}

} // namespace

class TestLiveUpdates : public QObject
{
    Q_OBJECT
private slots:
    void patchesOf_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<int>("patches");
        QTest::addColumn<qint64>("roomId");
        const QJsonObject group{{"roomId", 103}, {"roomName", "猫"}, {"seq", 4}};
        QTest::newRow("an update") << message(group) << 1 << qint64(103);
        // This message has no status either, so a missing status must not count as a failure.
        QTest::newRow("error absent") << QJsonObject{{"op", kOp}, {"data", group}} << 1 << qint64(103);
        QTest::newRow("error empty") << message(group, QJsonArray()) << 1 << qint64(103);
        QTest::newRow("id as text") << message(QJsonObject{{"roomId", "103"}}) << 1 << qint64(103);
        QTest::newRow("a list of updates") << message(QJsonArray{group, group}) << 2 << qint64(103);
        QTest::newRow("FAIL") << message(group, QJsonValue::Null, "FAIL") << 0 << qint64(0);
        // The status is still "OK" here and in the next row: an error that is neither null nor an
        // empty array is enough to drop the update.
        QTest::newRow("errors") << message(group, QJsonArray{QJsonObject{{"errorCode", "1"}}}) << 0
                                << qint64(0);
        QTest::newRow("error of another type") << message(group, 777) << 0 << qint64(0);
        QTest::newRow("another op") << message(group, QJsonValue::Null, "OK", "NONE") << 0 << qint64(0);
        QTest::newRow("no id") << message(QJsonObject{{"roomName", "x"}}) << 0 << qint64(0);
        QTest::newRow("id of no use") << message(QJsonObject{{"roomId", QJsonObject()}}) << 0 << qint64(0);
        QTest::newRow("data not an object") << message("hostile") << 0 << qint64(0);
    }
    void patchesOf()
    {
        QFETCH(QJsonObject, message);
        QFETCH(int, patches);
        QFETCH(qint64, roomId);
        const QList<LiveUpdates::Patch> out = LiveUpdates::patchesOf(message, kOp, kKeys);
        QCOMPARE(out.size(), patches);
        // Rows that expect no patch skip this part, so their room id of 0 is only a filler.
        if (patches) {
            QCOMPARE(out.first().roomId, roomId);
            QVERIFY(!out.first().values.contains("seq")); // only the keys the screen takes
        }
    }

    void patchKeepsWhatItDoesNotCarry()
    {
        QList<QJsonObject> rows{{{"roomId", 103}, {"roomName", "猫"}, {"roomCost", 30}, {"pRoomStat", 1}},
                                {{"roomId", "7"}, {"roomName", "鸭"}}};
        // Ids must match by value across JSON types: the text "103" finds the row with the number
        // 103, and below 7.0 finds the row with the text "7".
        LiveUpdates::applyTo(
            rows,
            LiveUpdates::patchesOf(message(QJsonObject{{"roomId", "103"}, {"roomName", "新"}}), kOp, kKeys));
        LiveUpdates::applyTo(rows, LiveUpdates::patchesOf(
                                       message(QJsonObject{{"roomId", 7.0}, {"pRoomStat", 2}}), kOp, kKeys));
        // The patch's own form of the id replaces the row's, so 103 has become "103", while
        // roomCost and pRoomStat stay as they were.
        QCOMPARE(rows[0],
                 (QJsonObject{{"roomId", "103"}, {"roomName", "新"}, {"roomCost", 30}, {"pRoomStat", 1}}));
        QCOMPARE(rows[1], (QJsonObject{{"roomId", 7}, {"roomName", "鸭"}, {"pRoomStat", 2}}));
    }

    void burstsFromSeveralThreadsArriveInOrder()
    {
        constexpr int kThreads = 4;
        constexpr int kPerThread = 400;
        QObject receiver;
        QList<QJsonObject> rows;
        // One row per thread, starting at -1, below the first posted value of 0. Thread 0 uses
        // room id 0, so zero has to work as an id like the others.
        for (int t = 0; t < kThreads; ++t)
            rows.append(QJsonObject{{"roomId", t}, {"roomName", "-1"}});
        QHash<qint64, int> last;
        bool ordered = true;
        bool onMain = true;
        int batches = 0;
        // The callback only records what it sees, because a failing QVERIFY here would return from
        // the callback and not from the test. It holds references to the locals above; as updates
        // is declared after them, it is destroyed first.
        LiveUpdates updates(kOp, kKeys, &receiver, [&](const QList<LiveUpdates::Patch> &patches) {
            onMain = onMain && isMainThread();
            ++batches;
            for (const LiveUpdates::Patch &patch : patches) {
                const int value = patch.values.value("roomName").toString().toInt();
                // Strictly greater, so a repeated value fails as well as an older one. Order is
                // tracked per room, since posts of different threads may interleave freely.
                ordered = ordered && value > last.value(patch.roomId, -1);
                last[patch.roomId] = value;
            }
            LiveUpdates::applyTo(rows, patches);
        });
        QList<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value, as the loop changes it while the thread runs.
            threads.append(QThread::create([t] {
                for (int i = 0; i < kPerThread; ++i) {
                    NotificationCenter::defaultCenter().post(
                        ChatSocketController::RecieveMsgFromServer, nullptr,
                        message(QJsonObject{{"roomId", t}, {"roomName", QString::number(i)}}));
                }
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // The main thread blocks here without running its event loop, so deliveries queued to
            // it wait until the loop inside QTRY_VERIFY below.
            QVERIFY(thread->wait(20000));
            delete thread;
        }
        const auto allDone = [&] {
            // A row is finished when it holds its thread's last value, "399"; were that update
            // lost, the wait would time out.
            for (const QJsonObject &row : rows) {
                if (row.value("roomName").toString() != QString::number(kPerThread - 1))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allDone(), 20000);
        QVERIFY(ordered);
        QVERIFY(onMain);
        QVERIFY(batches < kThreads * kPerThread); // handed over in batches, not one call per message
    }

    void nothingReachesAGoneScreen()
    {
        int delivered = 0;
        auto receiver = std::make_unique<QObject>();
        LiveUpdates updates(kOp, kKeys, receiver.get(),
                            [&](const QList<LiveUpdates::Patch> &) { ++delivered; });
        updates.receive(message(QJsonObject{{"roomId", 1}}));
        // The receiver goes before the event loop has run again, while updates itself still lives.
        // A count of 0 therefore also requires that receive() did not call the callback at once.
        receiver.reset();
        // Runs the event loop, so that a delivery still queued would get its chance to arrive and
        // be counted.
        QTest::qWait(100);
        QCOMPARE(delivered, 0);
    }
};

QTEST_MAIN(TestLiveUpdates)
#include "tst_lobby_liveupdates.moc"
