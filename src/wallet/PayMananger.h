#pragma once

#include <QObject>

#include <chrono>

class QTimer;

// Sends the stored in-app purchase receipts to the back-end again until each is confirmed or refused.
// It runs on the main thread from start() to stop() (the application starts it at launch): a check
// every `checkInterval` (one minute), or `retryInterval` (20 seconds) after a pass in which a receipt was
// kept for later or got no answer. A pass sends only the rows of the user signed in at that moment and
// does nothing while nobody is signed in, so receipts wait for their own user; one pass runs at a time and
// a receipt already in flight (the purchase screen's own send) is not sent again. A pass in which every row
// was refused schedules the next check all the same.
class PayMananger final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayMananger)
public:
    static PayMananger *shareInstance();
    explicit PayMananger(std::chrono::milliseconds checkInterval = std::chrono::seconds(60),
                         std::chrono::milliseconds retryInterval = std::chrono::seconds(20),
                         QObject *parent = nullptr);
    ~PayMananger() override;

    // Starts the store observation and the checks (idempotent); the first check runs at once.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // One pass over the stored rows (nothing while a pass runs).
    void checkOrder();
    bool isChecking() const { return m_pending > 0; }
    int passCount() const { return m_passes; }

Q_SIGNALS:
    void passFinished(int sent);

private:
    void scheduleNext(bool retrySoon);

    std::chrono::milliseconds m_checkInterval;
    std::chrono::milliseconds m_retryInterval;
    QTimer *m_timer;
    bool m_running = false;
    int m_pending = 0;
    bool m_retrySoon = false;
    int m_passes = 0;
};
