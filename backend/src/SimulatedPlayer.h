#pragma once

#include <QJsonObject>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QWebSocket;

namespace backend {

class BackendServer;

// A second player for the demo, so that one person at `make run` sees a machine taken and freed, a queue,
// a booking offer and the lobby's live updates. It plays one machine as a client would: it stays in that
// machine's room over the room socket, asks for a game ("room/intend/play"), steers the claw with a few
// presses, drops it, mostly declines another game and rests before asking again. When the machine is busy
// it books it and takes the turn it is offered. It pays like everybody and tops its coins up when short.
//
// The seed's "simulatedPlayer" says who and where: {"userId", "roomId", "seed", and optional timings as
// [min, max] milliseconds: "restMs" between games, "thinkMs" before answering, "holdMs" a press, "pauseMs"
// between presses; "presses" [min, max] per game; "againChance" 0..1 of taking another game}. Its choices
// come from a generator seeded with "seed", so a run presses the same keys each time.
//
// Off unless the program is started with --simulate or a test turns it on through "/__control/simulation"
// ({"enabled": true, and any of the settings above over the seed's}); a reset stops it.
// Everything runs on the back-end's main thread.
class SimulatedPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimulatedPlayer)
public:
    explicit SimulatedPlayer(BackendServer &server);
    ~SimulatedPlayer() override;

    static SimulatedPlayer *of(BackendServer &server);

    // Starts playing with the seed's settings and `overrides` over them; false when the seed names no
    // known player or machine.
    bool start(const QJsonObject &overrides = {});
    void stop();
    bool isRunning() const { return m_running; }

private:
    struct Range
    {
        int low = 0;
        int high = 0;
    };
    struct Config
    {
        QString userId;
        QString roomId;
        quint32 seed = 1;
        Range restMs{4000, 12000};
        Range thinkMs{800, 2500};
        Range holdMs{250, 900};
        Range pauseMs{150, 500};
        Range presses{2, 6};
        double againChance = 0.3;
    };

    void connectSocket();
    void watch();
    void onMessage(const QString &text);
    void rest();
    void askForGame();
    void play(const QJsonObject &data);
    void pressNext(int left);
    void answerResult();
    void takeOffer();
    void sendControl(const QString &code);
    void post(const QString &path, QJsonObject body, std::function<void(const QJsonObject &)> done);
    // Runs `action` after `ms` unless the player stopped (or started again) meanwhile.
    void after(int ms, std::function<void()> action);
    int pick(const Range &range);

    BackendServer &m_server;
    Config m_config;
    QRandomGenerator m_random;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer m_rest; // the wait before asking for the next game
    QString m_uuid;
    QString m_gameId; // the game being played, empty when none
    bool m_queued = false;
    int m_requests = 0; // requests whose answers have not come yet
    bool m_running = false;
    int m_generation = 0; // bumped by start() and stop(): callbacks of an earlier run do nothing
};

void registerSimulatedPlayer(BackendServer &server);

} // namespace backend
