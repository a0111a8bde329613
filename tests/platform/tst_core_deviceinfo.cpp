/*
 * Checks the facts DeviceInfo reports about the machine, the program and the user. Where a value
 * depends on the computer, only its form is checked or it is compared with the system's own
 * answer; where it can be steered, the test steers it through the id file, the application object
 * or AppConfig. The id tests read and overwrite the very file DeviceInfo keeps, inside Qt's test
 * folders. The locale is fixed in main() before the application exists.
 */
#include "platform/core/AppConfig.h"
#include "platform/core/DeviceInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <sys/utsname.h>

using namespace clawplay;

class TestDeviceInfo final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void identifierForVendorIsStableAndKept();
    void identifierForVendorReplacesADamagedFile();
    void networkFacts();
    void systemAndProgramFacts();
    void screenResolutionIsInPixels();
    void preferredLanguageIsATag();

private:
    // Must name the same file that DeviceInfo uses, since the tests both read it and damage it.
    QString idPath() const;
};

void TestDeviceInfo::initTestCase()
{
    // Has to come before idPath() is used: the path depends on test mode, and without it the
    // user's real id would be deleted.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(idPath());
}

QString TestDeviceInfo::idPath() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("device-id");
}

void TestDeviceInfo::identifierForVendorIsStableAndKept()
{
    // Upper-case hex digits in groups of 8, 4, 4, 4 and 12.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    // No file exists after initTestCase(), so this call has to make an id and store it.
    const QString first = DeviceInfo::identifierForVendor();
    QVERIFY2(uuid.match(first).hasMatch(), qPrintable(first));
    QCOMPARE(DeviceInfo::identifierForVendor(), first);
    QFile file(idPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared with the spaces and line ends trimmed, so the file may end in a newline.
    QCOMPARE(QString::fromLatin1(file.readAll()).trimmed(), first);
}

void TestDeviceInfo::identifierForVendorReplacesADamagedFile()
{
    const QString before = DeviceInfo::identifierForVendor();
    QFile file(idPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The damage is done after an id was already handed out in this process, so the next call
    // passes only if the file is looked at again rather than answered from memory.
    file.write("not an id");
    file.close();
    const QString after = DeviceInfo::identifierForVendor();
    // 32 hex digits and 4 dashes.
    QCOMPARE(after.size(), 36);
    QVERIFY(after != before);
    QCOMPARE(DeviceInfo::identifierForVendor(), after); // and kept from now on

    // A lower-case id written by hand is read back in upper case.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("0a1b2c3d-0000-4000-8000-00000000abcd\n");
    file.close();
    QCOMPARE(DeviceInfo::identifierForVendor(), QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD"));
}

// The outcome depends on the machine's network, so a computer without one passes too, provided the
// answers have the agreed form.
void TestDeviceInfo::networkFacts()
{
    const QString mac = DeviceInfo::macAddress();
    QVERIFY2(mac.isEmpty() || QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(mac).hasMatch(),
             qPrintable(mac));
    const QString ip = DeviceInfo::ipv4Address();
    // "error" is the answer when there is no usable address; otherwise it has to parse as IPv4 and
    // not be the machine's own loopback.
    if (ip != QLatin1String("error")) {
        QHostAddress address;
        QVERIFY2(address.setAddress(ip) && address.protocol() == QAbstractSocket::IPv4Protocol,
                 qPrintable(ip));
        QVERIFY(!address.isLoopback());
    }
    // The two answers have to agree: without a hardware address there can be no IP address either.
    if (mac.isEmpty())
        QCOMPARE(ip, QStringLiteral("error"));
    // These are expected to be empty strings, not placeholders.
    QCOMPARE(DeviceInfo::carrierName(), QString());
    QCOMPARE(DeviceInfo::advertisingIdentifier(), QString());
}

void TestDeviceInfo::systemAndProgramFacts()
{
    struct utsname name
    {
    };
    // The system call fills the struct, and its machine field is the independent value for the
    // model check.
    QCOMPARE(::uname(&name), 0);
    QCOMPARE(DeviceInfo::hardwareModel(), QString::fromLocal8Bit(name.machine));
    QVERIFY(!DeviceInfo::osName().isEmpty());
    QVERIFY(!DeviceInfo::deviceModel().isEmpty());

    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
    QCOMPARE(DeviceInfo::appVersion(), QStringLiteral("2.3.1"));
    // Checked before the property is set below: without a build number the version stands in for
    // it. Swapping the two steps would lose this case, as the property stays on the application.
    QCOMPARE(DeviceInfo::buildVersion(), QStringLiteral("2.3.1")); // no build number given
    qApp->setProperty("build", QStringLiteral("231"));
    QCOMPARE(DeviceInfo::buildVersion(), QStringLiteral("231"));
}

void TestDeviceInfo::screenResolutionIsInPixels()
{
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    AppConfig::instance().load({"app"});
    // The configured size times the screen's pixel ratio: at a ratio of 2, 375x667 gives 750x1334.
    // With %g whole numbers carry no decimal point.
    QCOMPARE(DeviceInfo::screenResolution(), QString::asprintf("%gx%g", 375 * scale, 667 * scale));
    AppConfig::instance().load({"app", "--screen", "414x736"});
    QCOMPARE(DeviceInfo::screenResolution(), QString::asprintf("%gx%g", 414 * scale, 736 * scale));
    // Puts the default size back, since AppConfig is shared with whatever runs next.
    AppConfig::instance().load({"app"});
}

// The locale zh_CN names no script, so "Hans" has to be worked out from the language and the
// territory.
void TestDeviceInfo::preferredLanguageIsATag()
{
    // LANG is set for this process in main(): the system locale's first UI language, as a BCP 47 tag
    // with the script that tells Chinese apart.
    QCOMPARE(DeviceInfo::preferredLanguage(), QStringLiteral("zh-Hans-CN"));
}

// Written by hand because QTEST_MAIN would create the application before the locale could be set.
int main(int argc, char *argv[])
{
    // The system locale is read once, when the application starts.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANG", "zh_CN.UTF-8");
    // LANGUAGE can list other interface languages that go ahead of LANG, so one from the user's
    // shell would change the result.
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TestDeviceInfo test;
    // The number of failed tests becomes the exit code, as with the ready-made main.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core_deviceinfo.moc"
