#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace clawplay {

// One product the store sells.
struct StoreProduct
{
    QString productIdentifier;
};

// One payment transaction of the store's queue.
struct StoreTransaction
{
    enum class State { Purchasing, Purchased, Failed, Restored, Deferred };
    // The store's error codes of a failed transaction: 0 unknown, 1 client invalid, 2 payment
    // cancelled, 3 payment invalid, 4 payment not allowed, 5 product not available.
    QString transactionIdentifier;
    QString productIdentifier;
    QString applicationUsername; // what the application attached to the payment (its order id)
    State state = State::Purchasing;
    int errorCode = 0;
    QByteArray receipt; // the purchase receipt (Purchased only)
};

// What the program asks of the platform's in-app purchase: whether payments may be made, the products,
// a payment queue whose transactions stay until the application finishes them, and the transaction
// updates. As on a phone, a transaction the application has not finished is handed again to every
// observer that is added later, also after the program restarts. On this desktop there is no store: the
// default form (AppStoreDesktop) allows no payments; the controllable stand-in (AppStoreFake) keeps its
// queue in a file and charges through the pay sandbox.
//
// Threads: main thread only; updates are delivered there, never inside the call that caused them.
class AppStore : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStore)
public:
    using Observer = std::function<void(const QList<StoreTransaction> &transactions)>;
    // Products found, and whether the request failed outright (no answer at all).
    using ProductsDone = std::function<void(const QList<StoreProduct> &products, bool failed)>;

    static AppStore &instance();
    // Replaces the store (tests, the demo). Null restores the desktop form.
    static void setInstance(std::unique_ptr<AppStore> store);

    ~AppStore() override;

    virtual bool canMakePayments() const = 0;
    virtual void requestProducts(const QStringList &identifiers, const QObject *context,
                                 ProductsDone done) = 0;
    virtual void addPayment(const QString &productIdentifier, const QString &applicationUsername) = 0;
    virtual QList<StoreTransaction> transactions() const = 0;
    virtual void finishTransaction(const QString &transactionIdentifier) = 0;

    // Updates go to `observer` while `context` lives, until removeTransactionObserver(context). A new
    // observer is handed the unfinished transactions at once (queued).
    void addTransactionObserver(QObject *context, Observer observer);
    void removeTransactionObserver(const QObject *context);
    int observerCount() const;

protected:
    explicit AppStore(QObject *parent = nullptr);
    // Hands `transactions` to every observer (queued).
    void deliver(const QList<StoreTransaction> &transactions);
    // Called (queued) when an observer was added: the unfinished transactions to hand it.
    virtual QList<StoreTransaction> pendingForNewObserver() { return transactions(); }

private:
    struct Entry
    {
        QPointer<QObject> context;
        Observer observer;
    };
    std::vector<Entry> m_observers;
};

} // namespace clawplay
