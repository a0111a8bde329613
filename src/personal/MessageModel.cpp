/*
 * Fills a message from JSON, storing its "id" as "curId" only when that field is present.
 */
#include "personal/MessageModel.h"

#include <QJsonObject>

void MessageModel::setAttributes(const QJsonValue &dataDic)
{
    BaseModel::setAttributes(dataDic);
    const QJsonObject object = dataDic.toObject();
    if (object.contains(QStringLiteral("id")))
        setDeclaredProperty(QStringLiteral("curId"), object.value(QStringLiteral("id")));
}
