/*
 * Holds one QQ profile as raw JSON values, each exposed as a Qt property bound straight to its
 * member. The property names double as the keys that text() looks up at run time, so renaming one
 * compiles cleanly but makes lookups by the old name return empty text. Values keep their JSON
 * type until text() converts them, so a number and a string can both be stored in the same field.
 */
#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

// The QQ user profile as the QQ service delivers it.
class QQUserModel final : public clawplay::BaseModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QQUserModel)
    Q_PROPERTY(QJsonValue ret MEMBER m_ret)
    Q_PROPERTY(QJsonValue msg MEMBER m_msg)
    Q_PROPERTY(QJsonValue is_lost MEMBER m_is_lost)
    Q_PROPERTY(QJsonValue nickname MEMBER m_nickname)
    Q_PROPERTY(QJsonValue gender MEMBER m_gender)
    Q_PROPERTY(QJsonValue province MEMBER m_province)
    Q_PROPERTY(QJsonValue city MEMBER m_city)
    Q_PROPERTY(QJsonValue figureurl MEMBER m_figureurl)
    Q_PROPERTY(QJsonValue figureurl_1 MEMBER m_figureurl_1)
    Q_PROPERTY(QJsonValue figureurl_2 MEMBER m_figureurl_2)
    Q_PROPERTY(QJsonValue figureurl_qq_1 MEMBER m_figureurl_qq_1)
    Q_PROPERTY(QJsonValue figureurl_qq_2 MEMBER m_figureurl_qq_2)
    Q_PROPERTY(QJsonValue is_yellow_vip MEMBER m_is_yellow_vip)
    Q_PROPERTY(QJsonValue vip MEMBER m_vip)
    Q_PROPERTY(QJsonValue yellow_vip_level MEMBER m_yellow_vip_level)
    Q_PROPERTY(QJsonValue level MEMBER m_level)
    Q_PROPERTY(QJsonValue is_yellow_year_vip MEMBER m_is_yellow_year_vip)
public:
    explicit QQUserModel(QObject *parent = nullptr);
    ~QQUserModel() override;

    // A profile value as text: numbers in decimal, the empty text when the profile lacks it.
    QString text(const char *key) const;

private:
    // A default-constructed QJsonValue is null, not undefined, so a field that was not filled in
    // takes the empty-text branch of text(). The properties have no NOTIFY signal, so a change to
    // a field is not announced.
    QJsonValue m_ret;
    QJsonValue m_msg;
    QJsonValue m_is_lost;
    QJsonValue m_nickname;
    QJsonValue m_gender;
    QJsonValue m_province;
    QJsonValue m_city;
    QJsonValue m_figureurl;
    QJsonValue m_figureurl_1;
    QJsonValue m_figureurl_2;
    QJsonValue m_figureurl_qq_1;
    QJsonValue m_figureurl_qq_2;
    QJsonValue m_is_yellow_vip;
    QJsonValue m_vip;
    QJsonValue m_yellow_vip_level;
    QJsonValue m_level;
    QJsonValue m_is_yellow_year_vip;
};
