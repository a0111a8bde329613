#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace backend {

class BackendServer;

// The operator's warehouse: a doll whose shipping was requested is shipped a while later, with an express
// company and number, and its owner gets a message saying so. The wait and the companies come from the
// seed's "shipping" ({"delaySeconds", "companies": [{"name", "prefix"}], "seed"}); without it nothing ships
// by itself (a test ships through "/__control/dolls/ship"). The express number of a doll is drawn from the
// seed and the doll's id, so a run ships the same way each time.
//
// Test control: "/__control/shipping" {"delayMs"} sets the wait (negative: nothing ships by itself) until
// the next reset. Everything runs on the back-end's main thread.
class ShippingService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShippingService)
public:
    explicit ShippingService(BackendServer &server);
    ~ShippingService() override;

    static ShippingService *of(BackendServer &server);

    // The wait from a request to its shipping, in milliseconds; nullopt: nothing ships by itself. A wait
    // given here holds over the seed's until the program ends (the command line's choice).
    std::optional<qint64> delayMs() const { return m_delayMs; }
    void setDelayMs(std::optional<qint64> delayMs, bool overSeed = false);

private:
    void reset();
    // Ships every doll whose wait is over, then waits for the next one.
    void shipDue();
    void ship(const QJsonObject &doll);

    BackendServer &m_server;
    QTimer m_timer;
    std::optional<qint64> m_delayMs;
    std::optional<std::optional<qint64>> m_override; // the command line's wait, kept over resets
};

void registerShippingService(BackendServer &server);

} // namespace backend
