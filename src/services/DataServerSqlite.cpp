#include "services/DataServerSqlite.h"

#include "platform/store/SqliteDatabase.h"

#include <QStandardPaths>

namespace clawplay {

const char *const DataServerSqlite::kCreateTransactionTable =
    "CREATE TABLE IF NOT EXISTS transaction_info(id INTEGER PRIMARY KEY AUTOINCREMENT, orderId TEXT NOT "
    "NULL, "
    "receipt TEXT NOT NULL, userId TEXT NOT NULL, uuid TEXT NOT NULL, chooseEnv TEXT NOT NULL)";
const char *const DataServerSqlite::kCreateStreamLogTable =
    "CREATE TABLE IF NOT EXISTS streamlog_info(id INTEGER PRIMARY KEY AUTOINCREMENT, streamInfoMsg TEXT NOT "
    "NULL)";

namespace {

// A null text binds as SQL NULL, which the NOT NULL columns refuse.
QVariant bindable(const QString &text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Runs `statements` in one transaction; commits only when all succeeded.
bool inTransaction(SqliteDatabase &db, const std::function<bool()> &statements)
{
    if (!db.beginTransaction())
        return false;
    if (!statements()) {
        db.rollback();
        return false;
    }
    return db.commit();
}

} // namespace

DataServerSqlite &DataServerSqlite::instance()
{
    static DataServerSqlite store(defaultFileName()); // created once, also under concurrent first calls
    return store;
}

DataServerSqlite::DataServerSqlite(const QString &fileName) : m_queue(std::make_unique<SqliteQueue>(fileName))
{
    m_ready = createTables();
}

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
    bool ok = false;
    m_queue->inDatabase([&ok](SqliteDatabase &db) {
        ok = inTransaction(db, [&db] {
            return db.executeUpdate(QString::fromLatin1(kCreateTransactionTable)) &&
                   db.executeUpdate(QString::fromLatin1(kCreateStreamLogTable));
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
        ok = inTransaction(db, [&] {
            return db.executeUpdate(
                QStringLiteral("INSERT INTO transaction_info (orderId,receipt,userId,uuid,chooseEnv) VALUES "
                               "(?,?,?,?,?)"),
                {bindable(orderId), bindable(receipt), bindable(uesrId), QStringLiteral(""),
                 bindable(chooseEnv)});
        });
    });
    return ok;
}

SelectedRows DataServerSqlite::selectList(bool isCheckOrder)
{
    SelectedRows selected;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        bool queried = false;
        const bool committed = inTransaction(db, [&] {
            const QString statement = isCheckOrder ? QStringLiteral("SELECT * FROM transaction_info")
                                                   : QStringLiteral("SELECT * FROM streamlog_info");
            const std::vector<SqliteDatabase::Row> rows = db.executeQuery(statement, {}, &queried);
            for (const SqliteDatabase::Row &row : rows) {
                if (isCheckOrder) {
                    TransactionVO vo;
                    vo.setReceipt(row.value(QStringLiteral("receipt")));
                    vo.setOrderId(row.value(QStringLiteral("orderId")));
                    vo.setUserId(row.value(QStringLiteral("userId")));
                    vo.setUuid(row.value(QStringLiteral("uuid")));
                    vo.setChooseEnv(row.value(QStringLiteral("chooseEnv")));
                    selected.receipts.append(vo);
                } else {
                    auto model = std::make_unique<StreamLogInfoModel>();
                    model->setItemId(row.value(QStringLiteral("id")));
                    model->setStreamInfoMsg(row.value(QStringLiteral("streamInfoMsg")));
                    selected.streamLogs.push_back(std::move(model));
                }
            }
            return queried;
        });
        selected.ok = committed && queried;
    });
    return selected;
}

bool DataServerSqlite::deleteByOrderId(const QString &orderId, bool isCheckOrder)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = inTransaction(db, [&] {
            if (isCheckOrder)
                return db.executeUpdate(QStringLiteral("DELETE FROM transaction_info WHERE orderId = ?"),
                                        {bindable(orderId)});
            // The row number is formatted in as a decimal integer; nothing else of the text reaches SQL.
            return db.executeUpdate(QStringLiteral("DELETE FROM streamlog_info WHERE id = %1")
                                        .arg(orderId.trimmed().toLongLong()));
        });
    });
    return ok;
}

bool DataServerSqlite::insertStreamlogInfo(const QString &streamInfoMsg)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = inTransaction(db, [&] {
            return db.executeUpdate(QStringLiteral("INSERT INTO streamlog_info (streamInfoMsg) VALUES (?)"),
                                    {bindable(streamInfoMsg)});
        });
    });
    return ok;
}

} // namespace clawplay
