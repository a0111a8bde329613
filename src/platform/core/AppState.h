#pragma once

#include <QObject>
#include <QString>

namespace clawplay {

// The application's state as a phone would report it: active, or in the background. A minimised window,
// or one that lost the focus to another program, counts as background.
//
// Threads: main thread only; every signal is emitted there. Each change is also posted through the
// NotificationCenter under the names below (no object, no user information), for observers that are not
// wired to this object.
class AppState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppState)
public:
    enum class State { Active, Background };
    Q_ENUM(State)

    static inline const QString DidBecomeActiveNotification = QStringLiteral("AppStateDidBecomeActive");
    static inline const QString WillResignActiveNotification = QStringLiteral("AppStateWillResignActive");
    static inline const QString DidEnterBackgroundNotification = QStringLiteral("AppStateDidEnterBackground");
    static inline const QString WillEnterForegroundNotification =
        QStringLiteral("AppStateWillEnterForeground");
    static inline const QString WillTerminateNotification = QStringLiteral("AppStateWillTerminate");

    // Created on first use, on the main thread; follows QGuiApplication's state and aboutToQuit.
    static AppState &instance();

    State state() const { return m_state; }
    bool isActive() const { return m_state == State::Active; }

    // Test hooks: move to `state` as if the platform had reported it; announce termination.
    void simulate(State state);
    void simulateTerminate();

signals:
    // Going to the background: willResignActive, then didEnterBackground.
    // Coming back: willEnterForeground, then didBecomeActive.
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();

private:
    explicit AppState(QObject *parent = nullptr);
    void moveTo(State state);
    void announce(void (AppState::*signal)(), const QString &notification);

    State m_state = State::Active;
    bool m_terminated = false;
};

} // namespace clawplay
