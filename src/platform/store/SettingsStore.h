#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace clawplay {

// The plain key-value settings of the application (the phone's "user defaults"): one INI file in the
// application's configuration folder, read once when the store opens. Every write replaces the file
// (written beside it and renamed over it, synchronised to disk) before it returns, so a value written just
// before the process dies survives it. A write the disk refuses changes nothing, in memory or on disk, and
// the next write tries the disk again. Safe to use from any thread.
class SettingsStore final
{
public:
    // The application's store, created on first use. Its file is fileName() of the default location.
    static SettingsStore &standard();
    static QString defaultFileName();

    explicit SettingsStore(const QString &fileName);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString fileName() const;
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // An invalid or null value removes the key; any other is stored as text (flags "1"/"0", lists and maps
    // as compact JSON). Returns whether the file was written.
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);

private:
    // Only the data layer may drop the application's store (the next standard() reads the file again).
    friend class DataUtil;
    static void resetStandard();

    // Writes `values` as the whole file; on success they become the store's values.
    bool commitLocked(QSettings::SettingsMap values);

    const QString m_fileName;
    mutable QMutex m_mutex; // guards m_values
    QSettings::SettingsMap m_values;
};

} // namespace clawplay
