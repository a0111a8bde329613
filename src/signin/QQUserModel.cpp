/*
 * Reads a profile value by its property name at run time and turns it into text.
 */
#include "signin/QQUserModel.h"

QQUserModel::QQUserModel(QObject *parent) : BaseModel(parent) {}

QQUserModel::~QQUserModel() = default;

QString QQUserModel::text(const char *key) const
{
    // An unknown key yields an invalid variant, which converts to a null QJsonValue and so to
    // empty text.
    const QJsonValue value = property(key).value<QJsonValue>();
    if (value.isUndefined() || value.isNull())
        return {};
    return value.toVariant().toString();
}
