// The lobby's cost of one live group update on the main thread, with 3, 60 and 200 groups on the grid.
//
// Measured: main-thread CPU time from a "PARENT_LIST_UPDATE" handed to the lobby as the room socket hands
// it (read and merged on the lobby's worker thread) to the window painted with the update shown: the
// hand-over to the main thread, the merge into the rows, the cards laid out again and the paint. One
// update changes one group's figures, as the back-end sends them when a machine changes. Target: at most
// 2 ms per update with 200 groups (and with fewer), so that a lobby receiving an update every 50 ms keeps
// the window free more than 95 % of the time. The bare merge of the same message on one thread (parse
// and merge into the rows, nothing drawn) is given for context.
#include "BackendServer.h"
#include "BenchReport.h"
#include "Modules.h"
#include "RoomSocketServer.h"

#include "lobby/AspectImageView.h"
#include "lobby/HomeCell.h"
#include "lobby/HomeCtrl.h"
#include "lobby/LiveUpdates.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "widgets/ScreenRotationViewController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace clawplay;
using backend::RoomSocketServer;

namespace {

constexpr int kUpdates = 120;
constexpr double kBudgetMs = 2.0;
const QList<int> kGroupCounts{3, 60, 200};

// How long a step may take before the benchmark gives up.
constexpr int kStepTimeoutMs = 60000;

// `count` groups made from the seed's groups (their machines, pictures and prices), each with an id and a
// name of its own.
QJsonArray groupsOf(const QJsonArray &seed, int count)
{
    QJsonArray groups;
    for (int i = 0; i < count; ++i) {
        QJsonObject group = seed.at(i % seed.size()).toObject();
        if (i >= seed.size()) {
            group.insert(QStringLiteral("roomId"), 5000 + i);
            group.insert(QStringLiteral("roomName"), QStringLiteral("组%1").arg(i));
        }
        groups.append(group);
    }
    return groups;
}

// Update `i`: new figures for one group, in turn over all of them.
QJsonObject update(const QJsonArray &groups, int i)
{
    const QJsonObject group = groups.at(i % groups.size()).toObject();
    return RoomSocketServer::message(
        QStringLiteral("PARENT_LIST_UPDATE"),
        QJsonObject{{QStringLiteral("roomId"), group.value(QStringLiteral("roomId"))},
                    {QStringLiteral("pRoomStat"), QJsonObject{{QStringLiteral("status"), 1 + i % 2},
                                                              {QStringLiteral("freeRoomNumber"), 1 + i % 3},
                                                              {QStringLiteral("inUsingRoomNumber"), i % 4},
                                                              {QStringLiteral("myQueuingNumber"), "0"}}}});
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    bench::useHome(home.path());
    QApplication app(argc, argv);
    Animations::setEnabled(false);

    backend::BackendServer server;
    if (!server.loadSeed(QStringLiteral(CLAWPLAY_BACKEND_SEED_DIR "/test.json")))
        return 1;
    backend::registerModules(server);
    if (!server.start())
        return 1;
    const QJsonArray seedGroups = server.state().value(QStringLiteral("roomGroups")).toArray();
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
    if (!bench::spinUntil([&] { return lobby->visibleCells().size() == seedGroups.size(); },
                          kStepTimeoutMs)) {
        std::fprintf(stderr, "bench_lobby_burst: the lobby did not come up\n");
        return 1;
    }

    std::printf("Lobby live updates: main-thread CPU time of one \"PARENT_LIST_UPDATE\", median of %d\n",
                kUpdates);
    const QStringList keys{QStringLiteral("childNum"),  QStringLiteral("pRoomStat"),
                           QStringLiteral("sRoomStat"), QStringLiteral("pic"),
                           QStringLiteral("roomCost"),  QStringLiteral("roomId"),
                           QStringLiteral("roomName")};
    bool met = true;
    for (int count : kGroupCounts) {
        const QJsonArray groups = groupsOf(seedGroups, count);
        server.state().insert(QStringLiteral("roomGroups"), groups);
        lobby->getParendRoomListReq(false);
        const bool shown = bench::spinUntil(
            [&] {
                const QList<HomeCell *> cells = lobby->visibleCells();
                return cells.size() == count && std::all_of(cells.cbegin(), cells.cend(), [](HomeCell *cell) {
                           return cell->model() != nullptr;
                       });
            },
            kStepTimeoutMs);
        if (!shown) {
            std::fprintf(stderr, "bench_lobby_burst: the lobby did not show %d groups\n", count);
            return 1;
        }
        // The pictures are in before the clock runs (a player's grid has its pictures).
        bench::spinUntil(
            [&] {
                const QList<HomeCell *> cells = lobby->visibleCells();
                return std::all_of(cells.cbegin(), cells.cend(), [](HomeCell *cell) {
                    return cell->pictureView()->imageUrl().isEmpty() ||
                           cell->pictureView()->hasLoadedPicture();
                });
            },
            10000);
        window.repaint();

        std::vector<double> ours;
        QSignalSpy refreshed(lobby, &HomeCtrl::gridReloaded);
        for (int i = 0; i < kUpdates; ++i) {
            const QJsonObject message = update(groups, i);
            const int before = int(refreshed.size());
            const double start = bench::threadCpuMs();
            lobby->receiveSocketMessage(message);
            // Waits in the event loop (no CPU time) for the merged update to reach the grid.
            while (refreshed.size() == before) {
                if (!refreshed.wait(10000)) {
                    std::fprintf(stderr, "bench_lobby_burst: update %d did not arrive\n", i);
                    return 1;
                }
            }
            window.repaint();
            ours.push_back(bench::threadCpuMs() - start);
        }

        // Context: the bare merge of the same messages into plain rows, parsed from text.
        std::vector<double> bare;
        QList<QJsonObject> rows;
        for (const QJsonValue &group : groups)
            rows.append(
                QJsonObject{{QStringLiteral("roomId"), group.toObject().value(QStringLiteral("roomId"))}});
        for (int i = 0; i < kUpdates; ++i) {
            const QByteArray frame = QJsonDocument(update(groups, i)).toJson(QJsonDocument::Compact);
            const double start = bench::threadCpuMs();
            LiveUpdates::applyTo(rows, LiveUpdates::patchesOf(QJsonDocument::fromJson(frame).object(),
                                                              QStringLiteral("PARENT_LIST_UPDATE"), keys));
            bare.push_back(bench::threadCpuMs() - start);
        }

        const double median = bench::median(ours);
        met = bench::report(QStringLiteral("lobby live update, %1 groups (main-thread CPU)").arg(count),
                            QStringLiteral("%1 ms").arg(median, 0, 'f', 3),
                            QStringLiteral("budget %1 ms").arg(kBudgetMs, 0, 'f', 1), median / kBudgetMs, 1.0,
                            QStringLiteral("(p90 %1 ms; window busy %2 % at one update per 50 ms; bare merge "
                                           "%3 ms)")
                                .arg(bench::percentile(ours, 0.9), 0, 'f', 3)
                                .arg(100 * median / 50, 0, 'f', 1)
                                .arg(bench::median(bare), 0, 'f', 3)) &&
              met;
    }
    return met ? 0 : 1;
}
