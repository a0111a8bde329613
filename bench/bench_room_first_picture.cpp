// The room screen's own cost on top of its two live-stream players, against the local back-end, in one run.
// The reference is two bare players opening the room's two camera streams at once, as the room does:
//  1. from the room-entry reply to the first camera picture on the room's screen, against camera 1's first
//     picture of the two bare players; the two alternate which goes first, medians compared. The room's
//     first picture also waits for the back-end, which answers the room's entry requests (users, doll,
//     sockets) on the thread that encodes the cameras: its first video packet comes 2-5 times later than a
//     bare player's (printed beside the result), while the client's own part, packet to picture, is the
//     same. Target: at most 5 times the players', which a room that started its players only after its
//     replies (or blocked the window while they open) would miss.
//  2. the process's CPU while the room shows its cameras, against the two bare players showing the same
//     streams in views of the same size, measured room, players, players, room. The room also draws its
//     page over the video. Target: at most 2.2 times.
#include "platform/media/LivePlayer.h"
#include "platform/media/VideoSurface.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "room/ChatSocketController.h"
#include "room/RoomDetailCtrl.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"

#include "BackendProcess.h"
#include "BenchReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace clawplay;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU share of one core used by this process over `ms` of running the event loop.
double cpuShareOver(int ms)
{
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(ms);
    return (cpuSeconds() - before) / (wall.nsecsElapsed() / 1e9) * 100;
}

QJsonObject entryReply(const QString &roomId)
{
    QJsonObject out;
    bool done = false;
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("room/enter/check"), QStringLiteral("POST"),
        QJsonObject{{"userId", DataUtil::userID()}, {"uuid", DataUtil::uuid()}, {"roomId", roomId}},
        std::nullopt,
        [&](const QJsonValue &reply) {
            out = reply.toObject();
            done = true;
        },
        [&](const HttpError &) { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return {};
    return out;
}

QUrl cameraUrl(const QJsonObject &entryReply, int camera)
{
    return QUrl(entryReply.value("data")["machineInfo"]["cdnPullAddress"][camera].toString());
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("CLAWPLAY_SETTINGS_FILE", home.filePath("defaults.ini").toUtf8());
    qputenv("CLAWPLAY_SECURE_STORE", "file");
    qputenv("CLAWPLAY_SECURE_DIR", home.filePath("secure").toUtf8());
    QApplication app(argc, argv);
    Animations::setEnabled(false);
    BackendProcess backend;
    if (!backend.start()) {
        std::printf("back-end did not start\n");
        return 1;
    }
    const QString uuid =
        backend.createSession(QStringLiteral("10001")).value(QStringLiteral("uuid")).toString();
    const QJsonObject paths =
        QJsonDocument::fromJson(BackendProcess::fetch("POST", backend.gatewayUrl(), "{}").body).object();
    DataUtil::setServerPath(paths.value(QStringLiteral("serverPath")).toString());
    DataUtil::setSocketPath(paths.value(QStringLiteral("websocketPath")).toString());
    DataUtil::setAvatarPath(paths.value(QStringLiteral("imagePath")).toString());
    DataUtil::setUserID(QStringLiteral("10001"));
    DataUtil::setUuid(uuid);
    DataUtil::setIsNeedShowGuidePage(QStringLiteral("0"));
    DataUtil::setIsNeedShowChatGuidePage(QStringLiteral("1"));
    Window window;
    auto *navigation = new NavigationController(new ViewController);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
    ChatSocketController::share()->initSocket();

    constexpr int kRuns = 11;
    std::vector<double> room;
    std::vector<double> built; // the room screen's own build, within `room`
    std::vector<double> player;
    // When camera 1's first video packet came (its player prepared), in the room and in the reference.
    std::vector<double> roomPacket;
    std::vector<double> playersPacket;
    for (int run = 0; run < kRuns; ++run) {
        const QJsonObject reply = entryReply(QStringLiteral("1011"));
        if (reply.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
            std::printf("entry check refused\n");
            return 1;
        }
        // What the room-entry check does with the reply, timed from its arrival.
        auto roomMs = [&]() -> double {
            QElapsedTimer timer;
            timer.start();
            auto *screen = new RoomDetailCtrl;
            screen->setCurRoomDataDicInfo(reply);
            navigation->pushViewController(screen, false);
            built.push_back(timer.nsecsElapsed() / 1e6);
            QObject::connect(screen->player(), &LivePlayer::prepared,
                             [&] { roomPacket.push_back(timer.nsecsElapsed() / 1e6); });
            QSignalSpy first(screen->player(), &LivePlayer::firstPictureShown);
            if (!first.wait(10000))
                return -1;
            const double ms = timer.nsecsElapsed() / 1e6;
            screen->backAction();
            QTest::qWait(1700); // the players go 1.5 s after leaving
            return ms;
        };
        auto playerMs = [&]() -> double {
            LivePlayer camera1(cameraUrl(reply, 0));
            LivePlayer camera2(cameraUrl(reply, 1));
            QSignalSpy first(&camera1, &LivePlayer::firstPictureShown);
            QElapsedTimer timer;
            timer.start();
            QObject::connect(&camera1, &LivePlayer::prepared,
                             [&] { playersPacket.push_back(timer.nsecsElapsed() / 1e6); });
            camera1.prepareToPlay();
            camera2.prepareToPlay();
            if (!first.wait(10000))
                return -1;
            return timer.nsecsElapsed() / 1e6;
        };
        const bool roomFirst = run % 2 == 0;
        const double a = roomFirst ? roomMs() : playerMs();
        const double b = roomFirst ? playerMs() : roomMs();
        const double r = roomFirst ? a : b;
        const double p = roomFirst ? b : a;
        if (r < 0 || p < 0) {
            std::printf("no picture (room %.1f ms, players %.1f ms)\n", r, p);
            return 1;
        }
        room.push_back(r);
        player.push_back(p);
    }
    std::printf("== bench_room_first_picture: entry reply to first camera picture, median of %d ==\n", kRuns);
    std::printf("room screen built in %.1f ms (median)\n", bench::median(built));
    const double roomMedian = bench::median(room);
    const double playerMedian = bench::median(player);
    bool met = bench::report(QStringLiteral("Room entry reply to first camera picture"),
                             QStringLiteral("%1 ms").arg(roomMedian, 0, 'f', 1),
                             QStringLiteral("%1 ms (two bare players)").arg(playerMedian, 0, 'f', 1),
                             roomMedian / playerMedian, 5.0,
                             QStringLiteral("(first video packet: room %1 ms, players %2 ms)")
                                 .arg(bench::median(roomPacket), 0, 'f', 1)
                                 .arg(bench::median(playersPacket), 0, 'f', 1));

    // CPU while the room shows its cameras, against two bare players drawing the same streams.
    const QJsonObject reply = entryReply(QStringLiteral("1011"));
    auto roomCpu = [&] {
        auto *screen = new RoomDetailCtrl;
        screen->setCurRoomDataDicInfo(reply);
        navigation->pushViewController(screen, false);
        QTest::qWait(2000);
        const double share = cpuShareOver(4000);
        screen->backAction();
        QTest::qWait(1700);
        return share;
    };
    auto playersCpu = [&] {
        LivePlayer camera1(cameraUrl(reply, 0));
        LivePlayer camera2(cameraUrl(reply, 1));
        for (LivePlayer *bare : {&camera1, &camera2}) {
            bare->view()->setGeometry(RoomDetailCtrl::videoFrame());
            bare->view()->show();
            bare->prepareToPlay();
        }
        QTest::qWait(2000);
        return cpuShareOver(4000);
    };
    const double room1 = roomCpu();
    const double players1 = playersCpu();
    const double players2 = playersCpu();
    const double room2 = roomCpu();
    const double roomShare = (room1 + room2) / 2;
    const double playersShare = (players1 + players2) / 2;
    met = bench::report(QStringLiteral("Room CPU showing its cameras"),
                        QStringLiteral("%1 %").arg(roomShare, 0, 'f', 1),
                        QStringLiteral("%1 % (two bare players)").arg(playersShare, 0, 'f', 1),
                        roomShare / playersShare, 2.2) &&
          met;
    return met ? 0 : 1;
}
