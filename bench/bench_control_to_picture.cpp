// From a press on the room's control pad to the claw moving in the game camera, against the local back-end
// (a separate process), in one run:
//  1. press -> the back-end's game server takes the control (both sides stamp the same steady clock);
//  2. press -> the first decoded picture on the room's screen in which the claw has moved;
//  reference: the bare WebSocket round trip (ping to pong) to the same back-end, measured in the same run.
// The claw is pressed right and left in turn, 40 times, each press held until the picture shows the move.
#include "GameHarness.h"

#include "BenchReport.h"

#include <QApplication>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace clawplay;

namespace {

constexpr int kPresses = 40;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GameHarness h;
    if (!h.room.start()) {
        std::printf("back-end did not start\n");
        return 1;
    }
    h.room.reset();
    DataUtil::setCurUserVoiceSwitch(QStringLiteral("0"));
    DataUtil::setCurUserBgmSwitch(QStringLiteral("0"));
    if (!QTest::qWaitFor([&] { return h.room.socketOpen(); }, 10000)) {
        std::printf("room socket did not open\n");
        return 1;
    }
    h.config({{"gameTimeout", 600}});
    RoomDetailCtrl *room = h.room.openRoom(1011);
    const bool playing = room &&
                         QTest::qWaitFor([&] { return h.tap(GameHarness::stateButton(room)); }, 10000) &&
                         QTest::qWaitFor(
                             [&] {
                                 return room->gameId().toInteger() > 0 &&
                                        GameHarness::padButton(room, FirstPageView::kRightTag) &&
                                        GameHarness::clawInPicture(GameHarness::gamePicture()) >= 0;
                             },
                             20000);
    if (!playing) {
        std::printf("no game with a picture\n");
        return 1;
    }
    h.room.backend.control(QStringLiteral("game/operations")); // forget what came before

    std::vector<double> pressToPictureMs;
    std::vector<qint64> pressNs;
    int missed = 0;
    for (int i = 0; i < kPresses; ++i) {
        const int tag = i % 2 ? FirstPageView::kLeftTag : FirstPageView::kRightTag;
        QWidget *button = GameHarness::padButton(room, tag);
        VideoSurface *layer = SocketController::share().currentLayer();
        if (!button || !layer)
            return 1;
        const double before = GameHarness::clawInPicture(layer->picture());
        quint64 seen = layer->picturesShown();
        const qint64 start = steadyNs();
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        const bool moved = spinUntil(
            [&] {
                if (layer->picturesShown() == seen)
                    return false;
                seen = layer->picturesShown();
                const double now = GameHarness::clawInPicture(layer->picture());
                return now >= 0 && qAbs(now - before) > 0.008;
            },
            3000);
        const qint64 end = steadyNs();
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        pressNs.push_back(start);
        if (moved)
            pressToPictureMs.push_back(double(end - start) / 1e6);
        else
            ++missed;
        QTest::qWait(120); // the claw stops and the pictures settle
    }

    // The back-end's arrival stamps of the key-downs, in press order.
    std::vector<double> pressToServerMs;
    const QJsonArray operations = h.room.backend.controlValue(QStringLiteral("game/operations")).toArray();
    std::size_t next = 0;
    for (const QJsonValue &entry : operations) {
        const QJsonArray pair = entry.toArray();
        if (!pair.at(0).toString().endsWith(QLatin1String("_KEYDOWN")) || next >= pressNs.size())
            continue;
        pressToServerMs.push_back(double(pair.at(1).toString().toLongLong() - pressNs[next++]) / 1e6);
    }

    // Reference: a bare WebSocket to the same back-end, ping to pong.
    const QJsonObject session = h.room.backend.createSession(QStringLiteral("10002"));
    QWebSocket bare;
    bare.open(QUrl(DataUtil::socketPath() + QStringLiteral("10002/-1/") + session.value("uuid").toString() +
                   QStringLiteral("/")));
    if (!spinUntil([&] { return bare.state() == QAbstractSocket::ConnectedState; }, 5000)) {
        std::printf("bare socket did not open\n");
        return 1;
    }
    std::vector<double> roundTripMs;
    qint64 pongNs = 0;
    QObject::connect(&bare, &QWebSocket::pong, &bare, [&pongNs] { pongNs = steadyNs(); });
    for (int i = 0; i < kPresses; ++i) {
        pongNs = 0;
        const qint64 start = steadyNs();
        bare.ping();
        if (spinUntil([&] { return pongNs != 0; }, 3000))
            roundTripMs.push_back(double(pongNs - start) / 1e6);
        QTest::qWait(20);
    }

    std::printf(
        "== bench_control_to_picture: %d presses (right and left in turn), %d without a moved picture; "
        "game camera 480x640 at 30 fps over the video socket ==\n",
        kPresses, missed);
    const double rtt = median(roundTripMs);
    bench::report(QStringLiteral("pad press -> back-end takes it (median)"),
                  QStringLiteral("%1 ms").arg(median(pressToServerMs), 0, 'f', 2),
                  QStringLiteral("bare round trip %1 ms").arg(rtt, 0, 'f', 2), median(pressToServerMs) / rtt,
                  0);
    bench::report(QStringLiteral("pad press -> claw moved in picture (median)"),
                  QStringLiteral("%1 ms").arg(median(pressToPictureMs), 0, 'f', 1),
                  QStringLiteral("bare round trip %1 ms").arg(rtt, 0, 'f', 2), median(pressToPictureMs) / rtt,
                  0,
                  QStringLiteral("(p90 %1 ms; one frame interval is 33.3 ms)")
                      .arg(percentile(pressToPictureMs, 0.9), 0, 'f', 1));
    return pressToPictureMs.size() * 2 > std::size_t(kPresses) ? 0 : 1;
}
