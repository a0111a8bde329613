/*
 * Answers lookups of provinces, cities and districts from an SQLite file, turning its rows into
 * AreaRecord values. The lookups go through list(), which runs query() and, when the shipped copy
 * fails, replaces that copy and asks once more. The path of the copy is shared by the process
 * behind a mutex, while the queue, the repair flags and the current choice belong to the single
 * object. Creating tables and inserting rows go straight to the queue and start no repair.
 */
#include "dolls/ChinaArea.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

using namespace clawplay;

namespace {

const QString kResource = QStringLiteral(":/data/china_citys_name.db");
const QString kFileName = QStringLiteral("china_citys_name.db");

// The braces fill AreaRecord by position, so the order here must follow its field declarations.
// Columns are fetched by name, so extra ones that SELECT * brings along, such as rowid, are
// ignored.
AreaRecord recordOf(const SqliteDatabase::Row &row)
{
    return {row.value(QStringLiteral("GRADE")), row.value(QStringLiteral("ID")),
            row.value(QStringLiteral("NAME")), row.value(QStringLiteral("PARENT_AREA_ID"))};
}

// Gives the path of a disk copy with the same bytes as the resource, or an empty text on failure.
// A copy left by an earlier run is reused when it matches, and nothing is written then.
QString copyOutOfResources()
{
    QFile resource(kResource);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = resource.readAll();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(kFileName);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return path;
    // Closed before the replacement, since on Windows an open handle can block the rename.
    existing.close();
    // Written whole under a temporary name and renamed, so another instance never reads half a file.
    QSaveFile out(path);
    // Flushed before the commit, which would otherwise put a file cut short by a full disk in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() || !out.commit())
        return {};
    return path;
}

// The copy of the shipped database on disk, shared by every area object of the process.
QMutex g_copyLock;
// Touched only with g_copyLock held. A failed copy leaves it empty, so the next call tries again.
QString g_copyPath;

} // namespace

QString ChinaArea::bundledDatabasePath()
{
    QMutexLocker locker(&g_copyLock);
    // This notices a removed copy but does not compare contents again; a damaged file shows itself
    // only when a query fails.
    if (g_copyPath.isEmpty() || !QFile::exists(g_copyPath))
        g_copyPath = copyOutOfResources();
    return g_copyPath;
}

QString ChinaArea::restoreBundledDatabase()
{
    QMutexLocker locker(&g_copyLock);
    // Whatever lies there goes first: a damaged file may refuse to be read or replaced as it is.
    if (!g_copyPath.isEmpty())
        QFile::remove(g_copyPath);
    g_copyPath = copyOutOfResources();
    return g_copyPath;
}

ChinaArea::ChinaArea() : ChinaArea(bundledDatabasePath())
{
    // Set only by this constructor, so a file named by the caller is never replaced by a repair.
    m_bundled = true;
}

ChinaArea::ChinaArea(const QString &dbPath) : m_dbPath(dbPath), m_queue(std::make_unique<SqliteQueue>(dbPath))
{
}

ChinaArea::~ChinaArea() = default;

// An empty list with `ok` true means that no row matched; with `ok` false the file or the
// statement failed. list() relies on this difference to decide on a repair.
QList<AreaRecord> ChinaArea::query(const QString &statement, const QVariantList &arguments, bool *ok)
{
    QList<AreaRecord> records;
    *ok = false;
    // Opening a missing file would make an empty database of it.
    if (m_dbPath.isEmpty() || !QFile::exists(m_dbPath))
        return records;
    // The block has run by the time inDatabase() returns, so capturing the locals by reference is
    // enough.
    m_queue->inDatabase([&](SqliteDatabase &db) {
        for (const SqliteDatabase::Row &row : db.executeQuery(statement, arguments, ok))
            records.append(recordOf(row));
    });
    return records;
}

QList<AreaRecord> ChinaArea::list(const QString &statement, const QVariantList &arguments)
{
    bool ok = false;
    QList<AreaRecord> records = query(statement, arguments, &ok);
    if (ok) {
        m_repairFailed = false;
        return records;
    }
    // After a failed repair, further failing queries end here at once; the first one that succeeds
    // clears the flag above.
    if (!m_bundled || m_repairFailed)
        return records;
    // The shipped database never fails a query: its copy on disk was damaged. A fresh one answers.
    m_dbPath = restoreBundledDatabase();
    // The queue is bound to the path it was made with, so it must be replaced together with
    // m_dbPath. If no copy could be made the path is empty, and the second query() fails without
    // opening anything.
    m_queue = std::make_unique<SqliteQueue>(m_dbPath);
    records = query(statement, arguments, &ok);
    // Stored before the handler runs, so a query made from the handler already sees the outcome.
    m_repairFailed = !ok;
    if (m_damageHandler)
        m_damageHandler(ok ? Repair::Restored : Repair::Failed);
    return records;
}

AreaRecord ChinaArea::byId(const QString &statement, const QString &id)
{
    // Several matching rows: the last one wins.
    const QList<AreaRecord> rows = list(statement, {SqliteDatabase::textArgument(id)});
    return rows.isEmpty() ? AreaRecord() : rows.last();
}

QList<ProvinceModel> ChinaArea::getAllProvinceData()
{
    return list(QStringLiteral("SELECT * FROM Province"), {});
}

ProvinceModel ChinaArea::getProvinceDataByID(const QString &provinceId)
{
    return byId(QStringLiteral("SELECT * FROM Province WHERE ID = ?"), provinceId);
}

QList<CityModel> ChinaArea::getCityDataByParentID(const QString &provinceId)
{
    return list(QStringLiteral("SELECT * FROM City WHERE PARENT_AREA_ID = ?"),
                {SqliteDatabase::textArgument(provinceId)});
}

CityModel ChinaArea::getCityDataByID(const QString &cityId)
{
    return byId(QStringLiteral("SELECT * FROM City WHERE ID = ?"), cityId);
}

QList<AreaModel> ChinaArea::getAreaDataByParentID(const QString &cityId)
{
    return list(QStringLiteral("SELECT * FROM Area WHERE PARENT_AREA_ID = ?"),
                {SqliteDatabase::textArgument(cityId)});
}

AreaModel ChinaArea::getAreaDataByID(const QString &areaId)
{
    return byId(QStringLiteral("SELECT * FROM Area WHERE ID = ?"), areaId);
}

// SQLite cannot bind a table name as a parameter, so it is put into the text; the callers pass
// fixed names only. Creating a table that exists succeeds and keeps its rows.
bool ChinaArea::createTable(const QString &table)
{
    bool done = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        done = db.executeUpdate(
            QStringLiteral("CREATE TABLE IF  NOT EXISTS %1 (rowid INTEGER PRIMARY KEY "
                           "AUTOINCREMENT, GRADE text,ID text,NAME text,PARENT_AREA_ID text)")
                .arg(table));
    });
    return done;
}

// Tables made by createTable() have no unique constraint on ID, so inserting a record twice stores
// two rows, and byId() then returns the last.
bool ChinaArea::insert(const QString &table, const AreaRecord &record)
{
    bool done = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        done = db.executeUpdate(
            QStringLiteral("INSERT INTO %1 (GRADE,ID,NAME,PARENT_AREA_ID) VALUES (?,?,?,?)").arg(table),
            {SqliteDatabase::textArgument(record.GRADE), SqliteDatabase::textArgument(record.ID),
             SqliteDatabase::textArgument(record.NAME), SqliteDatabase::textArgument(record.PARENT_AREA_ID)});
    });
    return done;
}

bool ChinaArea::creatProvinceTabel()
{
    return createTable(QStringLiteral("Province"));
}

bool ChinaArea::creatCityTabel()
{
    return createTable(QStringLiteral("City"));
}

bool ChinaArea::creatAreaTabel()
{
    return createTable(QStringLiteral("Area"));
}

bool ChinaArea::insterProvince(const ProvinceModel &record)
{
    return insert(QStringLiteral("Province"), record);
}

bool ChinaArea::insterCity(const CityModel &record)
{
    return insert(QStringLiteral("City"), record);
}

bool ChinaArea::insterArea(const AreaModel &record)
{
    return insert(QStringLiteral("Area"), record);
}

// All four parameters are texts and fill the record by position, so swapping two of them would
// still compile.
AreaRecord ChinaArea::makeProvinceModel(const QString &grade, const QString &provinceId, const QString &name,
                                        const QString &parentId)
{
    return {grade, provinceId, name, parentId};
}

AreaRecord ChinaArea::makeCityModel(const QString &grade, const QString &cityId, const QString &name,
                                    const QString &parentId)
{
    return {grade, cityId, name, parentId};
}

AreaRecord ChinaArea::makeAreaModel(const QString &grade, const QString &areaId, const QString &name,
                                    const QString &parentId)
{
    return {grade, areaId, name, parentId};
}
