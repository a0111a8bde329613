#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// The QQ user profile as the QQ service delivers it.
class QQUserModel final
{
    Q_GADGET
    Q_PROPERTY(QString ret MEMBER ret)
    Q_PROPERTY(QString msg MEMBER msg)
    Q_PROPERTY(QString is_lost MEMBER is_lost)
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString gender MEMBER gender)
    Q_PROPERTY(QString province MEMBER province)
    Q_PROPERTY(QString city MEMBER city)
    Q_PROPERTY(QString figureurl MEMBER figureurl)
    Q_PROPERTY(QString figureurl_1 MEMBER figureurl_1)
    Q_PROPERTY(QString figureurl_2 MEMBER figureurl_2)
    Q_PROPERTY(QString figureurl_qq_1 MEMBER figureurl_qq_1)
    Q_PROPERTY(QString figureurl_qq_2 MEMBER figureurl_qq_2)
    Q_PROPERTY(QString is_yellow_vip MEMBER is_yellow_vip)
    Q_PROPERTY(QString vip MEMBER vip)
    Q_PROPERTY(QString yellow_vip_level MEMBER yellow_vip_level)
    Q_PROPERTY(QString level MEMBER level)
    Q_PROPERTY(QString is_yellow_year_vip MEMBER is_yellow_year_vip)
public:
    static QQUserModel fromJson(const QJsonObject &object);

    QString ret;
    QString msg;
    QString is_lost;
    QString nickname;
    QString gender;
    QString province;
    QString city;
    QString figureurl;
    QString figureurl_1;
    QString figureurl_2;
    QString figureurl_qq_1;
    QString figureurl_qq_2;
    QString is_yellow_vip;
    QString vip;
    QString yellow_vip_level;
    QString level;
    QString is_yellow_year_vip;
};
