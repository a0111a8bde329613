#include "platform/core/Reachability.h"

#include "platform/core/Dispatch.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace clawplay {

Reachability &Reachability::instance()
{
    // Lives for the whole process (never destroyed, so no reference to it can dangle). It is created on
    // the main thread, where it lives and reports; later uses may come from any thread.
    static Reachability *reachability = [] {
        Q_ASSERT_X(isMainThread(), "Reachability::instance", "first use must be on the main thread");
        return new Reachability;
    }();
    return *reachability;
}

Reachability::Reachability(QObject *parent) : QObject(parent) {}

int Reachability::start()
{
    if (m_started || m_simulated)
        return m_status;
    m_started = true;
    if (!QNetworkInformation::loadDefaultBackend())
        return m_status;
    m_backend = QNetworkInformation::instance();
    if (!m_backend)
        return m_status;
    // Both changes can alter the status: reachability (online/offline) and medium (Wi-Fi/cellular).
    connect(m_backend, &QNetworkInformation::reachabilityChanged, this, [this] {
        if (!m_simulated)
            report(fromBackend());
    });
    connect(m_backend, &QNetworkInformation::transportMediumChanged, this, [this] {
        const int status = fromBackend();
        if (!m_simulated && status != m_status)
            report(status);
    });
    // As on a phone, the first report comes after start() has returned, even when the backend already
    // knows the answer; start() itself returns "not yet determined".
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int status = fromBackend();
            if (!m_simulated && status != NotDetermined && status != m_status)
                report(status);
        },
        Qt::QueuedConnection);
    return m_status;
}

void Reachability::simulate(int status)
{
    runOnMain(this, [this, status] {
        m_simulated = true;
        report(status);
    });
}

void Reachability::report(int status)
{
    m_status = status;
    emit statusChanged(status);
}

int Reachability::fromBackend() const
{
    if (!m_backend)
        return NotDetermined;
    switch (m_backend->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return NotDetermined;
    case QNetworkInformation::Reachability::Disconnected:
        return NotReachable;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        // A network is up (maybe without the internet): reachable, as a phone would say, by its medium.
        return m_backend->transportMedium() == QNetworkInformation::TransportMedium::Cellular
                   ? ReachableViaMobile
                   : ReachableViaWiFi;
    }
    return NotDetermined;
}

} // namespace clawplay
