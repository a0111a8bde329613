#include "platform/store/SettingsStore.h"

#include "platform/store/IniTextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace clawplay {

namespace {
QMutex g_standardMutex;
std::unique_ptr<SettingsStore> g_standard; // guarded by g_standardMutex

// Every value goes to the file as text: flags "1"/"0", numbers in decimal, lists and maps as compact JSON.
// QSettings would otherwise write a type marker ("@Invalid()" for an empty list, "@Variant(...)" for
// others) that no other reader of the file understands.
QString storedText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QStringList:
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(value.toStringList())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
    case QMetaType::QJsonArray:
        return QString::fromUtf8(QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QJsonObject:
        return QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        if (json.isArray() || json.isObject())
            return storedText(json.toVariant());
        return json.toVariant().toString();
    }
    default:
        return value.toString();
    }
}
} // namespace

SettingsStore &SettingsStore::standard()
{
    QMutexLocker lock(&g_standardMutex);
    if (!g_standard)
        g_standard = std::make_unique<SettingsStore>(defaultFileName());
    return *g_standard;
}

void SettingsStore::resetStandard()
{
    QMutexLocker lock(&g_standardMutex);
    g_standard.reset();
}

QString SettingsStore::defaultFileName()
{
    const QString override = qEnvironmentVariable("CLAWPLAY_SETTINGS_FILE");
    if (!override.isEmpty())
        return override;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/defaults.ini");
}

SettingsStore::SettingsStore(const QString &fileName) : m_fileName(QFileInfo(fileName).absoluteFilePath())
{
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // A missing or unreadable file is an empty store; IniTextFormat skips what it cannot read.
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly))
        IniTextFormat::read(file, m_values);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() const
{
    return m_fileName;
}

QVariant SettingsStore::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

bool SettingsStore::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

bool SettingsStore::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return remove(key);
    QMutexLocker lock(&m_mutex);
    QSettings::SettingsMap values = m_values;
    values.insert(key, storedText(value));
    return commitLocked(std::move(values));
}

bool SettingsStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    QSettings::SettingsMap values = m_values;
    // The key and, as with a settings group, every key under it.
    const QString group = key + QLatin1Char('/');
    for (auto it = values.begin(); it != values.end();)
        it = it.key() == key || it.key().startsWith(group) ? values.erase(it) : std::next(it);
    return commitLocked(std::move(values));
}

bool SettingsStore::commitLocked(QSettings::SettingsMap values)
{
    QSaveFile file(m_fileName);
    // A folder that takes no new file but holds a writable settings file: write the file in place.
    file.setDirectWriteFallback(true);
    // Unbuffered: a write the disk refuses fails at once, so the commit below gives the file up instead of
    // renaming a short file over the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !IniTextFormat::write(file, values) ||
        !file.commit())
        return false;
    m_values = std::move(values);
    return true;
}

} // namespace clawplay
