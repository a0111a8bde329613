/*
 * Gathers the settings into one table of texts, first from an INI file and then from the command
 * line, and answers reads from it under a read-write lock. load() builds the table in a local
 * variable and puts it in place in one step, so a concurrent reader sees either the old settings
 * or the new ones. The typed getters go through value() on each call and turn the text into a size
 * or a flag there, falling back to a default when it is blank or malformed.
 */
#include "platform/core/AppConfig.h"

#include "platform/store/BoundedFile.h"
#include "platform/store/IniTextFormat.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>

namespace clawplay {

namespace {

const QString kGatewayKey = QStringLiteral("gateway");
const QString kScreenKey = QStringLiteral("screen");
const QString kPadKey = QStringLiteral("pad");
const char kConfigEnv[] = "CLAWPLAY_CONFIG";
// The program's settings are a few kilobytes of addresses and keys.
constexpr qint64 kMaxConfigFileBytes = 1024 * 1024;

void warn(const QString &text)
{
    QTextStream(stderr) << "clawplay: " << text << Qt::endl;
}

bool isTrue(const QString &text)
{
    // Case and surrounding blanks don't matter: " Yes " is true. Other texts, "on" among them, are
    // false, and so is the empty text of an unset key.
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes");
}

} // namespace

AppConfig &AppConfig::instance()
{
    static AppConfig config;
    return config;
}

// The parser takes the first argument for the program's name, so an empty list is replaced by one
// that holds just a name.
void AppConfig::load(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption gateway(QStringLiteral("gateway"), QStringLiteral("Gateway address."),
                                     QStringLiteral("URL"));
    const QCommandLineOption screen(QStringLiteral("screen"), QStringLiteral("Screen size in points."),
                                    QStringLiteral("WxH"));
    const QCommandLineOption pad(QStringLiteral("pad"), QStringLiteral("Behave as a tablet."));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Settings file (INI)."),
                                    QStringLiteral("FILE"));
    parser.addOptions({gateway, screen, pad, config});
    // parse(), not process(): unknown options (a test runner's, the platform's) must not end the program.
    if (!parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("clawplay")} : arguments))
        warn(parser.errorText());

    // An option that was not given reads as empty, which lets the environment variable and then
    // the default file have their turn.
    QString file = parser.value(config);
    if (file.isEmpty())
        file = qEnvironmentVariable(kConfigEnv);
    if (file.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // The default file is optional: it is taken only when it exists, so its absence brings no
        // warning.
        const QString candidate = QDir(folder).filePath(QStringLiteral("clawplay.ini"));
        if (!folder.isEmpty() && QFileInfo::exists(candidate))
            file = candidate;
    }

    QHash<QString, QString> values;
    if (!file.isEmpty()) {
        // The settings file's own reader: only a regular file of a sane size, and no typed value
        // ("@Variant(...)") is ever decoded, so a damaged file cannot make the program allocate gigabytes.
        const BoundedFile::Result read = BoundedFile::read(file, kMaxConfigFileBytes);
        QSettings::SettingsMap map;
        if (read.status != BoundedFile::Status::Read) {
            warn(QStringLiteral("cannot read config file %1").arg(read.error.isEmpty() ? file : read.error));
            // With the name cleared, configFile() reports that no file was read. The map stays
            // empty, and the command line still applies.
            file.clear();
        } else {
            IniTextFormat::parse(read.bytes, map);
        }
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QVariant &value = it.value();
            // A value with a comma reads back as a list; keep it as the text it was written as.
            if (value.typeId() == QMetaType::QStringList) {
                values.insert(it.key(), value.toStringList().join(QLatin1Char(',')));
            } else if (value.typeId() == QMetaType::QVariantList) {
                QStringList items;
                for (const QVariant &item : value.toList())
                    items.append(item.toString());
                values.insert(it.key(), items.join(QLatin1Char(',')));
            } else {
                values.insert(it.key(), value.toString());
            }
        }
    }

    // The options go in after the file's values, because insert() replaces what is already stored
    // under the key.
    if (parser.isSet(gateway))
        values.insert(kGatewayKey, parser.value(gateway));
    if (parser.isSet(screen))
        values.insert(kScreenKey, parser.value(screen));
    // The option can only switch tablet mode on; without it the file's value stands.
    if (parser.isSet(pad))
        values.insert(kPadKey, QStringLiteral("1"));
    // This only warns. The bad text stays in the table, and screenSize() falls back to the default
    // whenever it meets it.
    if (values.contains(kScreenKey) && !parseSize(values.value(kScreenKey)).isValid())
        warn(QStringLiteral("bad screen size \"%1\", using %2x%3")
                 .arg(values.value(kScreenKey))
                 .arg(DefaultScreenSize.width())
                 .arg(DefaultScreenSize.height()));

    // Taken only now, so readers are not held up while the file is read. The whole table is
    // replaced, including values set earlier through setValue().
    QWriteLocker lock(&m_lock);
    m_values = std::move(values);
    m_configFile = file;
}

QString AppConfig::value(const QString &key, const QString &fallback) const
{
    // The lock is not recursive, so the getters built on value() take none of their own.
    QReadLocker lock(&m_lock);
    const QString v = m_values.value(key);
    return v.isEmpty() ? fallback : v;
}

void AppConfig::setValue(const QString &key, const QString &value)
{
    QWriteLocker lock(&m_lock);
    m_values.insert(key, value);
}

QSize AppConfig::screenSize() const
{
    // Parsed on each call, so a size stored by setValue() counts from the next call on.
    const QSize size = parseSize(value(kScreenKey));
    return size.isValid() ? size : DefaultScreenSize;
}

bool AppConfig::isPad() const
{
    return isTrue(value(kPadKey));
}

QString AppConfig::gatewayUrl() const
{
    return value(kGatewayKey, DefaultGatewayUrl);
}

QString AppConfig::configFile() const
{
    QReadLocker lock(&m_lock);
    return m_configFile;
}

QSize AppConfig::parseSize(const QString &text)
{
    // Accepts "375x667" and " 375 X 667 ". Five digits at most keep the number within an int.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX]\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return {};
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    // QSize regards 0x0 as valid, so zero sides are turned away here; a default QSize is the
    // invalid one that callers test for.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

} // namespace clawplay
