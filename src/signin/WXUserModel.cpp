#include "signin/WXUserModel.h"

#include "services/BaseModel.h"

WXUserModel WXUserModel::fromJson(const QJsonObject &object)
{
    WXUserModel model;
    BaseModel::fill(&model, WXUserModel::staticMetaObject, object);
    return model;
}
