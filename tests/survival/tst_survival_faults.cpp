// Faults a player meets on the way: the server refusing connections for longer than the room socket's
// reconnect budget.
#include "SurvivalHarness.h"

#include "Alerts.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/LocalizedStrings.h"

using namespace clawplay;

class SurvivalFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_survival.start()); }
    void cleanup()
    {
        m_survival.app.backend().control(QStringLiteral("roomsocket/refuse"), {{"ms", 0}});
        m_survival.app.quit();
    }
    void refusedLongerThanTheBudgetIsToldAndOneTapRecovers();

private:
    SurvivalHarness m_survival;
};

void SurvivalFaultsTest::refusedLongerThanTheBudgetIsToldAndOneTapRecovers()
{
    constexpr int kRetryTimes = 2;
    HomeCtrl *home = m_survival.openLobby(kRetryTimes, 0);
    QVERIFY(home);
    QPointer<RoomDetailCtrl> room = m_survival.openRoom(home, QStringLiteral("1011"));
    QVERIFY(room);
    QTRY_COMPARE_WITH_TIMEOUT(m_survival.connections(), QStringList{QStringLiteral("1011")}, 15000);
    LaunchHarness::closeAlerts();
    BackendProcess &backend = m_survival.app.backend();
    backend.control(QStringLiteral("roomsocket/log"), {{"clear", true}});

    // The network goes: the connection is cut and every new one refused, for longer than the budget.
    backend.control(QStringLiteral("roomsocket/refuse"), {{"ms", 600000}});
    backend.control(QStringLiteral("roomsocket/drop"), {{"userId", m_survival.userId}});
    // The player is told, on an alert whose button reconnects.
    auto reconnectAlert = [] {
        for (AlertController *shown : visibleAlerts()) {
            if (shown->actionTitles() == QStringList{ChatSocketController::ReconnectTitle})
                return shown;
        }
        return static_cast<AlertController *>(nullptr);
    };
    const QString told = localizedString(QStringLiteral("tip")) + QLatin1Char('|') +
                         localizedString(QStringLiteral("networt_fail"));
    QTRY_VERIFY_WITH_TIMEOUT(reconnectAlert(), 20000);
    QVERIFY(visibleAlertTexts().contains(told));
    // Every attempt of the budget was made, and no more.
    QCOMPARE(m_survival.attempts(), kRetryTimes + 1);
    QVERIFY(!ChatSocketController::share()->isReconnectScheduled());
    QVERIFY(room && m_survival.app.top<RoomDetailCtrl>() == room);

    // The network is back; one tap on the alert's button reconnects, into the room the player is in.
    backend.control(QStringLiteral("roomsocket/refuse"), {{"ms", 0}});
    QVERIFY(tapAlertAction(reconnectAlert(), ChatSocketController::ReconnectTitle));
    QTRY_COMPARE_WITH_TIMEOUT(m_survival.connections(), QStringList{QStringLiteral("1011")}, 15000);
    QVERIFY(SurvivalHarness::socketOpen());
    QTRY_VERIFY(!reconnectAlert());
    QVERIFY(room && m_survival.app.top<RoomDetailCtrl>() == room && room->isVisible());
}

CLAWPLAY_LAUNCH_TEST_MAIN(SurvivalFaultsTest)
#include "tst_survival_faults.moc"
