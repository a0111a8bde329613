/*
 * Picks the status record to show and turns the stored values back into JSON.
 */
#include "lobby/ParentModel.h"

#include <QJsonObject>

ParentModel::ParentModel(QObject *parent) : BaseModel(parent) {}

ParentModel::~ParentModel() = default;

QJsonObject ParentModel::shownRoomStat() const
{
    // When neither value is an object, the result is an empty object.
    return m_pRoomStat.isObject() ? m_pRoomStat.toObject() : m_sRoomStat.toObject();
}

QJsonObject ParentModel::toJson() const
{
    QJsonObject out;
    const std::pair<const char *, QJsonValue> values[] = {
        {"childNum", m_childNum}, {"pRoomStat", m_pRoomStat}, {"sRoomStat", m_sRoomStat}, {"pic", m_pic},
        {"roomCost", m_roomCost}, {"roomId", m_roomId},       {"roomName", m_roomName}};
    for (const auto &[key, value] : values) {
        // Only undefined values are left out; a null pRoomStat is written as null.
        if (!value.isUndefined())
            out.insert(QLatin1String(key), value);
    }
    return out;
}
