#pragma once

#include "platform/sdk/AppStore.h"
#include "services/TransactionVO.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

namespace clawplay {
class DataServerSqlite;
}

// The one owner of in-app purchase receipts between the App Store and the back-end. It observes the
// store's queue for the whole run of the program (not only while the purchase screen is open), so a
// purchase the store reports after a crash or while no screen waits is still kept and credited:
//   buyer recorded with the order -> payment -> purchased transaction -> its receipt stored in the
//   receipt table under its buyer -> the transaction finished -> the receipt sent to
//   "iap/receipt/verify" -> the row deleted once the back-end confirmed it.
// A transaction is finished only once its receipt is safely stored, or else after the back-end
// confirmed it. Each purchase is sent with its own order id (the payment's application user name) and
// only while the user who bought it is signed in, whoever is signed in when the store hands it back; the
// same receipt is never in flight twice. A receipt is deleted only when the back-end confirmed it or
// refused the receipt itself; one refused for the account or the order it came with, or for a passing
// reason, is kept for a later send.
//
// Main thread only.
class IapReceipts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IapReceipts)
public:
    enum class Outcome {
        Confirmed,     // "OK": credited (now or earlier); the row is gone
        KeepForLater,  // "FAIL" for a passing reason or a mismatch (or the session): kept for a later send
        Refused,       // any other "FAIL": the back-end will never take it; the row is gone
        NetworkFailed, // no answer: kept
        NotSent,       // already in flight, or its user is not the one signed in
    };
    Q_ENUM(Outcome)
    using Done = std::function<void(Outcome outcome, const QJsonObject &reply)>;

    static IapReceipts &instance();
    explicit IapReceipts(clawplay::DataServerSqlite &store, QObject *parent = nullptr);
    ~IapReceipts() override;

    // Starts observing the store's queue (again, when the store was replaced).
    void start();

    // The order id a transaction's receipt is kept and sent under: its payment's application user name,
    // or, for a payment that carried none, a placeholder of its own transaction.
    static QString orderIdOf(const clawplay::StoreTransaction &transaction);
    static QString receiptText(const clawplay::StoreTransaction &transaction);

    // Records the signed-in user as the buyer of `orderId`, before its payment starts; false when it
    // could not be recorded (the purchase is then kept under whoever is signed in when it comes back).
    bool recordBuyer(const QString &orderId);

    // Keeps and finishes the purchased transactions still in the store's queue that this run has not
    // handled yet (left over from an earlier run or bought while nobody was signed in).
    void checkOrderByApple();

    // Sends one stored row to the back-end; `done` (optional) gets the outcome.
    void verify(const clawplay::TransactionVO &row, Done done = {});
    bool isInFlight(const QString &receipt) const { return m_inFlight.contains(receipt); }
    int inFlightCount() const { return static_cast<int>(m_inFlight.size()); }

Q_SIGNALS:
    // The store reported a purchase; its receipt is being kept and verified.
    void purchased(const clawplay::StoreTransaction &transaction);
    void transactionFailed(const clawplay::StoreTransaction &transaction);
    // The back-end's answer for a purchase reported in this run (not for rows of earlier runs).
    void purchaseVerified(const QString &transactionIdentifier, const QString &orderId,
                          IapReceipts::Outcome outcome, const QJsonObject &reply);
    // Every answer (or failure) of a send of `receipt`, whoever sent it.
    void receiptAnswered(const QString &receipt, IapReceipts::Outcome outcome, const QJsonObject &reply);
    // Milestones of a purchase, in order: "buyer-recorded" (before the payment), "receipt-stored" (the
    // transaction not finished yet), "transaction-finished", "verify-sent", "verify-answered" (before
    // the row is deleted). Crash tests stop the program at them.
    void stepReached(const QString &step);

private:
    void handle(const QList<clawplay::StoreTransaction> &transactions);
    void handlePurchased(const clawplay::StoreTransaction &transaction);
    // Keeps the receipt under `userId`; a receipt kept already keeps its user, who is handed back.
    bool storeReceipt(const clawplay::StoreTransaction &transaction, QString &userId);
    Outcome outcomeOf(const QJsonObject &reply) const;

    clawplay::DataServerSqlite &m_store;
    QPointer<clawplay::AppStore> m_observed; // the store observed (tests may replace the store)
    QSet<QString> m_inFlight;                // receipts sent and not answered yet
    QSet<QString> m_reported;                // transactions handled in this run
};
