#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QString>

// Points every per-user folder of the program at this test's own empty home ($CLAWPLAY_TEST_HOME, set by
// CTest), and forces the file form of the secure store. Call from initTestCase().
inline QString prepareServicesTestHome()
{
    QString home = qEnvironmentVariable("CLAWPLAY_TEST_HOME");
    if (home.isEmpty())
        home =
            QDir::tempPath() + QStringLiteral("/clawplay-test-home-") + QCoreApplication::applicationName();
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    qputenv("CLAWPLAY_SECURE_STORE", "file");
    qunsetenv("CLAWPLAY_SECURE_DIR");
    qunsetenv("CLAWPLAY_SETTINGS_FILE");
    QCoreApplication::setOrganizationName(QStringLiteral("ClawPlayTest"));
    return home;
}
