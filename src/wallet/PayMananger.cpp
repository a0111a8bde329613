/*
 * Drives the resending of stored receipts with one single-shot timer: its timeout runs a pass, and
 * the end of the pass arms it again. A pass filters the stored rows, hands each to IapReceipts and
 * counts the answers down in m_pending, which also keeps a second pass from starting meanwhile.
 */
#include "wallet/PayMananger.h"

#include "services/DataServerSqlite.h"
#include "services/DataUtil.h"
#include "wallet/IapReceipts.h"

#include <QPointer>
#include <QTimer>

using namespace clawplay;

PayMananger *PayMananger::shareInstance()
{
    // A QPointer turns null if the instance is deleted, so the next call creates a fresh one.
    static QPointer<PayMananger> manager;
    if (!manager)
        manager = new PayMananger;
    return manager;
}

PayMananger::PayMananger(std::chrono::milliseconds checkInterval, std::chrono::milliseconds retryInterval,
                         QObject *parent)
    : QObject(parent), m_checkInterval(checkInterval), m_retryInterval(retryInterval),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PayMananger::checkOrder);
}

PayMananger::~PayMananger() = default;

void PayMananger::start()
{
    IapReceipts::instance().start();
    if (m_running)
        return;
    m_running = true;
    m_timer->start(0);
}

// Answers still under way keep counting m_pending down after this; scheduleNext() then leaves the
// timer off.
void PayMananger::stop()
{
    m_running = false;
    m_timer->stop();
}

void PayMananger::scheduleNext(bool retrySoon)
{
    if (m_running)
        m_timer->start(retrySoon ? m_retryInterval : m_checkInterval);
}

void PayMananger::checkOrder()
{
    if (!m_running || m_pending > 0)
        return;
    ++m_passes;
    const QString userId = DataUtil::userID();
    if (userId.isEmpty() || DataUtil::uuid().isEmpty()) {
        scheduleNext(false);
        Q_EMIT passFinished(0);
        return;
    }
    IapReceipts &receipts = IapReceipts::instance();
    receipts.checkOrderByApple();
    QList<TransactionVO> mine;
    for (const TransactionVO &row : DataServerSqlite::instance().selectList(true).receipts) {
        if (row.userId() == userId && !receipts.isInFlight(row.receipt()))
            mine.append(row);
    }
    if (mine.isEmpty()) {
        scheduleNext(false);
        Q_EMIT passFinished(0);
        return;
    }
    // Set to the full count before the first verify(), so an answer delivered inside that call
    // cannot end the pass early. With three rows, one of them NetworkFailed, the third answer arms
    // the timer with m_retryInterval.
    m_pending = static_cast<int>(mine.size());
    m_retrySoon = false;
    const int sent = m_pending;
    QPointer<PayMananger> guard(this);
    for (const TransactionVO &row : std::as_const(mine)) {
        receipts.verify(row, [guard, sent](IapReceipts::Outcome outcome, const QJsonObject &) {
            if (!guard)
                return;
            if (outcome == IapReceipts::Outcome::KeepForLater ||
                outcome == IapReceipts::Outcome::NetworkFailed)
                guard->m_retrySoon = true;
            if (--guard->m_pending == 0) {
                guard->scheduleNext(guard->m_retrySoon);
                Q_EMIT guard->passFinished(sent);
            }
        });
    }
}
