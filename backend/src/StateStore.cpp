#include "StateStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <cstdio>

namespace backend {

namespace {

// The layout of the database; a database of a later layout is left alone.
constexpr int kSchemaVersion = 1;
// Far above what a demo or a test ever stores; a larger file or value is not ours.
constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;
constexpr qint64 kMaxValueBytes = qint64(128) * 1024 * 1024;

// A value of any JSON type as JSON text: wrapped in an array, as a document holds no bare value.
QByteArray encode(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

std::optional<QJsonValue> decode(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

} // namespace

StateStore::StateStore(QString fileName)
    : m_fileName(std::move(fileName)),
      m_connection(QStringLiteral("state-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

StateStore::~StateStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString StateStore::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/operator.sqlite");
}

bool StateStore::exec(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (query.exec(statement))
        return true;
    std::fprintf(stderr, "clawplay-backend: %s: %s\n", qPrintable(m_fileName),
                 qPrintable(query.lastError().text()));
    return false;
}

bool StateStore::open(QString *error)
{
    const QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    m_lock = std::make_unique<QLockFile>(m_fileName + QStringLiteral(".lock"));
    // A lock left by a back-end that died is taken over; one held by a running back-end is not.
    if (!m_lock->tryLock(0)) {
        *error = QStringLiteral("another back-end uses %1").arg(m_fileName);
        return false;
    }
    if (info.exists() && info.size() > kMaxFileBytes) {
        *error = QStringLiteral("%1 is too large to be a stored state").arg(m_fileName);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_fileName);
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
        *error = QStringLiteral("%1 is not a database: %2").arg(m_fileName, version.lastError().text());
        return false;
    }
    const int found = version.value(0).toInt();
    version.finish(); // an open statement would hold a transaction the next pragmas cannot run in
    if (found > kSchemaVersion) {
        *error = QStringLiteral("%1 was written by a later back-end").arg(m_fileName);
        return false;
    }
    // WAL with normal syncing: a commit is in the file once it returns, even if the process is killed
    // right after; only a crash of the whole machine may lose the last commits.
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS state (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT "
                           "NULL)")) ||
        !exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion))) {
        *error = QStringLiteral("%1 cannot be written").arg(m_fileName);
        return false;
    }
    m_open = true;
    return true;
}

std::optional<QJsonObject> StateStore::load(QString *error)
{
    if (!m_open) {
        *error = QStringLiteral("the stored state is not open");
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // The size first, so that no value is read whole before it is known to fit.
    if (!query.exec(QStringLiteral("SELECT key, length(CAST(value AS BLOB)) FROM state"))) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    QStringList keys;
    while (query.next()) {
        if (query.value(1).toLongLong() > kMaxValueBytes) {
            *error = QStringLiteral("the stored value of \"%1\" is too large").arg(query.value(0).toString());
            return std::nullopt;
        }
        keys.append(query.value(0).toString());
    }
    QJsonObject state;
    QSqlQuery read(QSqlDatabase::database(m_connection, false));
    read.prepare(QStringLiteral("SELECT value FROM state WHERE key = ?"));
    for (const QString &key : keys) {
        read.addBindValue(key);
        if (!read.exec() || !read.next()) {
            *error = read.lastError().text();
            return std::nullopt;
        }
        const std::optional<QJsonValue> value = decode(read.value(0).toByteArray());
        if (!value) {
            *error = QStringLiteral("the stored value of \"%1\" is not JSON").arg(key);
            return std::nullopt;
        }
        state.insert(key, *value);
        read.finish();
    }
    m_saved = state;
    if (state.isEmpty())
        return std::nullopt;
    return state;
}

bool StateStore::save(const QJsonObject &state)
{
    if (!m_open)
        return false;
    // Values that were not touched share their data with the saved copy, so most comparisons end at once.
    QStringList changed;
    for (auto it = state.begin(); it != state.end(); ++it) {
        const auto saved = m_saved.constFind(it.key());
        if (saved == m_saved.constEnd() || QJsonValue(saved.value()) != QJsonValue(it.value()))
            changed.append(it.key());
    }
    QStringList removed;
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
        if (!state.contains(it.key()))
            removed.append(it.key());
    }
    if (changed.isEmpty() && removed.isEmpty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        return false;
    QSqlQuery write(db);
    write.prepare(QStringLiteral("INSERT OR REPLACE INTO state (key, value) VALUES (?, ?)"));
    bool ok = true;
    for (const QString &key : changed) {
        write.addBindValue(key);
        write.addBindValue(QString::fromUtf8(encode(state.value(key))));
        ok = ok && write.exec();
    }
    QSqlQuery erase(db);
    erase.prepare(QStringLiteral("DELETE FROM state WHERE key = ?"));
    for (const QString &key : removed) {
        erase.addBindValue(key);
        ok = ok && erase.exec();
    }
    if (!ok || !db.commit()) {
        // Said once per run of failures: a full disk would otherwise fill the log at every save.
        if (!m_failing) {
            std::fprintf(stderr, "clawplay-backend: cannot save the state in %s: %s\n",
                         qPrintable(m_fileName), qPrintable(db.lastError().text()));
        }
        m_failing = true;
        db.rollback();
        return false;
    }
    m_failing = false;
    m_saved = state;
    return true;
}

bool StateStore::clear()
{
    if (!m_open || !exec(QStringLiteral("DELETE FROM state")))
        return false;
    m_saved = {};
    return true;
}

} // namespace backend
