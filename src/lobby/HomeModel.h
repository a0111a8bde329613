/*
 * Keeps each value of a machine row as a QJsonValue, so a field can hold a number, a string or
 * null without conversion here. Every key appears twice, as a Q_PROPERTY and as a
 * CLAWPLAY_JSON_PROPERTY line, and the two lists name the same keys. Code that reads a value has
 * to settle its type itself.
 */
#pragma once

#include "services/BaseModel.h"
#include "widgets/LobbyValues.h"

// One machine of a room group's list, as "roomList/childrenRoomList" and "CHILD_LIST_UPDATE" deliver it.
class HomeModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_PROPERTY(QJsonValue roomId READ roomId WRITE setRoomId)
    Q_PROPERTY(QJsonValue roomName READ roomName WRITE setRoomName)
    Q_PROPERTY(QJsonValue roomCost READ roomCost WRITE setRoomCost)
    Q_PROPERTY(QJsonValue pic READ pic WRITE setPic)
    Q_PROPERTY(QJsonValue snapshot READ snapshot WRITE setSnapshot)
    Q_PROPERTY(QJsonValue publicNotice READ publicNotice WRITE setPublicNotice)
    Q_PROPERTY(QJsonValue havePassWord READ havePassWord WRITE setHavePassWord)
    Q_PROPERTY(QJsonValue queuingNumber READ queuingNumber WRITE setQueuingNumber)
    Q_PROPERTY(QJsonValue myQueuingNumber READ myQueuingNumber WRITE setMyQueuingNumber)
    Q_PROPERTY(QJsonValue userRoomStatus READ userRoomStatus WRITE setUserRoomStatus)
    Q_PROPERTY(QJsonValue relativeIndex READ relativeIndex WRITE setRelativeIndex)
    Q_DISABLE_COPY_MOVE(HomeModel)
public:
    explicit HomeModel(QObject *parent = nullptr);
    ~HomeModel() override;

    // The READ and WRITE names in the list above must resolve to members of this class, so a key
    // added there needs its line here too.
    CLAWPLAY_JSON_PROPERTY(roomId, RoomId)
    CLAWPLAY_JSON_PROPERTY(roomName, RoomName)
    CLAWPLAY_JSON_PROPERTY(roomCost, RoomCost)
    CLAWPLAY_JSON_PROPERTY(pic, Pic)
    CLAWPLAY_JSON_PROPERTY(snapshot, Snapshot)
    CLAWPLAY_JSON_PROPERTY(publicNotice, PublicNotice)
    CLAWPLAY_JSON_PROPERTY(havePassWord, HavePassWord)
    CLAWPLAY_JSON_PROPERTY(queuingNumber, QueuingNumber)
    CLAWPLAY_JSON_PROPERTY(myQueuingNumber, MyQueuingNumber)
    CLAWPLAY_JSON_PROPERTY(userRoomStatus, UserRoomStatus)
    CLAWPLAY_JSON_PROPERTY(relativeIndex, RelativeIndex)
};
