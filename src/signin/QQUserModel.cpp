#include "signin/QQUserModel.h"

#include "services/BaseModel.h"

QQUserModel QQUserModel::fromJson(const QJsonObject &object)
{
    QQUserModel model;
    BaseModel::fill(&model, QQUserModel::staticMetaObject, object);
    return model;
}
