/*
 * Runs SQL text against one SQLite file through a named Qt connection, and lines up whole
 * open-work-close jobs for a queue. Qt's connection registry holds the open state: the object
 * keeps the connection's name and looks the handle up for each operation, so open() must come
 * before any statement. Updates and queries share run(), which leaves the driver's message in
 * m_lastError when it fails.
 */
#include "platform/store/SqliteDatabase.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlRecord>

namespace clawplay {

struct SqliteQueueLock
{
    QMutex mutex; // serialises all the work of one queue
};

namespace {
// Gives each object a connection name of its own: addDatabase() under a name in use would replace
// that connection. Relaxed order is enough, since just the uniqueness of the number matters.
QAtomicInteger<quint64> g_connectionCounter;
}

SqliteDatabase::SqliteDatabase(const QString &fileName)
    : m_fileName(fileName),
      m_connectionName(QStringLiteral("clawplay-sqlite-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::open()
{
    if (isOpen())
        return true;
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_fileName);
    if (!db.open()) {
        m_lastError = db.lastError().text();
        // The handle is let go first: Qt warns that a connection is still in use when it is
        // removed while a handle refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    return true;
}

void SqliteDatabase::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // Passing false keeps the lookup from opening a closed connection; the block ends the
        // handle's life before the removal.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool SqliteDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool SqliteDatabase::beginTransaction()
{
    return isOpen() && QSqlDatabase::database(m_connectionName, false).transaction();
}

bool SqliteDatabase::commit()
{
    return isOpen() && QSqlDatabase::database(m_connectionName, false).commit();
}

bool SqliteDatabase::rollback()
{
    return isOpen() && QSqlDatabase::database(m_connectionName, false).rollback();
}

bool SqliteDatabase::inTransaction(const std::function<bool()> &statements)
{
    if (!beginTransaction())
        return false;
    if (!statements()) {
        rollback();
        return false;
    }
    return commit();
}

QVariant SqliteDatabase::textArgument(const QString &text)
{
    // Null and empty differ here: QString() binds as NULL, QString("") as a text of length 0.
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

bool SqliteDatabase::run(QSqlQuery &query, const QString &statement, const QVariantList &arguments)
{
    if (!query.prepare(statement)) {
        m_lastError = query.lastError().text();
        return false;
    }
    for (const QVariant &argument : arguments)
        query.addBindValue(argument);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    return true;
}

bool SqliteDatabase::executeUpdate(const QString &statement, const QVariantList &arguments)
{
    if (!isOpen())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    return run(query, statement, arguments);
}

std::vector<SqliteDatabase::Row> SqliteDatabase::executeQuery(const QString &statement,
                                                              const QVariantList &arguments, bool *ok)
{
    std::vector<Row> rows;
    if (ok)
        *ok = false;
    if (!isOpen())
        return rows;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Rows are read once from first to last, so the driver need not keep earlier ones for going
    // back.
    query.setForwardOnly(true);
    if (!run(query, statement, arguments))
        return rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        Row row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i).toString());
        rows.push_back(std::move(row));
    }
    if (ok)
        *ok = true;
    return rows;
}

SqliteQueue::SqliteQueue(const QString &fileName)
    : m_fileName(fileName), m_lock(std::make_unique<SqliteQueueLock>())
{
}

SqliteQueue::~SqliteQueue() = default;

bool SqliteQueue::inDatabase(const std::function<void(SqliteDatabase &)> &work)
{
    // Held until the work has returned and the file is closed. The connection is made inside the
    // job, because Qt wants a connection used on the thread that created it.
    QMutexLocker lock(&m_lock->mutex);
    SqliteDatabase db(m_fileName);
    if (!db.open())
        return false;
    work(db);
    db.close();
    return true;
}

} // namespace clawplay
