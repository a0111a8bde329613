#pragma once

#include "platform/sdk/AppStore.h"

#include <QSet>

namespace clawplay {

// The controllable App Store stand-in. Its payment queue lives in a file, written before every change is
// reported, so a transaction outlives a crash of the program until the program finishes it. A payment
// is charged through the pay sandbox ("appstore/buy", PaySandbox), which hands back the receipt; a
// charge that got no answer stays "purchasing" and is asked again (the sandbox charges a transaction
// once) when the next observer is added, as a real store completes a payment after a restart.
// The owner (a test, or the demo through the "appstore/*" settings) chooses the outcome of later payments.
class AppStoreFake final : public AppStore
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStoreFake)
public:
    explicit AppStoreFake(const QString &queueFile = defaultQueueFile(), QObject *parent = nullptr);
    ~AppStoreFake() override;

    // The queue file in the application data folder.
    static QString defaultQueueFile();
    QString queueFile() const { return m_queueFile; }

    bool canMakePayments() const override { return m_canMakePayments; }
    void requestProducts(const QStringList &identifiers, const QObject *context, ProductsDone done) override;
    void addPayment(const QString &productIdentifier, const QString &applicationUsername) override;
    QList<StoreTransaction> transactions() const override { return m_queue; }
    void finishTransaction(const QString &transactionIdentifier) override;

    void setCanMakePayments(bool can) { m_canMakePayments = can; }
    // Later payments are charged (errorCode < 0) or fail with the store error code given (2: cancelled).
    void setFailureCode(int errorCode) { m_failureCode = errorCode; }
    // Products the store does not know (a product request returns none of them), and a product request
    // that fails outright.
    void setUnknownProducts(const QStringList &identifiers) { m_unknown = identifiers; }
    void setProductsRequestFails(bool fails) { m_productsFail = fails; }

Q_SIGNALS:
    // A payment was charged and its receipt saved in the queue file, before it is reported.
    void transactionCharged(const QString &transactionIdentifier);

protected:
    QList<StoreTransaction> pendingForNewObserver() override;

private:
    void charge(const QString &transactionIdentifier);
    int indexOf(const QString &transactionIdentifier) const;
    void update(const StoreTransaction &transaction);
    void load();
    bool save() const;

    QString m_queueFile;
    QList<StoreTransaction> m_queue;
    QSet<QString> m_charging; // transactions whose charge has been asked and not answered yet
    bool m_canMakePayments = true;
    int m_failureCode = -1;
    QStringList m_unknown;
    bool m_productsFail = false;
};

} // namespace clawplay
