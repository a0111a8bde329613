#include "platform/store/SettingsStore.h"

#include "platform/store/BoundedFile.h"
#include "platform/store/IniTextFormat.h"

#include <QBuffer>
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
thread_local QString t_lastError; // why the calling thread's last refused write failed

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
    // Never destroyed: callers on any thread may hold it until the very end.
    static SettingsStore *const store = new SettingsStore(defaultFileName());
    return *store;
}

void SettingsStore::reload(const QString &fileName)
{
    QMutexLocker lock(&m_mutex);
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    m_values.clear();
    loadLocked();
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
    QMutexLocker lock(&m_mutex);
    loadLocked();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::loadLocked()
{
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // A missing or refused file is an empty store; IniTextFormat skips what it cannot read.
    const BoundedFile::Result file = BoundedFile::read(m_fileName, kMaxFileBytes);
    m_loadError = file.error;
    if (file.status == BoundedFile::Status::Read)
        IniTextFormat::parse(file.bytes, m_values);
}

QString SettingsStore::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileName;
}

QString SettingsStore::loadError() const
{
    QMutexLocker lock(&m_mutex);
    return m_loadError;
}

QString SettingsStore::lastError()
{
    return t_lastError;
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
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    IniTextFormat::write(text, values);
    // Never a file that the next start would refuse to read.
    if (text.size() > kMaxFileBytes) {
        t_lastError =
            QStringLiteral("%1: the settings would exceed %2 bytes").arg(m_fileName).arg(kMaxFileBytes);
        return false;
    }
    // Always beside the file and renamed over it, never the file itself in place (QSaveFile's direct-write
    // fall-back): a folder that takes no new file makes the write fail, and the only copy stays whole.
    QSaveFile file(m_fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        t_lastError = QStringLiteral("%1: %2").arg(m_fileName, file.errorString());
        return false;
    }
    // Flushed and checked before the commit: a commit after a failed buffered write (a full disk) would put
    // the temporary file, cut short, in place of the old one.
    if (file.write(text.data()) != text.size() || !file.flush()) {
        t_lastError = QStringLiteral("%1: %2").arg(m_fileName, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        t_lastError = QStringLiteral("%1: %2").arg(m_fileName, file.errorString());
        return false;
    }
    m_values = std::move(values);
    return true;
}

} // namespace clawplay
