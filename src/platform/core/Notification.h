#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace clawplay {

// One posted notification: a name, an optional object (a QObject or any value) and user information.
// The user information keeps the form it was posted in (a QJsonObject stays a QJsonObject, so "null" and
// "missing" stay apart); the other form is converted on demand. Copies are cheap (implicit sharing).
class Notification final
{
public:
    Notification() = default;
    Notification(const QString &name, QObject *object, const QVariantMap &userInfo);
    Notification(const QString &name, QObject *object, const QJsonObject &userInfo);
    Notification(const QString &name, const QVariant &objectValue, const QVariantMap &userInfo);
    Notification(const QString &name, const QVariant &objectValue, const QJsonObject &userInfo);

    QString name() const { return m_name; }
    // The posting QObject; null when none was given or it has been destroyed since (read it only on the
    // thread the object lives on, or while the poster keeps it alive).
    QObject *object() const { return m_object.data(); }
    // A non-QObject value given as the object; invalid when a QObject (or nothing) was given.
    QVariant objectValue() const { return m_objectValue; }
    QVariantMap userInfo() const;
    QJsonObject userInfoJson() const;
    bool hasJsonUserInfo() const { return m_isJson; }

private:
    QString m_name;
    QPointer<QObject> m_object;
    QVariant m_objectValue;
    QVariantMap m_userInfo;
    QJsonObject m_userInfoJson;
    bool m_isJson = false;
};

} // namespace clawplay
