#include "wallet/IapReceipts.h"

#include "services/DataServerSqlite.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "wallet/WalletReplies.h"

#include <QPointer>

using namespace clawplay;

namespace {

// Refusals that say nothing against the receipt itself: the App Store could not be asked ("208"), the
// receipt came with an order of another product ("202") or of another account ("203"). The receipt is
// kept and sent again; only its buyer's send with the right order can be credited.
const QStringList kKeepCodes{QStringLiteral("37-002-208"), QStringLiteral("37-002-202"),
                             QStringLiteral("37-002-203")};

} // namespace

IapReceipts &IapReceipts::instance()
{
    static QPointer<IapReceipts> receipts;
    if (!receipts)
        receipts = new IapReceipts(DataServerSqlite::instance());
    return *receipts;
}

IapReceipts::IapReceipts(DataServerSqlite &store, QObject *parent) : QObject(parent), m_store(store) {}

IapReceipts::~IapReceipts() = default;

void IapReceipts::start()
{
    if (m_observed == &AppStore::instance())
        return;
    m_observed = &AppStore::instance();
    m_reported.clear();
    AppStore::instance().addTransactionObserver(
        this, [this](const QList<StoreTransaction> &transactions) { handle(transactions); });
}

QString IapReceipts::orderIdOf(const StoreTransaction &transaction)
{
    return transaction.applicationUsername.isEmpty()
               ? QStringLiteral("iap-") + transaction.transactionIdentifier
               : transaction.applicationUsername;
}

QString IapReceipts::receiptText(const StoreTransaction &transaction)
{
    // Standard Base64 without line breaks.
    return QString::fromLatin1(transaction.receipt.toBase64());
}

bool IapReceipts::recordBuyer(const QString &orderId)
{
    const QString userId = DataUtil::userID();
    const bool recorded = !orderId.isEmpty() && !userId.isEmpty() && m_store.insertBuyer(orderId, userId);
    Q_EMIT stepReached(QStringLiteral("buyer-recorded"));
    return recorded;
}

void IapReceipts::handle(const QList<StoreTransaction> &transactions)
{
    for (const StoreTransaction &transaction : transactions) {
        switch (transaction.state) {
        case StoreTransaction::State::Purchased:
            handlePurchased(transaction);
            break;
        case StoreTransaction::State::Failed:
            AppStore::instance().finishTransaction(transaction.transactionIdentifier);
            m_store.deleteBuyer(orderIdOf(transaction));
            Q_EMIT transactionFailed(transaction);
            break;
        default:
            break;
        }
    }
}

void IapReceipts::checkOrderByApple()
{
    QList<StoreTransaction> purchased;
    for (const StoreTransaction &transaction : AppStore::instance().transactions()) {
        if (transaction.state == StoreTransaction::State::Purchased &&
            !m_reported.contains(transaction.transactionIdentifier))
            purchased.append(transaction);
    }
    handle(purchased);
}

bool IapReceipts::storeReceipt(const StoreTransaction &transaction, QString &userId)
{
    const QString receipt = receiptText(transaction);
    const SelectedRows rows = m_store.selectList(true);
    for (const TransactionVO &row : rows.receipts) {
        // Kept already (a restart before the transaction was finished), under its buyer.
        if (row.receipt() == receipt) {
            userId = row.userId();
            return true;
        }
    }
    return m_store.insertRecipt(receipt, orderIdOf(transaction), userId, QString(), QStringLiteral("1"));
}

void IapReceipts::handlePurchased(const StoreTransaction &transaction)
{
    if (transaction.receipt.isEmpty() || m_reported.contains(transaction.transactionIdentifier))
        return;
    m_reported.insert(transaction.transactionIdentifier);
    // The buyer recorded with the order, whoever is signed in now; the signed-in user only for a payment
    // made without a record (no order id, or the record could not be written).
    const QString orderId = orderIdOf(transaction);
    QString userId = m_store.buyerOf(orderId);
    if (userId.isEmpty())
        userId = DataUtil::userID();
    const bool stored = !userId.isEmpty() && storeReceipt(transaction, userId);
    if (stored) {
        Q_EMIT stepReached(QStringLiteral("receipt-stored"));
        AppStore::instance().finishTransaction(transaction.transactionIdentifier);
        m_store.deleteBuyer(orderId);
        Q_EMIT stepReached(QStringLiteral("transaction-finished"));
    }
    Q_EMIT purchased(transaction);

    TransactionVO row;
    row.setReceipt(receiptText(transaction));
    row.setOrderId(orderId);
    row.setUserId(userId);
    row.setChooseEnv(QStringLiteral("1"));
    const QString transactionIdentifier = transaction.transactionIdentifier;
    QPointer<IapReceipts> guard(this);
    verify(row, [guard, stored, transactionIdentifier, row](Outcome outcome, const QJsonObject &reply) {
        if (!guard)
            return;
        // Not stored: the store keeps the transaction until the back-end has it (a confirmation finishes
        // it), and a later check hands it over again.
        if (!stored && outcome != Outcome::Confirmed)
            guard->m_reported.remove(transactionIdentifier);
        Q_EMIT guard->purchaseVerified(transactionIdentifier, row.orderId(), outcome, reply);
    });
}

void IapReceipts::verify(const TransactionVO &row, Done done)
{
    const QString receipt = row.receipt();
    const QString userId = DataUtil::userID();
    if (m_inFlight.contains(receipt) || userId.isEmpty() || row.userId() != userId) {
        if (done)
            done(Outcome::NotSent, {});
        return;
    }
    m_inFlight.insert(receipt);
    QJsonObject params{{QStringLiteral("userId"), row.userId()},
                       {QStringLiteral("uuid"), DataUtil::uuid()},
                       {QStringLiteral("receipt"), receipt},
                       {QStringLiteral("chooseEnv"), 1},
                       {QStringLiteral("orderId"), row.orderId()}};
    QPointer<IapReceipts> guard(this);
    auto finish = [guard, receipt, done](Outcome outcome, const QJsonObject &reply) {
        if (guard) {
            guard->m_inFlight.remove(receipt);
            Q_EMIT guard->receiptAnswered(receipt, outcome, reply);
        }
        if (done)
            done(outcome, reply);
    };
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("iap/receipt/verify"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard, receipt, finish, row](const QJsonValue &value) {
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            Q_EMIT guard->stepReached(QStringLiteral("verify-answered"));
            const Outcome outcome = guard->outcomeOf(reply);
            if (outcome == Outcome::Confirmed) {
                guard->m_store.deleteByReceipt(receipt);
                // Credited: a transaction kept in the store's queue for want of a stored receipt is done.
                for (const StoreTransaction &transaction : AppStore::instance().transactions()) {
                    if (transaction.state == StoreTransaction::State::Purchased &&
                        receiptText(transaction) == receipt)
                        AppStore::instance().finishTransaction(transaction.transactionIdentifier);
                }
                TalkingDataManager::shareInstance().sendBaseMessage(
                    QStringLiteral("onChargeSuccess"), std::nullopt,
                    QJsonObject{{QStringLiteral("orderId"), row.orderId()}});
            } else if (outcome == Outcome::Refused) {
                guard->m_store.deleteByReceipt(receipt);
            }
            finish(outcome, reply);
        },
        [finish](const HttpError &) { finish(Outcome::NetworkFailed, {}); });
    Q_EMIT stepReached(QStringLiteral("verify-sent"));
}

IapReceipts::Outcome IapReceipts::outcomeOf(const QJsonObject &reply) const
{
    if (wallet::isOk(reply))
        return Outcome::Confirmed;
    if (!wallet::isFail(reply))
        return Outcome::NetworkFailed; // neither: an answer that says nothing
    const QString code = wallet::firstErrorCode(reply);
    // A refusal without a code cannot be told from a passing one.
    if (code.isEmpty() || kKeepCodes.contains(code) || code == wallet::kSessionErrorCode)
        return Outcome::KeepForLater;
    return Outcome::Refused;
}
