// A burst of 1,000 room-group updates from the room socket to the redrawn lobby, against the bare merge
// of the same updates.
//
// Measured: from the first frame the local back-end sends (in this process) to the lobby showing the last
// update, redrawn (the window painted once more after it). The lobby reads and merges the updates on its
// worker thread and redraws its grid once per batch. Reference: the same 1,000 messages parsed and merged
// into the rows in a tight loop on one thread, with no socket and no drawing.
#include "BackendServer.h"
#include "Modules.h"
#include "RoomSocketServer.h"

#include "lobby/HomeCell.h"
#include "lobby/HomeCtrl.h"
#include "lobby/LiveUpdates.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "widgets/ScreenRotationViewController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace clawplay;
using backend::RoomSocketServer;

namespace {

constexpr int kBurst = 1000;
constexpr int kRuns = 5;

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QJsonObject update(int run, int i)
{
    return RoomSocketServer::message(
        QStringLiteral("PARENT_LIST_UPDATE"),
        QJsonObject{
            {QStringLiteral("roomId"), 101 + i % 3},
            {QStringLiteral("roomName"), QStringLiteral("组%1-%2").arg(run).arg(i)},
            {QStringLiteral("pRoomStat"), QJsonObject{{QStringLiteral("status"), 1 + i % 2},
                                                      {QStringLiteral("freeRoomNumber"), i % 4},
                                                      {QStringLiteral("inUsingRoomNumber"), 3 - i % 4},
                                                      {QStringLiteral("myQueuingNumber"), "0"}}}});
}

bool showsName(HomeCtrl *home, const QString &name)
{
    for (HomeCell *cell : home->visibleCells()) {
        if (cell->nameLabel()->text() == name)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    QApplication app(argc, argv);
    Animations::setEnabled(false);

    backend::BackendServer server;
    if (!server.loadSeed(QStringLiteral(CLAWPLAY_BACKEND_SEED_DIR "/test.json")))
        return 1;
    backend::registerModules(server);
    if (!server.start())
        return 1;
    DataUtil::setServerPath(server.apiBase());
    DataUtil::setAvatarPath(server.imageBase());
    DataUtil::setSocketPath(server.socketPath());
    DataUtil::setUserID(QStringLiteral("10001"));
    DataUtil::setUuid(server.createSession(QStringLiteral("10001")));
    DataUtil::setEasemobUserName(QStringLiteral("bench"));

    Window window;
    auto *lobby = new HomeCtrl;
    auto *stack = new ScreenRotationViewController(lobby);
    stack->setNavigationBarHidden(true);
    window.setRootViewController(stack);
    window.makeKeyAndVisible();
    RoomSocketServer *socket = RoomSocketServer::of(server);
    const auto lobbyConnected = [&] {
        for (const QJsonValue &connection : socket->openConnections()) {
            if (connection[QStringLiteral("roomId")].toString() == RoomSocketServer::lobbyRoomId())
                return true;
        }
        return false;
    };
    if (!spinUntil([&] { return lobby->visibleCells().size() == 3 && lobbyConnected(); })) {
        std::fprintf(stderr, "bench_lobby_burst: the lobby did not come up\n");
        return 1;
    }

    std::printf("Lobby burst: %d \"PARENT_LIST_UPDATE\" messages, median of %d runs\n", kBurst, kRuns);
    std::vector<double> lobbyMs;
    std::vector<int> redraws;
    for (int run = 0; run < kRuns; ++run) {
        const int reloadsBefore = lobby->reloadCount();
        const QString last =
            update(run, kBurst - 1)[QStringLiteral("data")][QStringLiteral("roomName")].toString();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kBurst; ++i)
            socket->sendToRoom(RoomSocketServer::lobbyRoomId(), update(run, i));
        if (!spinUntil([&] { return showsName(lobby, last); })) {
            std::fprintf(stderr, "bench_lobby_burst: the last update did not arrive\n");
            return 1;
        }
        window.repaint();
        lobbyMs.push_back(timer.nsecsElapsed() / 1e6);
        redraws.push_back(lobby->reloadCount() - reloadsBefore);
    }

    // Reference: the bare merge of the same messages (parse from text, merge into three rows).
    std::vector<double> bareMs;
    const QStringList keys{QStringLiteral("childNum"),  QStringLiteral("pRoomStat"),
                           QStringLiteral("sRoomStat"), QStringLiteral("pic"),
                           QStringLiteral("roomCost"),  QStringLiteral("roomId"),
                           QStringLiteral("roomName")};
    for (int run = 0; run < kRuns; ++run) {
        QList<QByteArray> frames;
        for (int i = 0; i < kBurst; ++i)
            frames.append(QJsonDocument(update(run, i)).toJson(QJsonDocument::Compact));
        QList<QJsonObject> rows{{{"roomId", 101}}, {{"roomId", 102}}, {{"roomId", 103}}};
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &frame : frames) {
            LiveUpdates::applyTo(rows, LiveUpdates::patchesOf(QJsonDocument::fromJson(frame).object(),
                                                              QStringLiteral("PARENT_LIST_UPDATE"), keys));
        }
        bareMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::sort(redraws.begin(), redraws.end());
    std::printf("  socket -> redrawn lobby: %8.2f ms (%d grid redraws for the burst)\n", median(lobbyMs),
                redraws[redraws.size() / 2]);
    std::printf("  bare merge (reference):  %8.2f ms\n", median(bareMs));
    std::printf("  ratio: %.1f x\n", median(lobbyMs) / std::max(0.001, median(bareMs)));
    return 0;
}
