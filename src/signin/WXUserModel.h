#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

// WeChat's token reply ("/sns/oauth2/access_token"), named as WeChat names its keys.
class WXUserModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WXUserModel)
    Q_PROPERTY(QJsonValue access_token MEMBER m_access_token)
    Q_PROPERTY(QJsonValue expires_in MEMBER m_expires_in)
    Q_PROPERTY(QJsonValue refresh_token MEMBER m_refresh_token)
    Q_PROPERTY(QJsonValue openid MEMBER m_openid)
    Q_PROPERTY(QJsonValue scope MEMBER m_scope)
    Q_PROPERTY(QJsonValue unionid MEMBER m_unionid)
public:
    explicit WXUserModel(QObject *parent = nullptr);
    ~WXUserModel() override;

    // The values as text; a missing one is the empty text.
    QString accessToken() const;
    QString refreshToken() const;
    QString openId() const;

private:
    QJsonValue m_access_token;
    QJsonValue m_expires_in;
    QJsonValue m_refresh_token;
    QJsonValue m_openid;
    QJsonValue m_scope;
    QJsonValue m_unionid;
};
