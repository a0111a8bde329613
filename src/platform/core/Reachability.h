#pragma once

#include <QObject>

class QNetworkInformation;

namespace clawplay {

// Network reachability as the program's callers count it:
// -1 not yet determined, 0 not reachable, 1 reachable over mobile data, 2 reachable over Wi-Fi (or wire).
// Over QNetworkInformation's default backend when one loads; without one the status stays -1.
//
// Threads: created by a first use on the main thread, and lives there; statusChanged is emitted there,
// once per report. Its methods are for the main thread (tests may report from any thread).
class Reachability final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Reachability)
public:
    static constexpr int NotDetermined = -1;
    static constexpr int NotReachable = 0;
    static constexpr int ReachableViaMobile = 1;
    static constexpr int ReachableViaWiFi = 2;

    static Reachability &instance();

    // Loads the platform backend and follows it; the status reported right after is returned (normally
    // -1 until the backend has answered). Repeated calls only return the current status.
    int start();
    int status() const { return m_status; }
    bool isReachable() const { return m_status == ReachableViaMobile || m_status == ReachableViaWiFi; }

signals:
    // Every report, also a repeated one (a second "not reachable" is a report of its own).
    void statusChanged(int status);

private:
    // Tests report statuses of their own (ReachabilityTestAccess, in the tests): from the first one on the
    // platform backend is ignored, so that the test controls every report. No product code can.
    friend class ReachabilityTestAccess;
    void simulate(int status);

    explicit Reachability(QObject *parent = nullptr);
    void report(int status);
    int fromBackend() const;

    int m_status = NotDetermined;
    bool m_started = false;
    bool m_simulated = false;
    QNetworkInformation *m_backend = nullptr; // owned by Qt; lives on the main thread
};

} // namespace clawplay
