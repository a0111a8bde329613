/*
 * Plain holder for one row, whose values are stored exactly as given, with no conversion, check or
 * change signal, so a reader must cope with a number, a string, null or an absent value alike.
 */
#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

namespace clawplay {

// One row of the room's catch lists ("room/last/clawed/record", "room/clawed/master/record"), values as
// delivered: who caught ("userId", "nickName", "avatar"), where ("roomId"), when ("clawedTime") or how
// often ("minClawedTimes").
class RoomdetailModel final : public BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomdetailModel)
    Q_PROPERTY(QJsonValue avatar READ avatar WRITE setAvatar)
    Q_PROPERTY(QJsonValue nickName READ nickName WRITE setNickName)
    Q_PROPERTY(QJsonValue userId READ userId WRITE setUserId)
    Q_PROPERTY(QJsonValue roomId READ roomId WRITE setRoomId)
    Q_PROPERTY(QJsonValue clawedTime READ clawedTime WRITE setClawedTime)
    Q_PROPERTY(QJsonValue minClawedTimes READ minClawedTimes WRITE setMinClawedTimes)
public:
    // As a QObject the row cannot be copied, so lists pass it by pointer, and a parent, when
    // given, deletes it.
    explicit RoomdetailModel(QObject *parent = nullptr) : BaseModel(parent) {}
    ~RoomdetailModel() override = default;

    // Returns the value by copy; changing the result leaves the row untouched.
    QJsonValue avatar() const { return m_avatar; }
    void setAvatar(const QJsonValue &value) { m_avatar = value; }
    QJsonValue nickName() const { return m_nickName; }
    void setNickName(const QJsonValue &value) { m_nickName = value; }
    QJsonValue userId() const { return m_userId; }
    void setUserId(const QJsonValue &value) { m_userId = value; }
    QJsonValue roomId() const { return m_roomId; }
    void setRoomId(const QJsonValue &value) { m_roomId = value; }
    QJsonValue clawedTime() const { return m_clawedTime; }
    void setClawedTime(const QJsonValue &value) { m_clawedTime = value; }
    QJsonValue minClawedTimes() const { return m_minClawedTimes; }
    void setMinClawedTimes(const QJsonValue &value) { m_minClawedTimes = value; }

private:
    // Starts as Undefined, because a default QJsonValue is Null: a field that was never set can so
    // be told from one delivered as null. The other fields follow the same rule.
    QJsonValue m_avatar{QJsonValue::Undefined};
    QJsonValue m_nickName{QJsonValue::Undefined};
    QJsonValue m_userId{QJsonValue::Undefined};
    QJsonValue m_roomId{QJsonValue::Undefined};
    QJsonValue m_clawedTime{QJsonValue::Undefined};
    QJsonValue m_minClawedTimes{QJsonValue::Undefined};
};

} // namespace clawplay
