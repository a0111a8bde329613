/*
 * Reads the token fields as text through QVariant, so a value sent as a number still yields its
 * digits, where QJsonValue::toString() would give nothing.
 */
#include "signin/WXUserModel.h"

WXUserModel::WXUserModel(QObject *parent) : BaseModel(parent) {}

WXUserModel::~WXUserModel() = default;

QString WXUserModel::accessToken() const
{
    return m_access_token.toVariant().toString();
}

QString WXUserModel::refreshToken() const
{
    return m_refresh_token.toVariant().toString();
}

QString WXUserModel::openId() const
{
    return m_openid.toVariant().toString();
}
