#pragma once

#include "platform/ui/list/ListPaging.h"
#include "services/BaseModel.h"

#include <QColor>
#include <QJsonValue>
#include <QList>
#include <QString>

// One won doll of a "dollList" reply, each value kept as delivered. `isSelected` is local: the doll's
// selection on the shipping request, never in a reply.
class MyDollModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyDollModel)
    Q_PROPERTY(QJsonValue coinValue READ coinValue WRITE setCoinValue)
    Q_PROPERTY(QJsonValue createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(QJsonValue dollId READ dollId WRITE setDollId)
    Q_PROPERTY(QJsonValue dollName READ dollName WRITE setDollName)
    Q_PROPERTY(QJsonValue dollPic READ dollPic WRITE setDollPic)
    Q_PROPERTY(QJsonValue shippingStatus READ shippingStatus WRITE setShippingStatus)
    Q_PROPERTY(QJsonValue expressNumber READ expressNumber WRITE setExpressNumber)
    Q_PROPERTY(QJsonValue expressName READ expressName WRITE setExpressName)
    Q_PROPERTY(QJsonValue isSelected READ isSelectedValue WRITE setIsSelectedValue)
public:
    explicit MyDollModel(QObject *parent = nullptr);
    ~MyDollModel() override;

    QJsonValue coinValue() const { return m_coinValue; }
    void setCoinValue(const QJsonValue &value) { m_coinValue = value; }
    QJsonValue createTime() const { return m_createTime; }
    void setCreateTime(const QJsonValue &value) { m_createTime = value; }
    QJsonValue dollId() const { return m_dollId; }
    void setDollId(const QJsonValue &value) { m_dollId = value; }
    QJsonValue dollName() const { return m_dollName; }
    void setDollName(const QJsonValue &value) { m_dollName = value; }
    QJsonValue dollPic() const { return m_dollPic; }
    void setDollPic(const QJsonValue &value) { m_dollPic = value; }
    QJsonValue shippingStatus() const { return m_shippingStatus; }
    void setShippingStatus(const QJsonValue &value) { m_shippingStatus = value; }
    QJsonValue expressNumber() const { return m_expressNumber; }
    void setExpressNumber(const QJsonValue &value) { m_expressNumber = value; }
    QJsonValue expressName() const { return m_expressName; }
    void setExpressName(const QJsonValue &value) { m_expressName = value; }

    bool isSelected() const { return m_isSelected.toBool(); }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    QJsonValue isSelectedValue() const { return m_isSelected; }
    void setIsSelectedValue(const QJsonValue &value) { m_isSelected = value; }

    // The status code as text ("%@"), so the number 1 and the text "1" are the same status.
    QString statusCode() const;
    // A value for the player: its text form, or "" for a missing, null or non-scalar value.
    static QString shown(const QJsonValue &value);

    // One model per object among the entries of a "dollList" array that a list asking for `asked` rows
    // takes (the paging rule's cap), in order, parented to `parent`; other values give none.
    static QList<MyDollModel *> modelsFrom(const QJsonValue &dollList, QObject *parent,
                                           qint64 asked = clawplay::ListPaging::kPageSize);

    // The status table: label text and colour, and the detail screen a tap opens; an unknown code gives
    // "" and an invalid colour.
    static QString statusText(const QString &code);
    static QColor statusColour(const QString &code);
    static QString detailIdentifier(const QString &code);

private:
    QJsonValue m_coinValue{QJsonValue::Undefined};
    QJsonValue m_createTime{QJsonValue::Undefined};
    QJsonValue m_dollId{QJsonValue::Undefined};
    QJsonValue m_dollName{QJsonValue::Undefined};
    QJsonValue m_dollPic{QJsonValue::Undefined};
    QJsonValue m_shippingStatus{QJsonValue::Undefined};
    QJsonValue m_expressNumber{QJsonValue::Undefined};
    QJsonValue m_expressName{QJsonValue::Undefined};
    QJsonValue m_isSelected{QJsonValue::Undefined};
};
