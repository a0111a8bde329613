/*
 * Keeps a payment queue in memory and mirrors it to a JSON file. A payment enters as Purchasing,
 * is charged through the pay sandbox and becomes Purchased or Failed; each change is saved first
 * and then delivered to the observers. Settled entries stay until finishTransaction() removes
 * them. Entries still Purchasing, for instance after a restart, are charged again when an observer
 * is added.
 */
#include "platform/sdk/AppStoreFake.h"

#include "platform/sdk/PaySandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace clawplay {

namespace {

using State = StoreTransaction::State;

QString stateName(State state)
{
    switch (state) {
    case State::Purchasing:
        return QStringLiteral("purchasing");
    case State::Purchased:
        return QStringLiteral("purchased");
    case State::Failed:
        return QStringLiteral("failed");
    case State::Restored:
        return QStringLiteral("restored");
    case State::Deferred:
        return QStringLiteral("deferred");
    }
    return QStringLiteral("purchasing");
}

// Reverses stateName() by trying each state. An unknown name reads as Purchasing, so such an entry
// is charged again instead of counting as paid.
State stateOf(const QString &name)
{
    for (State state :
         {State::Purchasing, State::Purchased, State::Failed, State::Restored, State::Deferred}) {
        if (stateName(state) == name)
            return state;
    }
    return State::Purchasing;
}

// The queue file is the store's own; anything larger than this is not one.
constexpr qint64 kMaxQueueFileBytes = 4 * 1024 * 1024;

} // namespace

AppStoreFake::AppStoreFake(const QString &queueFile, QObject *parent)
    : AppStore(parent), m_queueFile(queueFile)
{
    load();
}

AppStoreFake::~AppStoreFake() = default;

QString AppStoreFake::defaultQueueFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/AppStoreQueue.json");
}

void AppStoreFake::requestProducts(const QStringList &identifiers, const QObject *context, ProductsDone done)
{
    QList<StoreProduct> products;
    for (const QString &identifier : identifiers) {
        if (!identifier.isEmpty() && !m_unknown.contains(identifier))
            products.append(StoreProduct{identifier});
    }
    // Read now, not in the timer: changing the setting after the call does not alter this answer.
    // With "b" unknown, asking for "a", "" and "b" yields only "a".
    const bool fails = m_productsFail;
    QPointer<const QObject> guard(context);
    QTimer::singleShot(0, this, [guard, done, products, fails] {
        if (guard && done)
            done(fails ? QList<StoreProduct>() : products, fails);
    });
}

// Observers usually see two updates, Purchasing and then the outcome. When payments are not
// allowed there is one, Failed with code 4, and that entry also waits in the queue to be finished.
void AppStoreFake::addPayment(const QString &productIdentifier, const QString &applicationUsername)
{
    StoreTransaction transaction;
    transaction.transactionIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    transaction.productIdentifier = productIdentifier;
    transaction.applicationUsername = applicationUsername;
    if (!m_canMakePayments) {
        transaction.state = State::Failed;
        transaction.errorCode = 4;
    }
    m_queue.append(transaction);
    save();
    deliver({transaction});
    if (transaction.state != State::Purchasing)
        return;
    // Code 0 is a real failure code, so only negative values lead to a charge. deliver() took its
    // own copy above, so changing `transaction` here leaves the first update as Purchasing.
    if (m_failureCode >= 0) {
        transaction.state = State::Failed;
        transaction.errorCode = m_failureCode;
        update(transaction);
        return;
    }
    charge(transaction.transactionIdentifier);
}

void AppStoreFake::charge(const QString &transactionIdentifier)
{
    const int index = indexOf(transactionIdentifier);
    // One request at a time per transaction: a second observer added before the reply must not ask
    // again.
    if (index < 0 || m_charging.contains(transactionIdentifier))
        return;
    m_charging.insert(transactionIdentifier);
    const StoreTransaction &transaction = m_queue.at(index);
    const QJsonObject body{{QStringLiteral("transactionId"), transaction.transactionIdentifier},
                           {QStringLiteral("productId"), transaction.productIdentifier},
                           {QStringLiteral("applicationUsername"), transaction.applicationUsername}};
    PaySandbox::post(
        QStringLiteral("appstore/buy"), body, this,
        [this, transactionIdentifier](bool ok, const QJsonObject &reply) {
            // Cleared before the early return below, so a charge without an answer can be asked
            // again.
            m_charging.remove(transactionIdentifier);
            // Looked up again because the queue may have moved during the wait: with A and B
            // queued, finishing A shifts B from index 1 to 0.
            const int at = indexOf(transactionIdentifier);
            if (at < 0 || !ok)
                return; // no answer: still purchasing, asked again later
            StoreTransaction charged = m_queue.at(at);
            const QByteArray receipt =
                QByteArray::fromBase64(reply.value(QStringLiteral("receipt")).toString().toLatin1());
            // An OK without a readable receipt counts as a failure, so a Purchased entry set here
            // has a receipt.
            if (reply.value(QStringLiteral("status")) == QLatin1String("OK") && !receipt.isEmpty()) {
                charged.state = State::Purchased;
                charged.receipt = receipt;
            } else {
                charged.state = State::Failed;
                const int code = reply.value(QStringLiteral("errorCode")).toInt(0);
                // Codes outside 0 to 5 become 0, unknown: a reply of 7 gives 0, a reply of 2 stays
                // 2.
                charged.errorCode = code >= 0 && code <= 5 ? code : 0;
            }
            m_queue.replace(at, charged);
            // Saved before the signal and the delivery, so whoever reacts to them finds the
            // receipt already handed to the file.
            save();
            if (charged.state == State::Purchased)
                Q_EMIT transactionCharged(transactionIdentifier);
            deliver({charged});
        });
}

void AppStoreFake::update(const StoreTransaction &transaction)
{
    const int index = indexOf(transaction.transactionIdentifier);
    if (index < 0)
        return;
    m_queue.replace(index, transaction);
    save();
    deliver({transaction});
}

// A Purchasing entry is kept, since removing it would lose the outcome of a running charge.
// Unknown identifiers are ignored, so finishing twice does no harm.
void AppStoreFake::finishTransaction(const QString &transactionIdentifier)
{
    const int index = indexOf(transactionIdentifier);
    if (index < 0 || m_queue.at(index).state == State::Purchasing)
        return;
    m_queue.removeAt(index);
    save();
}

// Does more than list: it restarts open charges. Their outcome arrives later through deliver(), so
// the new observer gets only settled entries here. With one Purchasing and two Failed entries it
// is handed two.
QList<StoreTransaction> AppStoreFake::pendingForNewObserver()
{
    QList<StoreTransaction> settled;
    for (const StoreTransaction &transaction : std::as_const(m_queue)) {
        if (transaction.state == State::Purchasing)
            charge(transaction.transactionIdentifier);
        else
            settled.append(transaction);
    }
    return settled;
}

int AppStoreFake::indexOf(const QString &transactionIdentifier) const
{
    for (int i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i).transactionIdentifier == transactionIdentifier)
            return i;
    }
    return -1;
}

void AppStoreFake::load()
{
    QFile file(m_queueFile);
    // The size is checked before reading, so an oversized file is never loaded into memory. A
    // missing file fails to open and leaves the queue empty.
    if (QFileInfo(file).size() > kMaxQueueFileBytes || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        StoreTransaction transaction;
        transaction.transactionIdentifier = row.value(QStringLiteral("id")).toString();
        // Finding, charging and finishing all go by identifier, so a row without one could never
        // leave the queue.
        if (transaction.transactionIdentifier.isEmpty())
            continue;
        transaction.productIdentifier = row.value(QStringLiteral("product")).toString();
        transaction.applicationUsername = row.value(QStringLiteral("user")).toString();
        transaction.state = stateOf(row.value(QStringLiteral("state")).toString());
        transaction.errorCode = row.value(QStringLiteral("error")).toInt();
        transaction.receipt =
            QByteArray::fromBase64(row.value(QStringLiteral("receipt")).toString().toLatin1());
        m_queue.append(transaction);
    }
}

// Writes the whole queue each time, with receipts as base64 because JSON cannot hold raw bytes;
// load() must read the same keys.
bool AppStoreFake::save() const
{
    QJsonArray rows;
    for (const StoreTransaction &transaction : m_queue) {
        rows.append(
            QJsonObject{{QStringLiteral("id"), transaction.transactionIdentifier},
                        {QStringLiteral("product"), transaction.productIdentifier},
                        {QStringLiteral("user"), transaction.applicationUsername},
                        {QStringLiteral("state"), stateName(transaction.state)},
                        {QStringLiteral("error"), transaction.errorCode},
                        {QStringLiteral("receipt"), QString::fromLatin1(transaction.receipt.toBase64())}});
    }
    // QSaveFile does not create folders, and on a first run this one may not exist.
    QDir().mkpath(QFileInfo(m_queueFile).absolutePath());
    // Written whole to a temporary file and renamed over the old one: a crash leaves the old queue or
    // the new one, never half of either.
    QSaveFile file(m_queueFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    // QSaveFile remembers a failed write, so commit() then returns false and the old file stays.
    return file.commit();
}

} // namespace clawplay
