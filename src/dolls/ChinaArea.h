#pragma once

#include "dolls/AreaRecord.h"
#include "platform/store/SqliteDatabase.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The read-only store of China's provinces, cities and districts ("china_citys_name.db", shipped among
// the application's resources), and the current choice of the area picker that owns it. Every query
// runs synchronously on the calling thread through one serial queue, opening the file for the query and
// closing it after; a missing file or a failing statement gives empty lists and records without values.
// The shipped database is read from a copy on disk: when that copy turns out damaged (removed, cut short
// or overwritten while the program runs), a fresh copy is taken from the resources and the query asked
// again, and the damage handler hears of it.
class ChinaArea final
{
public:
    // What became of a damaged copy of the shipped database.
    enum class Repair {
        Restored, // a fresh copy from the resources answered the query
        Failed,   // no fresh copy could be made or read: queries give nothing
    };
    // The database shipped with the application.
    ChinaArea();
    // Another database file of the same schema (tests).
    explicit ChinaArea(const QString &dbPath);
    ~ChinaArea();
    ChinaArea(const ChinaArea &) = delete;
    ChinaArea &operator=(const ChinaArea &) = delete;

    // The current choice.
    ProvinceModel provinceModel;
    CityModel cityModel;
    AreaModel areaModel;

    QString dbPath() const { return m_dbPath; }
    // Told of every repair of the shipped database's copy, and once of a failed one (until a query
    // succeeds again). Called from inside the query that found the damage.
    void setDamageHandler(std::function<void(Repair)> handler) { m_damageHandler = std::move(handler); }

    QList<ProvinceModel> getAllProvinceData();
    ProvinceModel getProvinceDataByID(const QString &provinceId);
    QList<CityModel> getCityDataByParentID(const QString &provinceId);
    CityModel getCityDataByID(const QString &cityId);
    QList<AreaModel> getAreaDataByParentID(const QString &cityId);
    AreaModel getAreaDataByID(const QString &areaId);

    // Writing, which no screen does (the file comes filled): the tables and one row each.
    bool creatProvinceTabel();
    bool creatCityTabel();
    bool creatAreaTabel();
    bool insterProvince(const ProvinceModel &record);
    bool insterCity(const CityModel &record);
    bool insterArea(const AreaModel &record);
    static AreaRecord makeProvinceModel(const QString &grade, const QString &provinceId, const QString &name,
                                        const QString &parentId);
    static AreaRecord makeCityModel(const QString &grade, const QString &cityId, const QString &name,
                                    const QString &parentId);
    static AreaRecord makeAreaModel(const QString &grade, const QString &areaId, const QString &name,
                                    const QString &parentId);

    // The shipped database as a file SQLite can open (copied out of the resources once per process);
    // "" when it cannot be provided.
    static QString bundledDatabasePath();

private:
    QList<AreaRecord> list(const QString &statement, const QVariantList &arguments);
    // Runs one query; `ok` tells whether the file could be opened and the statement ran.
    QList<AreaRecord> query(const QString &statement, const QVariantList &arguments, bool *ok);
    // Replaces the damaged copy of the shipped database; "" when no copy can be made.
    static QString restoreBundledDatabase();
    AreaRecord byId(const QString &statement, const QString &id);
    bool createTable(const QString &table);
    bool insert(const QString &table, const AreaRecord &record);

    QString m_dbPath;
    std::unique_ptr<clawplay::SqliteQueue> m_queue;
    // Reading the shipped database (not a file of the caller's): a damaged copy can be replaced.
    bool m_bundled = false;
    // A repair failed and no query has succeeded since: no further attempt, no further report.
    bool m_repairFailed = false;
    std::function<void(Repair)> m_damageHandler;
};
