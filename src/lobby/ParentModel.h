#pragma once

#include "services/BaseModel.h"
#include "widgets/LobbyValues.h"

// One room group of the lobby: a claw-machine type with one or more machines. Values are kept as the
// reply delivered them; `pRoomStat` may be the JSON null (a single-machine group), then the cell shows
// `sRoomStat`.
class ParentModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_PROPERTY(QJsonValue childNum READ childNum WRITE setChildNum)
    Q_PROPERTY(QJsonValue pRoomStat READ pRoomStat WRITE setPRoomStat)
    Q_PROPERTY(QJsonValue sRoomStat READ sRoomStat WRITE setSRoomStat)
    Q_PROPERTY(QJsonValue pic READ pic WRITE setPic)
    Q_PROPERTY(QJsonValue roomCost READ roomCost WRITE setRoomCost)
    Q_PROPERTY(QJsonValue roomId READ roomId WRITE setRoomId)
    Q_PROPERTY(QJsonValue roomName READ roomName WRITE setRoomName)
    Q_DISABLE_COPY_MOVE(ParentModel)
public:
    explicit ParentModel(QObject *parent = nullptr);
    ~ParentModel() override;

    // The status record the cell shows: `pRoomStat`, or `sRoomStat` when that is not an object.
    QJsonObject shownRoomStat() const;
    // The values as one object (the keys that have a value).
    QJsonObject toJson() const;
    bool isSingleMachine() const { return clawplay::lobby::numberOr0(m_childNum) == 1; }

    CLAWPLAY_JSON_PROPERTY(childNum, ChildNum)
    CLAWPLAY_JSON_PROPERTY(pRoomStat, PRoomStat)
    CLAWPLAY_JSON_PROPERTY(sRoomStat, SRoomStat)
    CLAWPLAY_JSON_PROPERTY(pic, Pic)
    CLAWPLAY_JSON_PROPERTY(roomCost, RoomCost)
    CLAWPLAY_JSON_PROPERTY(roomId, RoomId)
    CLAWPLAY_JSON_PROPERTY(roomName, RoomName)
};
