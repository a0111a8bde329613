/*
 * Stores a notification's user information in the one form it was given in. The constructor chosen
 * sets m_isJson, which tells the getters which of the two fields is filled.
 */
#include "platform/core/Notification.h"

namespace clawplay {

Notification::Notification(const QString &name, QObject *object, const QVariantMap &userInfo)
    : m_name(name), m_object(object), m_userInfo(userInfo)
{
}

Notification::Notification(const QString &name, QObject *object, const QJsonObject &userInfo)
    : m_name(name), m_object(object), m_userInfoJson(userInfo), m_isJson(true)
{
}

Notification::Notification(const QString &name, const QVariant &objectValue, const QVariantMap &userInfo)
    : m_name(name), m_objectValue(objectValue), m_userInfo(userInfo)
{
}

Notification::Notification(const QString &name, const QVariant &objectValue, const QJsonObject &userInfo)
    : m_name(name), m_objectValue(objectValue), m_userInfoJson(userInfo), m_isJson(true)
{
}

QVariantMap Notification::userInfo() const
{
    // The other form is converted on each call and not kept, so hold on to the result when reading
    // several entries.
    return m_isJson ? m_userInfoJson.toVariantMap() : m_userInfo;
}

QJsonObject Notification::userInfoJson() const
{
    return m_isJson ? m_userInfoJson : QJsonObject::fromVariantMap(m_userInfo);
}

} // namespace clawplay
