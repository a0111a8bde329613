/*
 * Holds one order's fields as raw QJsonValues behind Qt properties, so they can be read and
 * written by name through the meta-object system as well as by the accessors. Setters store the
 * value without converting or checking it, and no property has a change signal, so a view that
 * shows a field must read it again after a change.
 */
#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

// One recharge order of "coin/order/history": amount in fen, channel and status codes as delivered.
class PayModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayModel)
    Q_PROPERTY(QJsonValue orderId READ orderId WRITE setOrderId)
    Q_PROPERTY(QJsonValue createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(QJsonValue channel READ channel WRITE setChannel)
    Q_PROPERTY(QJsonValue amount READ amount WRITE setAmount)
    Q_PROPERTY(QJsonValue coinNumber READ coinNumber WRITE setCoinNumber)
    Q_PROPERTY(QJsonValue status READ status WRITE setStatus)
    Q_PROPERTY(QJsonValue week READ week WRITE setWeek)
    Q_PROPERTY(QJsonValue date READ date WRITE setDate)
public:
    explicit PayModel(QObject *parent = nullptr);
    ~PayModel() override;

    QJsonValue orderId() const { return m_orderId; }
    void setOrderId(const QJsonValue &value) { m_orderId = value; }
    QJsonValue createTime() const { return m_createTime; }
    void setCreateTime(const QJsonValue &value) { m_createTime = value; }
    QJsonValue channel() const { return m_channel; }
    void setChannel(const QJsonValue &value) { m_channel = value; }
    // Keeps the JSON type that was set: toInt() gives 0 for an amount held as the string "1200",
    // so a reader must look at the type before counting with it.
    QJsonValue amount() const { return m_amount; }
    void setAmount(const QJsonValue &value) { m_amount = value; }
    QJsonValue coinNumber() const { return m_coinNumber; }
    void setCoinNumber(const QJsonValue &value) { m_coinNumber = value; }
    QJsonValue status() const { return m_status; }
    void setStatus(const QJsonValue &value) { m_status = value; }
    QJsonValue week() const { return m_week; }
    void setWeek(const QJsonValue &value) { m_week = value; }
    QJsonValue date() const { return m_date; }
    void setDate(const QJsonValue &value) { m_date = value; }

private:
    // Starts as Undefined, not the Null of a default QJsonValue, so a field that was not set can
    // be told from one set to null.
    QJsonValue m_orderId{QJsonValue::Undefined};
    QJsonValue m_createTime{QJsonValue::Undefined};
    QJsonValue m_channel{QJsonValue::Undefined};
    QJsonValue m_amount{QJsonValue::Undefined};
    QJsonValue m_coinNumber{QJsonValue::Undefined};
    QJsonValue m_status{QJsonValue::Undefined};
    QJsonValue m_week{QJsonValue::Undefined};
    QJsonValue m_date{QJsonValue::Undefined};
};
