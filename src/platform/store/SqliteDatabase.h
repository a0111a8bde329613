#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace clawplay {

// One SQLite file, opened and closed by its owner. A thin layer over the QSQLITE driver with the
// operations the local stores need: open, close, transactions, updates with bound arguments, and queries
// whose rows are read as text by column name. An object is used on one thread at a time.
class SqliteDatabase final
{
public:
    using Row = QHash<QString, QString>; // column name -> value as text

    explicit SqliteDatabase(const QString &fileName);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    QString fileName() const { return m_fileName; }
    bool open();
    void close();
    bool isOpen() const;

    bool beginTransaction();
    bool commit();
    bool rollback();
    // Runs `statements` in one transaction: commits when they return true, rolls back otherwise.
    // Returns whether the transaction was committed.
    bool inTransaction(const std::function<bool()> &statements);

    // A text as a bound argument; a null text binds as SQL NULL (which a NOT NULL column refuses).
    static QVariant textArgument(const QString &text);
    // Runs one statement with its arguments bound in order; false when SQLite refused it.
    bool executeUpdate(const QString &statement, const QVariantList &arguments = {});
    // Runs one query and returns every row; `ok` tells whether the query ran.
    std::vector<Row> executeQuery(const QString &statement, const QVariantList &arguments = {},
                                  bool *ok = nullptr);
    QString lastError() const { return m_lastError; }

private:
    // Prepares `statement` on `query`, binds the arguments in order and runs it; on failure keeps the error.
    bool run(QSqlQuery &query, const QString &statement, const QVariantList &arguments);

    QString m_fileName;
    QString m_connectionName;
    QString m_lastError;
};

// A serial queue over one SQLite file: each job runs alone, with the database opened for it and
// closed after it, from whichever thread asks. Work must not call back into the same queue.
class SqliteQueue final
{
public:
    explicit SqliteQueue(const QString &fileName);
    ~SqliteQueue();
    SqliteQueue(const SqliteQueue &) = delete;
    SqliteQueue &operator=(const SqliteQueue &) = delete;

    QString fileName() const { return m_fileName; }
    // Opens the file, runs `work` with it and closes it; returns false (without running `work`) when the
    // file cannot be opened.
    bool inDatabase(const std::function<void(SqliteDatabase &)> &work);

private:
    const QString m_fileName;
    std::unique_ptr<struct SqliteQueueLock> m_lock;
};

} // namespace clawplay
