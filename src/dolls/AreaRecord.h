#pragma once

#include <QString>

// One row of the area database: a province, a city or a district (county). A NULL column, or a record
// read for an id that is not there, leaves the field a null text.
struct AreaRecord
{
    QString GRADE;
    QString ID;
    QString NAME;
    QString PARENT_AREA_ID;

    bool operator==(const AreaRecord &) const = default;
};

using ProvinceModel = AreaRecord;
using CityModel = AreaRecord;
using AreaModel = AreaRecord;
