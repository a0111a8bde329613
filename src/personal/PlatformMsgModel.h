/*
 * Holds a message's fields as the raw JSON values they arrived in, readable and writable as Qt
 * properties. Conversion to text is left to the reader, as PlatformMessageTableViewCell does when
 * it fills its labels. The setters store without checking and without a change signal, so a view
 * has to be refreshed by its owner.
 */
#pragma once

#include "services/BaseModel.h"

// One platform message of "userMessage/getUserMessagePage" ("id" kept as msgId, "status" as readStatus).
class PlatformMsgModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformMsgModel)
    Q_PROPERTY(QJsonValue msgId READ msgId WRITE setMsgId)
    Q_PROPERTY(QJsonValue toUid READ toUid WRITE setToUid)
    Q_PROPERTY(QJsonValue title READ title WRITE setTitle)
    Q_PROPERTY(QJsonValue content READ content WRITE setContent)
    Q_PROPERTY(QJsonValue digest READ digest WRITE setDigest)
    Q_PROPERTY(QJsonValue readStatus READ readStatus WRITE setReadStatus)
    Q_PROPERTY(QJsonValue createTime READ createTime WRITE setCreateTime)
public:
    explicit PlatformMsgModel(QObject *parent = nullptr) : BaseModel(parent) {}
    // Runs BaseModel's version first and then fills msgId and readStatus from "id" and "status",
    // so these two keys win over whatever the base step left there.
    void setAttributes(const QJsonValue &dataDic) override;

    QJsonValue msgId() const { return m_msgId; }
    void setMsgId(const QJsonValue &value) { m_msgId = value; }
    QJsonValue toUid() const { return m_toUid; }
    void setToUid(const QJsonValue &value) { m_toUid = value; }
    QJsonValue title() const { return m_title; }
    void setTitle(const QJsonValue &value) { m_title = value; }
    QJsonValue content() const { return m_content; }
    void setContent(const QJsonValue &value) { m_content = value; }
    QJsonValue digest() const { return m_digest; }
    void setDigest(const QJsonValue &value) { m_digest = value; }
    QJsonValue readStatus() const { return m_readStatus; }
    // The message card shows its unread dot while this converts to 0.
    void setReadStatus(const QJsonValue &value) { m_readStatus = value; }
    QJsonValue createTime() const { return m_createTime; }
    void setCreateTime(const QJsonValue &value) { m_createTime = value; }

private:
    // A default QJsonValue is null; starting as Undefined keeps a field that was never set
    // distinct from one that was set to null.
    QJsonValue m_msgId{QJsonValue::Undefined};
    QJsonValue m_toUid{QJsonValue::Undefined};
    QJsonValue m_title{QJsonValue::Undefined};
    QJsonValue m_content{QJsonValue::Undefined};
    QJsonValue m_digest{QJsonValue::Undefined};
    QJsonValue m_readStatus{QJsonValue::Undefined};
    QJsonValue m_createTime{QJsonValue::Undefined};
};
