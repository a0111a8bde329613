/*
 * Reduces Qt's application states to active and background and announces each change twice, first
 * as a signal and then as a posted notification. Platform reports and simulate() both go through
 * moveTo(), which drops repeats, so observers see real transitions only.
 */
#include "platform/core/AppState.h"

#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace clawplay {

// The application object should exist before the first call: the constructor connects to it once
// and does not look for it again.
AppState &AppState::instance()
{
    Q_ASSERT_X(isMainThread(), "AppState::instance", "first use must be on the main thread");
    // Lives for the whole process (never destroyed, so no reference to it can dangle).
    static AppState *state = new AppState;
    return *state;
}

AppState::AppState(QObject *parent) : QObject(parent)
{
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The starting state is taken over without an announcement. Inactive, hidden and suspended
        // all count as background, so a step from one to another is no change.
        m_state = gui->applicationState() == Qt::ApplicationActive ? State::Active : State::Background;
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            moveTo(state == Qt::ApplicationActive ? State::Active : State::Background);
        });
    }
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &AppState::simulateTerminate);
}

void AppState::simulate(State state)
{
    moveTo(state);
}

void AppState::simulateTerminate()
{
    if (m_terminated)
        return;
    // Set before announcing, so a slot that leads back here cannot announce termination a second
    // time.
    m_terminated = true;
    announce(&AppState::willTerminate, WillTerminateNotification);
}

void AppState::moveTo(State state)
{
    if (state == m_state)
        return;
    // The "will" announcements still see the old state, the "did" ones the new state.
    if (state == State::Background) {
        announce(&AppState::willResignActive, WillResignActiveNotification);
        m_state = state;
        announce(&AppState::didEnterBackground, DidEnterBackgroundNotification);
    } else {
        announce(&AppState::willEnterForeground, WillEnterForegroundNotification);
        m_state = state;
        announce(&AppState::didBecomeActive, DidBecomeActiveNotification);
    }
}

void AppState::announce(void (AppState::*signal)(), const QString &notification)
{
    // Directly connected slots finish here, before the notification is even queued.
    emit(this->*signal)();
    NotificationCenter::defaultCenter().post(notification);
}

} // namespace clawplay
