#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// WeChat's token reply ("/sns/oauth2/access_token"), named as WeChat names its keys.
class WXUserModel final
{
    Q_GADGET
    Q_PROPERTY(QString access_token MEMBER access_token)
    Q_PROPERTY(QString expires_in MEMBER expires_in)
    Q_PROPERTY(QString refresh_token MEMBER refresh_token)
    Q_PROPERTY(QString openid MEMBER openid)
    Q_PROPERTY(QString scope MEMBER scope)
    Q_PROPERTY(QString unionid MEMBER unionid)
public:
    static WXUserModel fromJson(const QJsonObject &object);

    QString access_token;
    QString expires_in;
    QString refresh_token;
    QString openid;
    QString scope;
    QString unionid;
};
