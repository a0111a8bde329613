// The longest main-thread freeze while a doll list takes a reply of 5,000 rows, against the 100 ms a freeze
// may last.
//
// Measured: a 1 ms heartbeat timer on the main thread, from the moment the screen has asked for its list
// until the reply has been applied and drawn; the longest gap between two beats is the freeze the player
// feels (reading the reply, building the models and the rows, drawing them). The target is on the main
// thread's own CPU time in that gap, which other work on the machine does not stretch; the time on the
// clock is shown beside it. The reply comes from the real
// back-end, told to answer with all 5,000 rows at once, as a server that ignores the page size would: the
// won-dolls grid and the game records ask for pages of 20, the shipping request for every stored doll.
// Reference: the budget of 100 ms; the note gives the bare parse of the same reply's text for scale.
#include "BenchReport.h"
#include "DollsHarness.h"

#include "dolls/GameRecordCtrl.h"
#include "dolls/MyDollCtrl.h"
#include "dolls/ReqSendCtrl.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "widgets/ScreenRotationViewController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <type_traits>

using namespace clawplay;

namespace {

constexpr int kRows = 5000;
constexpr int kRuns = 5;
constexpr double kBudgetMs = 100;
const QString kPlayer = QStringLiteral("10001");

// How long a step may take before the benchmark gives up.
constexpr int kStepTimeoutMs = 30000;

// The main thread's CPU time, in nanoseconds.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Freeze
{
    double cpuMs = -1; // the main thread's own work between the two beats furthest apart in work
    double wallMs =
        -1; // the longest gap between two beats on the clock (other load on the machine adds to it)
};

// The longest freeze between two beats of a 1 ms main-thread timer until `done` holds and the screen has
// been drawn.
Freeze longestFreeze(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastWall = clock.nsecsElapsed();
    qint64 lastCpu = threadCpuNs();
    qint64 longestWall = 0;
    qint64 longestCpu = 0;
    const auto beatNow = [&] {
        const qint64 wall = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        longestWall = std::max(longestWall, wall - lastWall);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastWall = wall;
        lastCpu = cpu;
    };
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, beatNow);
    beat.start();
    const bool finished = bench::spinUntil(done, kStepTimeoutMs);
    // The rows drawn: a few more beats after the reply was applied.
    QElapsedTimer after;
    after.start();
    bench::spinUntil([&] { return after.elapsed() >= 100; }, kStepTimeoutMs);
    beat.stop();
    beatNow();
    if (!finished)
        return {};
    return {double(longestCpu) / 1e6, double(longestWall) / 1e6};
}

// Pushes a new `Screen`; returns a test of whether it has emitted `replied` (and, when given, has `ready`).
template <typename Screen, typename Ready = std::nullptr_t>
std::function<bool()> push(ScreenRotationViewController *stack, void (Screen::*replied)(),
                           Ready ready = nullptr)
{
    auto *screen = new Screen;
    auto done = std::make_shared<bool>(false);
    QObject::connect(screen, replied, [done] { *done = true; });
    stack->pushViewController(screen, false);
    return [screen = QPointer<Screen>(screen), done, ready] {
        if constexpr (std::is_same_v<Ready, std::nullptr_t>)
            return *done;
        else
            return *done && screen && (screen->*ready)();
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    bench::useHome(home.path());
    QApplication app(argc, argv);
    Animations::setEnabled(false);

    BackendProcess backend;
    if (!backend.start()) {
        std::fprintf(stderr, "bench_dolls_lists: the back-end did not start\n");
        return 1;
    }
    backend.setState(
        {{QStringLiteral("addresses"),
          QJsonObject{{kPlayer,
                       QJsonObject{{QStringLiteral("realName"), QStringLiteral("张三")},
                                   {QStringLiteral("phoneNumber"), QStringLiteral("13800000001")},
                                   {QStringLiteral("province"), QStringLiteral("广东省")},
                                   {QStringLiteral("city"), QStringLiteral("深圳市")},
                                   {QStringLiteral("county"), QStringLiteral("南山区")},
                                   {QStringLiteral("detailedAddress"), QStringLiteral("科技园一路8号")}}}}}});
    DataUtil::setServerPath(backend.apiBase());
    DataUtil::setAvatarPath(backend.httpBase() + QStringLiteral("/images/"));
    DataUtil::setUserID(kPlayer);
    DataUtil::setUuid(backend.createSession(kPlayer).value(QStringLiteral("uuid")).toString());

    Window window;
    auto *stack = new ScreenRotationViewController(new ViewController);
    stack->setNavigationBarHidden(true);
    window.setRootViewController(stack);
    window.makeKeyAndVisible();

    struct Case
    {
        QString name;
        QString path;
        bool records;
        // Pushes the screen; returns a test of whether its list has taken the reply.
        std::function<std::function<bool()>()> open;
    };
    const QList<Case> cases{
        {QStringLiteral("won-dolls grid"), QStringLiteral("/api/doll/list/mine"), false,
         [stack] { return push(stack, &MyDollCtrl::listReplied); }},
        {QStringLiteral("game records"), QStringLiteral("/api/record/game/list"), true,
         [stack] { return push(stack, &GameRecordCtrl::listReplied); }},
        // The list and the address (which builds the table) have both arrived.
        {QStringLiteral("shipping request"), QStringLiteral("/api/doll/list/mine"), false,
         [stack] { return push(stack, &ReqSendCtrl::listReplied, &ReqSendCtrl::tabView); }},
    };

    bool met = true;
    std::printf("Doll lists: the longest main-thread freeze while one reply of %d rows is taken, worst of %d"
                " runs after one to warm up\n",
                kRows, kRuns);
    for (const Case &scenario : cases) {
        const QByteArray body = DollsHarness::oversizedListReply(kRows, scenario.records);
        std::vector<double> cpu;
        std::vector<double> wall;
        for (int run = 0; run <= kRuns; ++run) {
            backend.setFault(scenario.path, {{QStringLiteral("body"), QString::fromUtf8(body)}}, 1);
            // The screen is pushed (and builds itself) before the watch starts: measured is the reply.
            const std::function<bool()> done = scenario.open();
            const Freeze freeze = longestFreeze(done);
            stack->popToRootViewControllerAnimated(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (freeze.cpuMs < 0) {
                std::fprintf(stderr, "bench_dolls_lists: %s never took its reply\n",
                             qPrintable(scenario.name));
                return 1;
            }
            if (run == 0)
                continue; // the first pictures and fonts of the screen are loaded once per program
            cpu.push_back(freeze.cpuMs);
            wall.push_back(freeze.wallMs);
        }
        std::vector<double> parses;
        for (int run = 0; run < kRuns; ++run) {
            const bench::Stopwatch watch;
            const QJsonDocument parsed = QJsonDocument::fromJson(body);
            const double ms = watch.elapsed().cpu;
            if (parsed.isNull())
                return 1;
            parses.push_back(ms);
        }
        const double worst = *std::max_element(cpu.begin(), cpu.end());
        met = bench::report(
                  QStringLiteral("%1: longest main-thread freeze (CPU) taking %2 rows")
                      .arg(scenario.name)
                      .arg(kRows),
                  QStringLiteral("%1 ms").arg(worst, 0, 'f', 1),
                  QStringLiteral("%1 ms budget").arg(kBudgetMs, 0, 'f', 0), worst / kBudgetMs, 1.0,
                  QStringLiteral("(median %1 ms; on the clock median %2 ms, worst %3 ms; the bare parse "
                                 "of the reply %4 ms)")
                      .arg(bench::median(cpu), 0, 'f', 1)
                      .arg(bench::median(wall), 0, 'f', 1)
                      .arg(*std::max_element(wall.begin(), wall.end()), 0, 'f', 1)
                      .arg(bench::median(parses), 0, 'f', 1)) &&
              met;
    }
    return met ? 0 : 1;
}
