#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

// Helpers of the sign-in tests: the alerts a screen put up, and dismissing them.
namespace signintest {

// The open alert whose text is `text` (any open alert for an empty text), or nullptr.
inline QMessageBox *findAlert(const QString &text = {})
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && (text.isEmpty() || box->text() == text))
            return box;
    }
    return nullptr;
}

inline int alertCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            ++count;
    }
    return count;
}

inline void closeAlerts()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            box->close();
    }
}

} // namespace signintest

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace signintest {

// The JSON body of one entry of the back-end's request log.
inline QJsonObject bodyOf(const QJsonValue &entry)
{
    const QJsonValue body = entry.toObject().value(QStringLiteral("body"));
    if (body.isObject())
        return body.toObject();
    return QJsonDocument::fromJson(body.toString().toUtf8()).object();
}

} // namespace signintest
