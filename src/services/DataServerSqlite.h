#pragma once

#include "services/StreamLogInfoModel.h"
#include "services/TransactionVO.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace clawplay {

class SqliteQueue;

// Rows read by DataServerSqlite::selectList: receipts (yes) or stream reports (no).
struct SelectedRows
{
    bool ok = false; // the file opened and the query ran
    QList<TransactionVO> receipts;
    std::vector<std::unique_ptr<StreamLogInfoModel>> streamLogs;
};

// The local store of in-app purchase receipts the back-end has not confirmed yet, in the SQLite file
// "Transaction__Info.db" of the application data folder, so that none is lost. Every operation opens the
// file, runs in one transaction and closes it again, one at a time across threads. The session token is
// never written: its column holds the empty text.
class DataServerSqlite final
{
public:
    static DataServerSqlite &instance();
    // A store over another file (tests).
    explicit DataServerSqlite(const QString &fileName);
    ~DataServerSqlite();
    DataServerSqlite(const DataServerSqlite &) = delete;
    DataServerSqlite &operator=(const DataServerSqlite &) = delete;

    static QString defaultFileName();
    QString fileName() const;
    // Whether the tables exist (the file opened and both statements ran).
    bool isReady() const { return m_ready; }

    // Adds one receipt row; false when it was not stored (file not opened, a value missing, SQLite refused).
    // `UUid` is accepted for the callers' sake and not stored.
    bool insertRecipt(const QString &receipt, const QString &orderId, const QString &uesrId,
                      const QString &UUid, const QString &chooseEnv);
    SelectedRows selectList(bool isCheckOrder);
    // yes: every receipt row of the order; no: the stream report whose row number is the text's integer.
    bool deleteByOrderId(const QString &orderId, bool isCheckOrder);
    // Every receipt row holding exactly this receipt (one purchase), whatever its order id.
    bool deleteByReceipt(const QString &receipt);
    bool insertStreamlogInfo(const QString &streamInfoMsg);

    // Who placed an in-app purchase order, written before the payment starts: a purchase the store hands
    // back later (after a crash, with another account signed in) is kept and verified as its buyer's.
    bool insertBuyer(const QString &orderId, const QString &userId);
    // The buyer of the order, "" when none was recorded.
    QString buyerOf(const QString &orderId);
    bool deleteBuyer(const QString &orderId);

    static const char *const kCreateTransactionTable;
    static const char *const kCreateBuyerTable;
    static const char *const kCreateStreamLogTable;

private:
    bool createTables();

    std::unique_ptr<SqliteQueue> m_queue;
    bool m_ready = false;
};

} // namespace clawplay
