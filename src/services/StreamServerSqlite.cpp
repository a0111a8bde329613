/*
 * Keeps reports in their own database file by wrapping each StreamLogTable call in a transaction
 * on the queue. The lambdas write into locals of the calling method, so inDatabase has to finish
 * before it returns.
 */
#include "services/StreamServerSqlite.h"

#include "platform/store/SqliteDatabase.h"
#include "services/DataServerSqlite.h"
#include "services/StreamLogTable.h"

#include <QStandardPaths>

namespace clawplay {

StreamServerSqlite &StreamServerSqlite::instance()
{
    static StreamServerSqlite store(defaultFileName());
    return store;
}

StreamServerSqlite::StreamServerSqlite(const QString &fileName)
    : m_queue(std::make_unique<SqliteQueue>(fileName))
{
    // Runs in the constructor so that the table is set up before an insert, read or delete can
    // reach the queue.
    m_queue->inDatabase([](SqliteDatabase &db) {
        db.inTransaction(
            [&db] { return db.executeUpdate(QString::fromLatin1(DataServerSqlite::kCreateStreamLogTable)); });
    });
}

// Defined here because unique_ptr needs the complete SqliteQueue type to delete it, and the header
// only declares that class.
StreamServerSqlite::~StreamServerSqlite() = default;

QString StreamServerSqlite::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/StreamLog__Info.db");
}

bool StreamServerSqlite::insertStreamlogInfo(const QString &streamInfoMsg)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] { return StreamLogTable::insert(db, streamInfoMsg); });
    });
    return ok;
}

std::vector<std::unique_ptr<StreamLogInfoModel>> StreamServerSqlite::selectList()
{
    std::vector<std::unique_ptr<StreamLogInfoModel>> models;
    // The success flag goes to the transaction alone; the caller gets just the rows.
    m_queue->inDatabase(
        [&](SqliteDatabase &db) { db.inTransaction([&] { return StreamLogTable::selectAll(db, models); }); });
    return models;
}

bool StreamServerSqlite::deleteByOrderId(const QString &itemId)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = db.inTransaction([&] { return StreamLogTable::remove(db, itemId); });
    });
    return ok;
}

} // namespace clawplay
