/*
 * Holds a points record as raw JSON values and leaves their interpretation to ScoreCell, which
 * reads them through wallet::displayText() and wallet::leadingInteger(). setAttributes() fills the
 * record, and the cell that is given it becomes its parent.
 */
#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

// One points record ("record/score/detail", "record/score/exchange").
class ScoreModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreModel)
    Q_PROPERTY(QJsonValue name READ name WRITE setName)
    Q_PROPERTY(QJsonValue dollId READ dollId WRITE setDollId)
    Q_PROPERTY(QJsonValue date READ date WRITE setDate)
    Q_PROPERTY(QJsonValue pic READ pic WRITE setPic)
    Q_PROPERTY(QJsonValue operation READ operation WRITE setOperation)
    Q_PROPERTY(QJsonValue message READ message WRITE setMessage)
    Q_PROPERTY(QJsonValue value READ value WRITE setValue)
    Q_PROPERTY(QJsonValue type READ type WRITE setType)
public:
    explicit ScoreModel(QObject *parent = nullptr);
    ~ScoreModel() override;

    QJsonValue name() const { return m_name; }
    void setName(const QJsonValue &value) { m_name = value; }
    // Zero, missing or non-numeric means no doll to the cell, which then leaves out the number
    // line.
    QJsonValue dollId() const { return m_dollId; }
    void setDollId(const QJsonValue &value) { m_dollId = value; }
    QJsonValue date() const { return m_date; }
    void setDate(const QJsonValue &value) { m_date = value; }
    // Only the tail of the picture's address: the cell puts RavaveTools::getAvatarPrexifURl() in
    // front of it.
    QJsonValue pic() const { return m_pic; }
    void setPic(const QJsonValue &value) { m_pic = value; }
    // The preferred text for what happened; the cell falls back to message() when this is blank.
    QJsonValue operation() const { return m_operation; }
    void setOperation(const QJsonValue &value) { m_operation = value; }
    QJsonValue message() const { return m_message; }
    void setMessage(const QJsonValue &value) { m_message = value; }
    QJsonValue value() const { return m_value; }
    void setValue(const QJsonValue &value) { m_value = value; }
    QJsonValue type() const { return m_type; }
    void setType(const QJsonValue &value) { m_type = value; }

    // The record's "id" (not a property name the base can fill).
    QJsonValue curId() const { return m_curId; }
    // Overrides the base to pick up "id" as well; an input without it leaves curId() Undefined.
    void setAttributes(const QJsonValue &dataDic) override;

private:
    // The initialisers matter: a plain QJsonValue starts as Null, which could not be told from a
    // delivered null.
    QJsonValue m_name{QJsonValue::Undefined};
    QJsonValue m_dollId{QJsonValue::Undefined};
    QJsonValue m_date{QJsonValue::Undefined};
    QJsonValue m_pic{QJsonValue::Undefined};
    QJsonValue m_operation{QJsonValue::Undefined};
    QJsonValue m_message{QJsonValue::Undefined};
    QJsonValue m_value{QJsonValue::Undefined};
    QJsonValue m_type{QJsonValue::Undefined};
    QJsonValue m_curId{QJsonValue::Undefined};
};
