// The room screen's own cost on top of the live-stream player, against the local back-end, in one run:
//  1. from the room-entry reply to the first camera picture on the room's screen, against the bare
//     player's own open-to-first-picture on the same stream (median of several runs);
//  2. the process's CPU while the room shows its camera stream, against one bare player showing the same
//     stream in a view of the same size (the room also decodes camera 2 behind camera 1).
// Target: the room adds little to the player's first picture; its CPU stays near two players' worth.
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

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

    constexpr int kRuns = 7;
    std::vector<double> room;
    std::vector<double> player;
    for (int run = 0; run < kRuns; ++run) {
        const QJsonObject reply = entryReply(QStringLiteral("1011"));
        if (reply.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
            std::printf("entry check refused\n");
            return 1;
        }
        // What the room-entry check does with the reply, timed from its arrival.
        QElapsedTimer timer;
        timer.start();
        auto *screen = new RoomDetailCtrl;
        screen->setCurRoomDataDicInfo(reply);
        navigation->pushViewController(screen, false);
        QSignalSpy first(screen->player(), &LivePlayer::firstPictureShown);
        if (!first.wait(10000)) {
            std::printf("room: no picture\n");
            return 1;
        }
        room.push_back(timer.nsecsElapsed() / 1e6);
        screen->backAction();
        QTest::qWait(1700); // the players go 1.5 s after leaving

        const QUrl url(reply.value("data")["machineInfo"]["cdnPullAddress"][0].toString());
        LivePlayer bare(url);
        QSignalSpy bareFirst(&bare, &LivePlayer::firstPictureShown);
        timer.start();
        bare.prepareToPlay();
        if (!bareFirst.wait(10000)) {
            std::printf("player: no picture\n");
            return 1;
        }
        player.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("== bench_room_first_picture: entry reply to first camera picture, median of %d ==\n", kRuns);
    std::printf("room screen   %7.1f ms\n", median(room));
    std::printf("bare player   %7.1f ms  (open to first picture)\n", median(player));
    std::printf("room adds     %7.1f ms\n", median(room) - median(player));

    // CPU while the room shows its camera stream, against one bare player drawing the same stream.
    const QJsonObject reply = entryReply(QStringLiteral("1011"));
    auto *screen = new RoomDetailCtrl;
    screen->setCurRoomDataDicInfo(reply);
    navigation->pushViewController(screen, false);
    QTest::qWait(2000);
    const double roomCpu = cpuShareOver(5000);
    screen->backAction();
    QTest::qWait(1700);
    const QUrl url(reply.value("data")["machineInfo"]["cdnPullAddress"][0].toString());
    LivePlayer bare(url);
    bare.view()->setGeometry(RoomDetailCtrl::videoFrame());
    bare.view()->show();
    bare.prepareToPlay();
    QTest::qWait(2000);
    const double playerCpu = cpuShareOver(5000);
    std::printf("== CPU over 5 s (percent of one core) ==\n");
    std::printf("room screen   %6.1f %%  (camera 1 shown, camera 2 decoded behind it)\n", roomCpu);
    std::printf("bare player   %6.1f %%  (one stream in a view of the same size)\n", playerCpu);
    return 0;
}
