#pragma once

#include "Alerts.h"
#include "platform/ui/AlertController.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

// Helpers of the sign-in tests: the alerts a screen put up, and dismissing them.
namespace signintest {

// The open alert whose message is `text` (any open alert for an empty text), or nullptr.
inline clawplay::AlertController *findAlert(const QString &text = {})
{
    for (clawplay::AlertController *alert : visibleAlerts()) {
        if (text.isEmpty() || alert->message() == text)
            return alert;
    }
    return nullptr;
}

inline int alertCount()
{
    return int(visibleAlerts().size());
}

inline void closeAlerts()
{
    dismissAlerts();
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

// main() of a sign-in test: the stores and data folders in a folder of the test's own, so that a test
// never reads or writes a player's settings (or another test's), then the usual QtTest main.
#define SIGNIN_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        const QDir dir(home.path());                                                                         \
        qputenv("CLAWPLAY_SETTINGS_FILE", dir.filePath(QStringLiteral("settings.ini")).toUtf8());            \
        qputenv("CLAWPLAY_SECURE_STORE", "file");                                                            \
        qputenv("CLAWPLAY_SECURE_DIR", dir.filePath(QStringLiteral("secure")).toUtf8());                     \
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());                             \
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());                         \
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());                           \
        qunsetenv("CLAWPLAY_CONFIG");                                                                        \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
