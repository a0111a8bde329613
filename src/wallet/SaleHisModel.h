/*
 * Holds a ledger record as raw JSON values, so each field keeps the type it arrived in and
 * conversion is left to the reader: SaleHistoryCell turns message, createTime and value into text
 * through wallet::displayText(). setAttributes() fills the record from a reply item; the setters
 * only store and announce no change.
 */
#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

// One line of the coin ledger ("record/coin/list"): what changed the balance, when and by how much.
class SaleHisModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleHisModel)
    Q_PROPERTY(QJsonValue message READ message WRITE setMessage)
    Q_PROPERTY(QJsonValue createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(QJsonValue value READ value WRITE setValue)
    Q_PROPERTY(QJsonValue channelId READ channelId WRITE setChannelId)
    Q_PROPERTY(QJsonValue ipAddress READ ipAddress WRITE setIpAddress)
    Q_PROPERTY(QJsonValue optional READ optional WRITE setOptional)
    Q_PROPERTY(QJsonValue osName READ osName WRITE setOsName)
    Q_PROPERTY(QJsonValue pk READ pk WRITE setPk)
    Q_PROPERTY(QJsonValue type READ type WRITE setType)
    Q_PROPERTY(QJsonValue userId READ userId WRITE setUserId)
public:
    explicit SaleHisModel(QObject *parent = nullptr);
    ~SaleHisModel() override;

    QJsonValue message() const { return m_message; }
    void setMessage(const QJsonValue &value) { m_message = value; }
    QJsonValue createTime() const { return m_createTime; }
    void setCreateTime(const QJsonValue &value) { m_createTime = value; }
    // May be a number or text. The cell prints it through displayText() and takes its sign from
    // wallet::leadingInteger(), so both -30 and "-30" count as below zero.
    QJsonValue value() const { return m_value; }
    void setValue(const QJsonValue &value) { m_value = value; }
    QJsonValue channelId() const { return m_channelId; }
    void setChannelId(const QJsonValue &value) { m_channelId = value; }
    QJsonValue ipAddress() const { return m_ipAddress; }
    void setIpAddress(const QJsonValue &value) { m_ipAddress = value; }
    QJsonValue optional() const { return m_optional; }
    void setOptional(const QJsonValue &value) { m_optional = value; }
    QJsonValue osName() const { return m_osName; }
    void setOsName(const QJsonValue &value) { m_osName = value; }
    QJsonValue pk() const { return m_pk; }
    void setPk(const QJsonValue &value) { m_pk = value; }
    QJsonValue type() const { return m_type; }
    void setType(const QJsonValue &value) { m_type = value; }
    QJsonValue userId() const { return m_userId; }
    void setUserId(const QJsonValue &value) { m_userId = value; }

    // The record's "id" (not a property name the base can fill).
    QJsonValue curID() const { return m_curID; }
    // Lets the base do its filling first, then reads "id" by hand. Calling it again with a record
    // that has no "id" sets curID() back to Undefined.
    void setAttributes(const QJsonValue &dataDic) override;

private:
    // Undefined is spelled out because a default-built QJsonValue is Null; this keeps a field that
    // was not set distinct from one explicitly set to null.
    QJsonValue m_message{QJsonValue::Undefined};
    QJsonValue m_createTime{QJsonValue::Undefined};
    QJsonValue m_value{QJsonValue::Undefined};
    QJsonValue m_channelId{QJsonValue::Undefined};
    QJsonValue m_ipAddress{QJsonValue::Undefined};
    QJsonValue m_optional{QJsonValue::Undefined};
    QJsonValue m_osName{QJsonValue::Undefined};
    QJsonValue m_pk{QJsonValue::Undefined};
    QJsonValue m_type{QJsonValue::Undefined};
    QJsonValue m_userId{QJsonValue::Undefined};
    QJsonValue m_curID{QJsonValue::Undefined};
};
