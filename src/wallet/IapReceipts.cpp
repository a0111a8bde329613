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

const QString kKeepCode = QStringLiteral("37-002-208");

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

void IapReceipts::handle(const QList<StoreTransaction> &transactions)
{
    for (const StoreTransaction &transaction : transactions) {
        switch (transaction.state) {
        case StoreTransaction::State::Purchased:
            handlePurchased(transaction);
            break;
        case StoreTransaction::State::Failed:
            AppStore::instance().finishTransaction(transaction.transactionIdentifier);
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

bool IapReceipts::storeReceipt(const StoreTransaction &transaction, const QString &userId)
{
    const QString receipt = receiptText(transaction);
    const SelectedRows rows = m_store.selectList(true);
    for (const TransactionVO &row : rows.receipts) {
        if (row.receipt() == receipt)
            return true; // kept already (a restart before the transaction was finished)
    }
    return m_store.insertRecipt(receipt, orderIdOf(transaction), userId, QString(), QStringLiteral("1"));
}

void IapReceipts::handlePurchased(const StoreTransaction &transaction)
{
    if (transaction.receipt.isEmpty() || m_reported.contains(transaction.transactionIdentifier))
        return;
    m_reported.insert(transaction.transactionIdentifier);
    const QString userId = DataUtil::userID();
    Q_EMIT stepReached(QStringLiteral("receipt-storing"));
    const bool stored = !userId.isEmpty() && storeReceipt(transaction, userId);
    Q_EMIT stepReached(QStringLiteral("receipt-stored"));
    if (stored)
        AppStore::instance().finishTransaction(transaction.transactionIdentifier);
    Q_EMIT purchased(transaction);

    TransactionVO row;
    row.setReceipt(receiptText(transaction));
    row.setOrderId(orderIdOf(transaction));
    row.setUserId(userId);
    row.setChooseEnv(QStringLiteral("1"));
    const QString transactionIdentifier = transaction.transactionIdentifier;
    QPointer<IapReceipts> guard(this);
    verify(row, [guard, stored, transactionIdentifier, row](Outcome outcome, const QJsonObject &reply) {
        if (!guard)
            return;
        // Not stored: the store keeps the transaction until the back-end has it.
        if (!stored && outcome == Outcome::Confirmed)
            AppStore::instance().finishTransaction(transactionIdentifier);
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
        if (guard)
            guard->m_inFlight.remove(receipt);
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
            if (wallet::isOk(reply)) {
                guard->m_store.deleteByReceipt(receipt);
                TalkingDataManager::shareInstance().sendBaseMessage(
                    QStringLiteral("onChargeSuccess"), std::nullopt,
                    QJsonObject{{QStringLiteral("orderId"), row.orderId()}});
                finish(Outcome::Confirmed, reply);
                return;
            }
            const QString code = wallet::firstErrorCode(reply);
            if (!wallet::isFail(reply) || code == kKeepCode || code == wallet::kSessionErrorCode) {
                finish(wallet::isFail(reply) ? Outcome::KeepForLater : Outcome::NetworkFailed, reply);
                return;
            }
            guard->m_store.deleteByReceipt(receipt);
            finish(Outcome::Refused, reply);
        },
        [finish](const HttpError &) { finish(Outcome::NetworkFailed, {}); });
    Q_EMIT stepReached(QStringLiteral("verify-sent"));
}
