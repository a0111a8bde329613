/*
 * Plain value holder for one table row, filled by StreamLogTable::selectAll and read by
 * StreamInfoManager.
 */
#pragma once

#include "services/BaseModel.h"

namespace clawplay {

// One stored stream report: its row number ("id") and its text.
class StreamLogInfoModel final : public BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamLogInfoModel)
    Q_PROPERTY(QJsonValue itemId READ itemId WRITE setItemId)
    Q_PROPERTY(QJsonValue streamInfoMsg READ streamInfoMsg WRITE setStreamInfoMsg)
public:
    explicit StreamLogInfoModel(QObject *parent = nullptr) : BaseModel(parent) {}

    QJsonValue itemId() const { return m_itemId; }
    void setItemId(const QJsonValue &value) { m_itemId = value; }
    QJsonValue streamInfoMsg() const { return m_streamInfoMsg; }
    void setStreamInfoMsg(const QJsonValue &value) { m_streamInfoMsg = value; }

private:
    // Undefined marks a field that was never set, which differs from a JSON null; toString() gives
    // an empty text for either.
    QJsonValue m_itemId{QJsonValue::Undefined};
    QJsonValue m_streamInfoMsg{QJsonValue::Undefined};
};

} // namespace clawplay
