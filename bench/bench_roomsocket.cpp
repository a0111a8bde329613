// Room socket throughput and control latency, each against a bare QWebSocket in the same run.
//
// 1. Messages handled per second from the socket to the delegate (and one notification observer, as the
//    lobby listens), with the list updates of 200 rooms sent in rounds by an in-process server. Reference:
//    a bare QWebSocket that parses each frame as JSON and makes the same delivery (one queued hand-off to an
//    observer per message). Sides alternate, five runs each; median rates.
// 2. Time from a control press (sendControlMsg) to the frame leaving the client: the call itself (the
//    frame handed to the socket) and the arrival at the loopback peer. Reference: the same text sent
//    with a bare QWebSocket.
#include "platform/core/NotificationCenter.h"
#include "room/ChatSocketController.h"
#include "services/DataUtil.h"

#include "BenchReport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace clawplay;

namespace {

// The server, the room socket and the bare reference socket all live in one process and share the
// main thread's event loop, which turns while main() waits in bench::spinUntil(). The room socket
// connects first and the reference second, and this order fixes which entry of `peers` belongs to
// which side. For throughput the server's ends send prepared frames and the run waits until
// counters raised by the receivers reach the total. For latency the direction turns round: a
// client sends one message and the server's end stamps its arrival in a variable both sides share.
constexpr int kRooms = 200;
constexpr int kRounds = 50;
constexpr int kPresses = 300;

// Counts the messages ChatSocketController hands to its delegate. Looking up "op" means that only
// messages which arrived as parsed objects are counted, and a throughput run ends only when every
// frame has been.
class CountingDelegate final : public QObject, public ChatSocketProtocol
{
public:
    qint64 count = 0;
    void UpdateRoomData(const QJsonObject &message) override
    {
        if (message.value(QStringLiteral("op")).isString())
            ++count;
    }
};

// How long a step may take before the benchmark gives up.
constexpr int kStepTimeoutMs = 20000;

// Builds all 50 x 200 = 10000 frames ahead, so making JSON is not part of any timed run. Rooms
// form the inner loop, so each is updated once per round.
QStringList roomUpdates()
{
    QStringList frames;
    for (int round = 0; round < kRounds; ++round) {
        for (int room = 0; room < kRooms; ++room) {
            // The values change from round to round: room 3 has userRoomStatus 2 and queuingNumber
            // 0 in round 0, then 1 and 1 in round 1. Its relativeIndex stays 4.
            const QJsonObject data{
                {"roomId", 10000 + room},        {"userRoomStatus", 1 + (room + round) % 2},
                {"queuingNumber", round % 5},    {"myQueuingNumber", 0},
                {"relativeIndex", room % 6 + 1}, {"snapshot", QStringLiteral("snap/%1.jpg").arg(room)}};
            // Rooms 0, 10, 20 and so on take the parent form, which makes 1000 of the 10000
            // frames.
            const QJsonObject msg{{"op", room % 10 ? "CHILD_LIST_UPDATE" : "PARENT_LIST_UPDATE"},
                                  {"status", "OK"},
                                  {"error", QJsonValue::Null},
                                  {"data", data}};
            frames.append(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
        }
    }
    return frames;
}

// Sorts its own copy, so the caller's order stays. Five rates give the third smallest; an even
// count gives the upper of the two middle values, index 150 of 300. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// With 300 values and p = 0.95 this takes index 285. The cap keeps p = 1 at the last value instead
// of one past it.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    // The settings and the secure store are pointed at a temporary directory before anything uses
    // them, so a run leaves the user's own data alone.
    QTemporaryDir home;
    qputenv("CLAWPLAY_SETTINGS_FILE", home.filePath("defaults.ini").toUtf8());
    qputenv("CLAWPLAY_SECURE_STORE", "file");
    qputenv("CLAWPLAY_SECURE_DIR", home.filePath("secure").toUtf8());
    QCoreApplication app(argc, argv);

    QWebSocketServer server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port, which serverPort() then reports for both addresses.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "bench_roomsocket: cannot listen\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    QList<QWebSocket *> peers; // [0] the room socket's peer, [1] the reference client's
    qint64 arrivedNs = 0;
    // One signal may stand for several waiting connections, so they are taken until none is left.
    // Both peers write the same `arrivedNs`, which works because only one timed message is under
    // way at a time.
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        while (QWebSocket *peer = server.nextPendingConnection()) {
            peers.append(peer);
            QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                             [&](const QString &) { arrivedNs = clock.nsecsElapsed(); });
        }
    });

    // Address and identity have to be in place before initSocket() connects.
    DataUtil::setSocketPath(QStringLiteral("ws://127.0.0.1:%1/ws/").arg(server.serverPort()));
    DataUtil::setUserID(QStringLiteral("10001"));
    DataUtil::setUuid(QStringLiteral("bench-session"));

    ChatSocketController *socket = ChatSocketController::share();
    socket->setEventSink([](const QString &, const QString &, const QJsonObject &) {});
    CountingDelegate delegate;
    socket->setDelegate(&delegate);
    qint64 observed = 0;
    QObject observerContext;
    NotificationCenter::defaultCenter().addObserver(ChatSocketController::RecieveMsgFromServer,
                                                    &observerContext,
                                                    [&observed](const Notification &) { ++observed; });
    socket->initSocket();
    // The two ends notice the connection separately, so both are awaited. This also makes sure the
    // room socket's peer is entry 0 before the reference connects.
    if (!bench::spinUntil(
            [&] { return socket->getConnectStatus() == QLatin1String("open") && peers.size() == 1; },
            kStepTimeoutMs)) {
        std::fprintf(stderr, "bench_roomsocket: room socket did not open\n");
        return 1;
    }
    QWebSocket reference;
    qint64 referenceParsed = 0;
    QObject referenceObserver;
    QObject::connect(&reference, &QWebSocket::textMessageReceived, &reference, [&](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // The message is captured by value because the queued call runs after this handler has
        // returned. Counting only non-empty objects ties the count to a successful parse.
        QMetaObject::invokeMethod(
            &referenceObserver, [&referenceParsed, message] { referenceParsed += !message.isEmpty(); },
            Qt::QueuedConnection);
    });
    reference.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/ref/").arg(server.serverPort())));
    if (!bench::spinUntil([&] { return reference.isValid() && peers.size() == 2; }, kStepTimeoutMs)) {
        std::fprintf(stderr, "bench_roomsocket: reference did not open\n");
        return 1;
    }

    // 1. Throughput.
    const QStringList frames = roomUpdates();
    const qint64 total = frames.size();
    // Sends every frame to one client and returns messages per second, or -1 when `done` is not
    // met in time. The clock covers the sending too: 10000 messages in 0.5 s give 20000.
    auto run = [&](QWebSocket *peer, const std::function<bool()> &done) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &frame : frames)
            peer->sendTextMessage(frame);
        if (!bench::spinUntil(done, kStepTimeoutMs))
            return -1.0;
        return double(total) / (double(timer.nsecsElapsed()) / 1e9);
    };
    std::vector<double> clientRates, referenceRates;
    for (int pair = 0; pair < 5; ++pair) {
        for (int side = 0; side < 2; ++side) {
            // Alternate which side goes first.
            const bool client = (side == 0) == (pair % 2 == 0);
            // The counters are never reset, so each run compares against its starting values. The
            // third client run, for example, goes from 20000 to 30000.
            const qint64 startDelegate = delegate.count, startObserved = observed, startRef = referenceParsed;
            if (client) {
                // Waits for the delegate and the observer, so the rate includes both deliveries.
                clientRates.push_back(run(peers[0], [&] {
                    return delegate.count - startDelegate == total && observed - startObserved == total;
                }));
            } else {
                referenceRates.push_back(run(peers[1], [&] { return referenceParsed - startRef == total; }));
            }
        }
    }

    // 2. Control press to frame.
    std::vector<double> callUs, arrivalUs, referenceArrivalUs;
    // Built once, outside the timed part, so the reference pays for sending alone.
    const QString sample = QString::fromUtf8(QJsonDocument(QJsonObject{{"op", "WAWAJI_OPERATION"},
                                                                       {"roomId", "-1"},
                                                                       {"gameId", "1024"},
                                                                       {"userId", "10001"},
                                                                       {"uuid", "bench-session"},
                                                                       {"controlMsg", "LEFT_KEYDOWN"}})
                                                 .toJson(QJsonDocument::Indented));
    // A press and a reference message alternate within each round, so a change in machine load
    // touches both sides alike.
    for (int i = 0; i < kPresses; ++i) {
        // Zero means "not arrived yet", so it must be restored before each send.
        arrivedNs = 0;
        const qint64 start = clock.nsecsElapsed();
        socket->sendControlMsg(i % 2 ? QStringLiteral("LEFT_KEYUP") : QStringLiteral("LEFT_KEYDOWN"), 1024);
        // Taken before the event loop turns again, so it holds the call alone. The arrival time
        // below starts from the same moment and therefore includes it.
        callUs.push_back(double(clock.nsecsElapsed() - start) / 1e3);
        bench::spinUntil([&] { return arrivedNs != 0; }, kStepTimeoutMs);
        // Nanoseconds to microseconds: a start at 5000000 and an arrival at 5080000 give 80.
        arrivalUs.push_back(double(arrivedNs - start) / 1e3);

        // Without this second reset the stamp of the press would end the reference's wait at once.
        arrivedNs = 0;
        const qint64 refStart = clock.nsecsElapsed();
        reference.sendTextMessage(sample);
        bench::spinUntil([&] { return arrivedNs != 0; }, kStepTimeoutMs);
        referenceArrivalUs.push_back(double(arrivedNs - refStart) / 1e3);
    }

    std::printf("bench_roomsocket: %lld messages (%d rooms x %d rounds) per run, 5 runs each side\n",
                static_cast<long long>(total), kRooms, kRounds);
    // Time per message, ours against the reference's (the inverse of the rates).
    bench::report(QStringLiteral("room socket throughput (one queued delivery each side)"),
                  QStringLiteral("%1 msg/s").arg(median(clientRates), 0, 'f', 0),
                  QStringLiteral("%1 msg/s").arg(median(referenceRates), 0, 'f', 0),
                  median(referenceRates) / median(clientRates), 0,
                  QStringLiteral("(ours: delegate + notification observer)"));
    // A ratio above 1 means the room socket is slower. The result of report() is not used, so
    // these figures do not change the exit code.
    bench::report(QStringLiteral("control press to peer"),
                  QStringLiteral("%1 us").arg(median(arrivalUs), 0, 'f', 1),
                  QStringLiteral("%1 us").arg(median(referenceArrivalUs), 0, 'f', 1),
                  median(arrivalUs) / median(referenceArrivalUs), 0,
                  QStringLiteral("(p95 %1 / %2 us; sendControlMsg call median %3 us)")
                      .arg(percentile(arrivalUs, 0.95), 0, 'f', 1)
                      .arg(percentile(referenceArrivalUs, 0.95), 0, 'f', 1)
                      .arg(median(callUs), 0, 'f', 1));
    // Closed while the delegate, the observer's context and the server still exist, since they are
    // locals that go when main() returns.
    socket->disConnect();
    return 0;
}
