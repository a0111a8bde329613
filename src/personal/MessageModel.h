/*
 * Holds one message record as loose JSON values, each readable and writable through its accessors
 * and also by name through Qt's property system. A record is filled in one go by setAttributes or
 * value by value by the setters, which store what they get without checking its type. The
 * properties declare no change signal, so code that shows a record has to read it again after a
 * change.
 */
#pragma once

#include "services/BaseModel.h"

// One customer-service message (or booking record) of the messages screen ("id" kept as curId).
class MessageModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageModel)
    Q_PROPERTY(QJsonValue createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(QJsonValue curId READ curId WRITE setCurId)
    Q_PROPERTY(QJsonValue message READ message WRITE setMessage)
    Q_PROPERTY(QJsonValue roomId READ roomId WRITE setRoomId)
    Q_PROPERTY(QJsonValue status READ status WRITE setStatus)
    Q_PROPERTY(QJsonValue userId READ userId WRITE setUserId)
    Q_PROPERTY(QJsonValue content READ content WRITE setContent)
public:
    explicit MessageModel(QObject *parent = nullptr) : BaseModel(parent) {}
    void setAttributes(const QJsonValue &dataDic) override;

    QJsonValue createTime() const { return m_createTime; }
    void setCreateTime(const QJsonValue &value) { m_createTime = value; }
    QJsonValue curId() const { return m_curId; }
    void setCurId(const QJsonValue &value) { m_curId = value; }
    QJsonValue message() const { return m_message; }
    void setMessage(const QJsonValue &value) { m_message = value; }
    QJsonValue roomId() const { return m_roomId; }
    void setRoomId(const QJsonValue &value) { m_roomId = value; }
    QJsonValue status() const { return m_status; }
    void setStatus(const QJsonValue &value) { m_status = value; }
    QJsonValue userId() const { return m_userId; }
    void setUserId(const QJsonValue &value) { m_userId = value; }
    QJsonValue content() const { return m_content; }
    void setContent(const QJsonValue &value) { m_content = value; }

private:
    // Each field starts as Undefined, not as the Null a default QJsonValue holds, so a value that
    // was not set can be told from one set to JSON null.
    QJsonValue m_createTime{QJsonValue::Undefined};
    QJsonValue m_curId{QJsonValue::Undefined};
    QJsonValue m_message{QJsonValue::Undefined};
    QJsonValue m_roomId{QJsonValue::Undefined};
    QJsonValue m_status{QJsonValue::Undefined};
    QJsonValue m_userId{QJsonValue::Undefined};
    QJsonValue m_content{QJsonValue::Undefined};
};
