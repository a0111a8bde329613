#pragma once

#include "services/BaseModel.h"

#include <QColor>
#include <QJsonValue>
#include <QList>

// One past game of "record/game/list", each value kept as delivered.
class GameRecordModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GameRecordModel)
    Q_PROPERTY(QJsonValue createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(QJsonValue dollName READ dollName WRITE setDollName)
    Q_PROPERTY(QJsonValue dollPic READ dollPic WRITE setDollPic)
    Q_PROPERTY(QJsonValue catchStatus READ catchStatus WRITE setCatchStatus)
public:
    explicit GameRecordModel(QObject *parent = nullptr);
    ~GameRecordModel() override;

    QJsonValue createTime() const { return m_createTime; }
    void setCreateTime(const QJsonValue &value) { m_createTime = value; }
    QJsonValue dollName() const { return m_dollName; }
    void setDollName(const QJsonValue &value) { m_dollName = value; }
    QJsonValue dollPic() const { return m_dollPic; }
    void setDollPic(const QJsonValue &value) { m_dollPic = value; }
    QJsonValue catchStatus() const { return m_catchStatus; }
    void setCatchStatus(const QJsonValue &value) { m_catchStatus = value; }

    // The result as shown: "抓取成功" for "2", "抓取失败" for "0" and "3", "" for any other code.
    QString resultText() const;
    QColor resultColour() const;

    // One model per object among the entries of the records array that one page takes (the paging rule's
    // cap), in order, parented to `parent`; other values give none.
    static QList<GameRecordModel *> modelsFrom(const QJsonValue &records, QObject *parent);

private:
    QJsonValue m_createTime{QJsonValue::Undefined};
    QJsonValue m_dollName{QJsonValue::Undefined};
    QJsonValue m_dollPic{QJsonValue::Undefined};
    QJsonValue m_catchStatus{QJsonValue::Undefined};
};
