/*
 * Fills the message from a reply object and adds the two keys whose names differ from the
 * properties.
 */
#include "personal/PlatformMsgModel.h"

#include <QJsonObject>

void PlatformMsgModel::setAttributes(const QJsonValue &dataDic)
{
    BaseModel::setAttributes(dataDic);
    const QJsonObject object = dataDic.toObject();
    // Tested first, so a missing key does not overwrite the held value.
    if (object.contains(QStringLiteral("id")))
        setDeclaredProperty(QStringLiteral("msgId"), object.value(QStringLiteral("id")));
    if (object.contains(QStringLiteral("status")))
        setDeclaredProperty(QStringLiteral("readStatus"), object.value(QStringLiteral("status")));
}
