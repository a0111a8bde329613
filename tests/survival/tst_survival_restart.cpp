// The back-end killed and started again, over and over, while a player sits in the lobby or in a room:
// after every restart the client is connected again within its reconnect budget, with never more than one
// room-socket connection at the back-end, and the screen it was on still takes the server's messages.
#include "LobbyCells.h"
#include "SurvivalHarness.h"

#include "lobby/HomeCell.h"
#include "room/FirstPageView.h"

#include <QLabel>

using namespace clawplay;

namespace {

constexpr int kRestarts = 100;
// Attempts after a failure before the client gives up: more than a restart needs (the first attempt may
// meet a back-end still starting; the next comes a second later).
constexpr int kRetryTimes = 5;

} // namespace

class SurvivalRestartTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_survival.start()); }
    void cleanup() { m_survival.app.quit(); }
    void backEndRestartsInTheLobby();
    void backEndRestartsInARoom();

private:
    // Kills and restarts the back-end kRestarts times; after each, the player's one connection is back, in
    // `roomId`, within the budget, and `onScreen` still holds.
    void restartMany(const QString &roomId, const std::function<bool()> &onScreen);

    SurvivalHarness m_survival;
};

void SurvivalRestartTest::restartMany(const QString &roomId, const std::function<bool()> &onScreen)
{
    BackendProcess &backend = m_survival.app.backend();
    QTRY_COMPARE_WITH_TIMEOUT(m_survival.connections(), QStringList{roomId}, 15000);
    const QString seed = m_survival.dir.filePath(QStringLiteral("state.json"));
    QVERIFY(backend.saveState(seed));
    for (int round = 1; round <= kRestarts; ++round) {
        QVERIFY2(backend.restart(seed), qPrintable(QStringLiteral("restart %1").arg(round)));
        QTRY_VERIFY2_WITH_TIMEOUT(SurvivalHarness::socketOpen() && m_survival.connections().size() == 1,
                                  qPrintable(QStringLiteral("not connected again after restart %1: %2")
                                                 .arg(round)
                                                 .arg(m_survival.connections().join(u','))),
                                  15000);
        // Exactly one connection, in the room the player is in, within the budget of attempts.
        QCOMPARE(m_survival.connections(), QStringList{roomId});
        QVERIFY2(
            m_survival.attempts() <= kRetryTimes + 1,
            qPrintable(QStringLiteral("%1 attempts after restart %2").arg(m_survival.attempts()).arg(round)));
        QVERIFY2(onScreen(), qPrintable(QStringLiteral("screen lost after restart %1").arg(round)));
    }
}

void SurvivalRestartTest::backEndRestartsInTheLobby()
{
    HomeCtrl *home = m_survival.openLobby(kRetryTimes, 0);
    QVERIFY(home);
    QPointer<HomeCtrl> guard(home);
    restartMany(QStringLiteral("-1"), [&] { return guard && m_survival.app.top<HomeCtrl>() == guard; });

    // The lobby takes the server's live updates again.
    m_survival.app.backend().control(
        QStringLiteral("roomsocket/send"),
        {{"roomId", "-1"},
         {"op", "PARENT_LIST_UPDATE"},
         {"data", QJsonObject{{"roomId", 103}, {"roomName", QStringLiteral("重启之后")}}}});
    QTRY_VERIFY_WITH_TIMEOUT(lobbyCellNamed(home, QStringLiteral("重启之后")), 10000);
    QVERIFY(LaunchHarness::shownOnWindow(lobbyCellNamed(home, QStringLiteral("重启之后"))));
}

void SurvivalRestartTest::backEndRestartsInARoom()
{
    HomeCtrl *home = m_survival.openLobby(kRetryTimes, 0);
    QVERIFY(home);
    QPointer<RoomDetailCtrl> room = m_survival.openRoom(home, QStringLiteral("1011"));
    QVERIFY(room);
    restartMany(QStringLiteral("1011"),
                [&] { return room && m_survival.app.top<RoomDetailCtrl>() == room && room->isVisible(); });

    // The room takes the server's messages again: a toast sent to the room shows on it.
    LaunchHarness::closeAlerts();
    m_survival.app.backend().control(QStringLiteral("roomsocket/send"),
                                     {{"roomId", "1011"},
                                      {"op", "TOAST"},
                                      {"data", QJsonObject{{"content", QStringLiteral("重启之后")}}}});
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QLabel *label : room->window()->findChildren<QLabel *>()) {
                if (label->text() == QStringLiteral("重启之后") && label->isVisible())
                    return true;
            }
            return false;
        }(),
        10000);
}

CLAWPLAY_LAUNCH_TEST_MAIN(SurvivalRestartTest)
#include "tst_survival_restart.moc"
