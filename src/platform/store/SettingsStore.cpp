#include "platform/store/SettingsStore.h"

#include "platform/store/IniTextFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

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

SettingsStore::SettingsStore(const QString &fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    m_settings = std::make_unique<QSettings>(fileName, IniTextFormat::format());
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

QVariant SettingsStore::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key);
}

bool SettingsStore::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

bool SettingsStore::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariant> before = currentLocked(key);
    if (!value.isValid() || value.isNull())
        m_settings->remove(key);
    else
        m_settings->setValue(key, storedText(value));
    return syncOrRestoreLocked(key, before);
}

bool SettingsStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariant> before = currentLocked(key);
    m_settings->remove(key);
    return syncOrRestoreLocked(key, before);
}

std::optional<QVariant> SettingsStore::currentLocked(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

bool SettingsStore::syncOrRestoreLocked(const QString &key, const std::optional<QVariant> &before)
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    // Not written (a full or read-only disk). The store goes on answering what the file holds, as the
    // caller is told: the key goes back to what it was. The settings object keeps its error for good, so
    // it is opened again, and the next write succeeds once the disk takes it.
    if (before)
        m_settings->setValue(key, *before);
    else
        m_settings->remove(key);
    const QString fileName = m_settings->fileName();
    m_settings = std::make_unique<QSettings>(fileName, IniTextFormat::format());
    return false;
}

} // namespace clawplay
