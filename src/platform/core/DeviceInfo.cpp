/*
 * Answers questions about the machine, the user's language and the program from Qt, uname() and
 * the settings. Most answers are read anew on each call; the vendor identifier is the exception,
 * kept in a file or, failing that, in memory. The hardware and IPv4 addresses rely on the same
 * choice of network interface.
 */
#include "platform/core/DeviceInfo.h"

#include "platform/core/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QMutex>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include <sys/utsname.h>

namespace clawplay {

namespace {

// Picks the first non-loopback interface with a non-zero hardware address, in the order Qt lists
// them. Without one it returns an invalid interface with no addresses, which macAddress() turns
// into "" and ipv4Address() into "error".
QNetworkInterface firstInterface()
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString mac = iface.hardwareAddress();
        if (mac.isEmpty() || mac == QLatin1String("00:00:00:00:00:00"))
            continue;
        return iface;
    }
    return {};
}

bool isUuidText(const QString &text)
{
    // Only upper-case digits match, so the caller must convert the text first.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return form.match(text).hasMatch();
}

} // namespace

QString DeviceInfo::hardwareModel()
{
    struct utsname name
    {
    };
    // A non-zero result means that uname() failed and the structure holds nothing usable.
    if (::uname(&name) != 0)
        return QSysInfo::currentCpuArchitecture();
    return QString::fromLocal8Bit(name.machine);
}

QString DeviceInfo::deviceModel()
{
    return QStringLiteral("Desktop");
}

QString DeviceInfo::osName()
{
    return QSysInfo::productType();
}

QString DeviceInfo::osVersion()
{
    return QSysInfo::productVersion();
}

QString DeviceInfo::preferredLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    // Without a list of languages, the name of the system locale serves instead.
    const QLocale locale(languages.isEmpty() ? QLocale::system().name() : languages.first());
    if (locale.language() == QLocale::C)
        return QStringLiteral("en-US");
    // Language, script when it tells something (always for Chinese, whose two scripts both are common;
    // for others only when not the language's usual one), territory: "zh-Hans-CN", "zh-Hant-TW", "en-US".
    QStringList parts{QLocale::languageToCode(locale.language())};
    // Simplified Chinese in China gives "zh-Hans-CN" although that script is the usual one.
    // English in the US drops its usual Latin script: "en-US". Serbian in Latin script keeps it,
    // as Cyrillic is the default there: "sr-Latn-RS".
    const bool chinese = locale.language() == QLocale::Chinese;
    if (locale.script() != QLocale::AnyScript &&
        (chinese || locale.script() != QLocale(locale.language()).script()))
        parts << QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        parts << QLocale::territoryToCode(locale.territory());
    return parts.join(QLatin1Char('-'));
}

QString DeviceInfo::screenResolution()
{
    // Stays 1 when there is no GUI application or no screen. At a ratio of 2 the size 375x667
    // gives "750x1334"; at 1.5 it gives "562.5x1000.5".
    qreal scale = 1.0;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            scale = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    }
    const QSize points = AppConfig::instance().screenSize();
    return QString::asprintf("%gx%g", points.width() * scale, points.height() * scale);
}

QString DeviceInfo::carrierName()
{
    return {};
}

QString DeviceInfo::advertisingIdentifier()
{
    return {};
}

QString DeviceInfo::macAddress()
{
    return firstInterface().hardwareAddress().toUpper();
}

QString DeviceInfo::ipv4Address()
{
    const QNetworkInterface iface = firstInterface();
    for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip().toString();
    }
    return QStringLiteral("error");
}

QString DeviceInfo::identifierForVendor()
{
    // Guards the file and `unsaved`: first calls may race from several threads.
    static QMutex mutex;
    // Used when the file cannot be written, so that the value still stays the same for this run.
    static QString unsaved;
    // Held to the end, so a second thread waits and then finds the identifier that the first one
    // stored.
    QMutexLocker lock(&mutex);

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("device-id"));
    QFile in(path);
    if (!folder.isEmpty() && in.open(QIODevice::ReadOnly)) {
        // 64 bytes are enough for the 36 characters and the line end, and bound the read of a
        // damaged file. Text that fails the check is ignored, and the code below supplies an
        // identifier.
        const QString stored = QString::fromLatin1(in.read(64)).trimmed().toUpper();
        if (isUuidText(stored))
            return stored;
    }
    // Comes before making a new one: once a write has failed, later calls repeat this value and do
    // not try to write again.
    if (!unsaved.isEmpty())
        return unsaved;

    // Upper-cased here as well, so the first call returns the same text that later calls read from
    // the file.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write
        // leaves no half identifier under the real name.
        QSaveFile out(path);
        const QByteArray line = made.toLatin1() + '\n';
        // Flushed before the commit: after a failed write (a full disk) it would still put an empty file
        // in place, and the next call would make another identifier.
        if (out.open(QIODevice::WriteOnly) && out.write(line) == line.size() && out.flush() && out.commit())
            return made;
    }
    unsaved = made;
    return made;
}

QString DeviceInfo::appVersion()
{
    return QCoreApplication::applicationVersion();
}

QString DeviceInfo::buildVersion()
{
    if (const QCoreApplication *app = QCoreApplication::instance()) {
        // An unset property reads as empty text, which leads to the version below.
        const QString build = app->property("build").toString();
        if (!build.isEmpty())
            return build;
    }
    return appVersion();
}

} // namespace clawplay
