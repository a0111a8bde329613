/*
 * Keeps purchase receipts, the buyers of orders and stream reports in three tables of one SQLite
 * file. The constructor makes the queue and then the tables, and the other operations rely on
 * those tables. Each operation hands a block to the queue, which passes it the database; writes
 * and selectList() also wrap their statements in a transaction. The block leaves its outcome in a
 * local variable of the method, which is returned once inDatabase() is back. Stream reports use
 * the same queue and transactions, but their SQL is in StreamLogTable.
 */
#include "services/DataServerSqlite.h"

#include "platform/store/SqliteDatabase.h"
#include "services/StreamLogTable.h"

#include <QStandardPaths>

namespace clawplay {

// orderId is not unique here, so one order can have several receipt rows. IF NOT EXISTS leaves an
// existing table as it is: a column added to this text does not reach files created earlier.
const char *const DataServerSqlite::kCreateTransactionTable =
    "CREATE TABLE IF NOT EXISTS transaction_info(id INTEGER PRIMARY KEY AUTOINCREMENT, orderId TEXT NOT "
    "NULL, "
    "receipt TEXT NOT NULL, userId TEXT NOT NULL, uuid TEXT NOT NULL, chooseEnv TEXT NOT NULL)";
// AUTOINCREMENT does not hand out the number of a deleted row again, so an old report number
// cannot come to mean a newer report.
const char *const DataServerSqlite::kCreateStreamLogTable =
    "CREATE TABLE IF NOT EXISTS streamlog_info(id INTEGER PRIMARY KEY AUTOINCREMENT, streamInfoMsg TEXT NOT "
    "NULL)";

// The primary key allows one buyer per order, which insertBuyer() relies on to replace and
// buyerOf() to read a single row.
const char *const DataServerSqlite::kCreateBuyerTable =
    "CREATE TABLE IF NOT EXISTS purchase_buyer(orderId TEXT PRIMARY KEY, userId TEXT NOT NULL)";

DataServerSqlite &DataServerSqlite::instance()
{
    // The path is worked out at the first call and then stays fixed. AppDataLocation depends on
    // the application's name, so that has to be set before anyone asks for the store.
    static DataServerSqlite store(defaultFileName()); // created once, also under concurrent first calls
    return store;
}

DataServerSqlite::DataServerSqlite(const QString &fileName) : m_queue(std::make_unique<SqliteQueue>(fileName))
{
    m_ready = createTables();
}

// Defined here because the header only forward-declares SqliteQueue, and unique_ptr needs the
// complete type to delete it.
DataServerSqlite::~DataServerSqlite() = default;

QString DataServerSqlite::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Transaction__Info.db");
}

QString DataServerSqlite::fileName() const
{
    return m_queue->fileName();
}

bool DataServerSqlite::createTables()
{
    // Starts as false so that a block that does not run counts as a failure; the other methods
    // that return a bool do the same.
    bool ok = false;
    m_queue->inDatabase([&ok](SqliteDatabase &db) {
        ok = db.inTransaction([&db] {
            // The first statement that fails skips the others and makes the whole block report
            // false.
            return db.executeUpdate(QString::fromLatin1(kCreateTransactionTable)) &&
                   db.executeUpdate(QString::fromLatin1(kCreateStreamLogTable)) &&
                   db.executeUpdate(QString::fromLatin1(kCreateBuyerTable));
        });
    });
    return ok;
}

bool DataServerSqlite::insertRecipt(const QString &receipt, const QString &orderId, const QString &uesrId,
                                    const QString &UUid, const QString &chooseEnv)
{
    Q_UNUSED(UUid); // a session token never goes to disk
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] {
            // Values are bound to the ? marks in column order, which differs from the parameter
            // order: orderId goes first, then receipt. A quote inside a receipt stays data and
            // cannot change the statement.
            return db.executeUpdate(
                QStringLiteral("INSERT INTO transaction_info (orderId,receipt,userId,uuid,chooseEnv) VALUES "
                               "(?,?,?,?,?)"),
                {SqliteDatabase::textArgument(orderId), SqliteDatabase::textArgument(receipt),
                 SqliteDatabase::textArgument(uesrId), QStringLiteral(""),
                 SqliteDatabase::textArgument(chooseEnv)});
        });
    });
    return ok;
}

SelectedRows DataServerSqlite::selectList(bool isCheckOrder)
{
    SelectedRows selected;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        // Separates an empty table from a failed query: no rows with queried true gives ok true
        // and an empty list.
        bool queried = false;
        const bool committed = db.inTransaction([&] {
            if (!isCheckOrder) {
                queried = StreamLogTable::selectAll(db, selected.streamLogs);
                return queried;
            }
            // The statement has no ORDER BY, so callers must not count on the order of the
            // receipts.
            for (const SqliteDatabase::Row &row :
                 db.executeQuery(QStringLiteral("SELECT * FROM transaction_info"), {}, &queried)) {
                TransactionVO vo;
                vo.setReceipt(row.value(QStringLiteral("receipt")));
                vo.setOrderId(row.value(QStringLiteral("orderId")));
                vo.setUserId(row.value(QStringLiteral("userId")));
                vo.setUuid(row.value(QStringLiteral("uuid")));
                vo.setChooseEnv(row.value(QStringLiteral("chooseEnv")));
                selected.receipts.append(vo);
            }
            return queried;
        });
        // Rows may already be in the lists when the commit fails, so ok has to be checked before
        // they are used.
        selected.ok = committed && queried;
    });
    return selected;
}

bool DataServerSqlite::deleteByOrderId(const QString &orderId, bool isCheckOrder)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] {
            // The flag picks the table, and with it the meaning of the text: an order id for
            // receipts, a row number for stream reports.
            if (isCheckOrder)
                return db.executeUpdate(QStringLiteral("DELETE FROM transaction_info WHERE orderId = ?"),
                                        {SqliteDatabase::textArgument(orderId)});
            return StreamLogTable::remove(db, orderId);
        });
    });
    return ok;
}

bool DataServerSqlite::deleteByReceipt(const QString &receipt)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] {
            return db.executeUpdate(QStringLiteral("DELETE FROM transaction_info WHERE receipt = ?"),
                                    {SqliteDatabase::textArgument(receipt)});
        });
    });
    return ok;
}

bool DataServerSqlite::insertBuyer(const QString &orderId, const QString &userId)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] {
            // Recording order "A1" for user 7 and then for user 8 leaves one row, with user 8.
            return db.executeUpdate(
                QStringLiteral("INSERT OR REPLACE INTO purchase_buyer (orderId,userId) VALUES (?,?)"),
                {SqliteDatabase::textArgument(orderId), SqliteDatabase::textArgument(userId)});
        });
    });
    return ok;
}

QString DataServerSqlite::buyerOf(const QString &orderId)
{
    QString buyer;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        // A single SELECT needs no explicit transaction. A failed query and an unknown order both
        // leave the buyer empty, so the caller cannot tell them apart.
        bool queried = false;
        const auto rows =
            db.executeQuery(QStringLiteral("SELECT userId FROM purchase_buyer WHERE orderId = ?"),
                            {SqliteDatabase::textArgument(orderId)}, &queried);
        if (queried && !rows.empty())
            buyer = rows.front().value(QStringLiteral("userId"));
    });
    return buyer;
}

bool DataServerSqlite::deleteBuyer(const QString &orderId)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] {
            return db.executeUpdate(QStringLiteral("DELETE FROM purchase_buyer WHERE orderId = ?"),
                                    {SqliteDatabase::textArgument(orderId)});
        });
    });
    return ok;
}

bool DataServerSqlite::insertStreamlogInfo(const QString &streamInfoMsg)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] { return StreamLogTable::insert(db, streamInfoMsg); });
    });
    return ok;
}

} // namespace clawplay
