/*
 * Moves the shared AppState between active and background by simulation and checks what it
 * announces, both as Qt signals and as notes in the NotificationCenter. Each test first brings the
 * state to a known start and only then listens, because the object and its last state are shared
 * by all of them. The signals have to arrive during the simulate() call, while the notes are given
 * time. Leaving the program is checked on its own: it may be announced only once, whichever path
 * reports it.
 */
#include "platform/core/AppState.h"
#include "platform/core/NotificationCenter.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace clawplay;

class TestAppState final : public QObject
{
    Q_OBJECT
private slots:
    void transitionsAnnounceInOrder_data();
    void transitionsAnnounceInOrder();
    void willAnnouncementsSeeTheOldState();
    void terminateIsAnnouncedOnce();
};

// Expected names are in order of arrival: the "will" signal comes before the "did" signal of the
// same change. Going to the state already held must announce nothing.
void TestAppState::transitionsAnnounceInOrder_data()
{
    QTest::addColumn<AppState::State>("from");
    QTest::addColumn<AppState::State>("to");
    QTest::addColumn<QStringList>("expected");
    const QStringList toBackground{QStringLiteral("willResignActive"), QStringLiteral("didEnterBackground")};
    const QStringList toActive{QStringLiteral("willEnterForeground"), QStringLiteral("didBecomeActive")};
    QTest::newRow("active -> background")
        << AppState::State::Active << AppState::State::Background << toBackground;
    QTest::newRow("background -> active")
        << AppState::State::Background << AppState::State::Active << toActive;
    QTest::newRow("active again: silent")
        << AppState::State::Active << AppState::State::Active << QStringList();
    QTest::newRow("background again: silent")
        << AppState::State::Background << AppState::State::Background << QStringList();
}

void TestAppState::transitionsAnnounceInOrder()
{
    QFETCH(AppState::State, from);
    QFETCH(AppState::State, to);
    QFETCH(QStringList, expected);
    AppState &state = AppState::instance();
    // Done before connecting, so that reaching the start state is not recorded as part of the
    // change under test.
    state.simulate(from);

    QStringList signalsSeen;
    // The context of the connections: when it goes at the end of the test, they go too, and the
    // long-lived AppState no longer calls lambdas that refer to this function's locals.
    QObject guard;
    connect(&state, &AppState::willResignActive, &guard, [&] { signalsSeen << "willResignActive"; });
    connect(&state, &AppState::didEnterBackground, &guard, [&] { signalsSeen << "didEnterBackground"; });
    connect(&state, &AppState::willEnterForeground, &guard, [&] { signalsSeen << "willEnterForeground"; });
    connect(&state, &AppState::didBecomeActive, &guard, [&] { signalsSeen << "didBecomeActive"; });
    QStringList notes;
    // The empty name subscribes to notifications of all names, so an unexpected one would show up
    // in the list.
    NotificationCenter::defaultCenter().addObserver(QString(), &guard,
                                                    [&](const Notification &n) { notes << n.name(); });

    state.simulate(to);
    // Compared without waiting, which requires simulate() to emit its signals before it returns.
    QCOMPARE(signalsSeen, expected);
    QCOMPARE(state.isActive(), to == AppState::State::Active);
    QStringList expectedNotes;
    // The note's name comes from the signal's: "willResignActive" becomes
    // "AppStateWillResignActive".
    for (const QString &name : expected)
        expectedNotes << QStringLiteral("AppState") + name.left(1).toUpper() + name.mid(1);
    // This comparison retries while the event loop runs, so notes delivered after simulate()
    // returned are still counted.
    QTRY_COMPARE(notes, expectedNotes);
}

void TestAppState::willAnnouncementsSeeTheOldState()
{
    AppState &state = AppState::instance();
    // The start has to be active, or the first step below would be no change and announce nothing.
    state.simulate(AppState::State::Active);
    QObject guard;
    QList<bool> activeWhen;
    connect(&state, &AppState::willResignActive, &guard, [&] { activeWhen << state.isActive(); });
    connect(&state, &AppState::didEnterBackground, &guard, [&] { activeWhen << state.isActive(); });
    connect(&state, &AppState::willEnterForeground, &guard, [&] { activeWhen << state.isActive(); });
    connect(&state, &AppState::didBecomeActive, &guard, [&] { activeWhen << state.isActive(); });
    state.simulate(AppState::State::Background);
    state.simulate(AppState::State::Active);
    // Going to background, "will" still sees active (true) and "did" no longer does (false);
    // coming back gives false, then true. The state must therefore flip between the two signals of
    // a change.
    QCOMPARE(activeWhen, (QList<bool>{true, false, false, true}));
}

void TestAppState::terminateIsAnnouncedOnce()
{
    AppState &state = AppState::instance();
    QSignalSpy spy(&state, &AppState::willTerminate);
    state.simulateTerminate();
    // The platform's own quit path announces nothing more.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    // The application's aboutToQuit signal is private to Qt, so it is invoked by name, and
    // directly, so that its receivers have run by now. The simulated end already announced itself,
    // so the count stays at 1.
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestAppState)
#include "tst_core_appstate.moc"
