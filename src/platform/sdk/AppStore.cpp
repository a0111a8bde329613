/*
 * Holds the one store of the process and passes transaction updates to its observers. Both the
 * hand-over to a new observer and deliver() go through zero-delay timers owned by the store, so
 * callbacks run from the event loop and are dropped if the store is destroyed first.
 */
#include "platform/sdk/AppStore.h"

#include "platform/sdk/AppStoreDesktop.h"

#include <QTimer>

namespace clawplay {

namespace {

std::unique_ptr<AppStore> &current()
{
    static std::unique_ptr<AppStore> store;
    return store;
}

} // namespace

AppStore::AppStore(QObject *parent) : QObject(parent) {}

AppStore::~AppStore() = default;

AppStore &AppStore::instance()
{
    std::unique_ptr<AppStore> &store = current();
    if (!store)
        store = std::make_unique<AppStoreDesktop>();
    return *store;
}

// The old store is destroyed here, so references from an earlier instance() end; after null, the
// next instance() call builds the desktop form.
void AppStore::setInstance(std::unique_ptr<AppStore> store)
{
    current() = std::move(store);
}

void AppStore::addTransactionObserver(QObject *context, Observer observer)
{
    // Keeps one entry per context: adding again replaces the observer.
    removeTransactionObserver(context);
    m_observers.push_back({QPointer<QObject>(context), std::move(observer)});
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, this, [this, guard] {
        if (!guard)
            return;
        const QList<StoreTransaction> pending = pendingForNewObserver();
        if (pending.isEmpty())
            return;
        for (const Entry &entry : m_observers) {
            if (entry.context == guard && entry.observer) {
                // Copied because the observer may change m_observers while it runs, which would
                // invalidate `entry`.
                Observer observer = entry.observer;
                observer(pending);
                return;
            }
        }
    });
}

void AppStore::removeTransactionObserver(const QObject *context)
{
    // Entries whose context has died are swept out here too.
    std::erase_if(m_observers,
                  [context](const Entry &entry) { return !entry.context || entry.context == context; });
}

int AppStore::observerCount() const
{
    int count = 0;
    for (const Entry &entry : m_observers)
        count += entry.context ? 1 : 0;
    return count;
}

void AppStore::deliver(const QList<StoreTransaction> &transactions)
{
    QTimer::singleShot(0, this, [this, transactions] {
        // Copies: an observer may add or remove observers while it runs.
        std::vector<Entry> observers = m_observers;
        for (const Entry &entry : observers) {
            if (entry.context && entry.observer)
                entry.observer(transactions);
        }
    });
}

} // namespace clawplay
