#pragma once

#include "dolls/AreaRecord.h"
#include "platform/store/SqliteDatabase.h"

#include <QList>
#include <QString>

#include <memory>

// The read-only store of China's provinces, cities and districts ("china_citys_name.db", shipped among
// the application's resources), and the current choice of the area picker that owns it. Every query
// runs synchronously on the calling thread through one serial queue, opening the file for the query and
// closing it after; a missing file or a failing statement gives empty lists and records without values.
class ChinaArea final
{
public:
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
    AreaRecord byId(const QString &statement, const QString &id);
    bool createTable(const QString &table);
    bool insert(const QString &table, const AreaRecord &record);

    QString m_dbPath;
    std::unique_ptr<clawplay::SqliteQueue> m_queue;
};
