#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace clawplay {

// The plain key-value settings of the application (the phone's "user defaults"): one INI file in the
// application's configuration folder, read once when the store opens. Only a regular file of at most
// kMaxFileBytes is read; anything else (a FIFO, a device, a folder, a huge file) is an empty store, and
// loadError() says why. Every write replaces the file (written beside it and renamed over it, synchronised
// to disk) before it returns, so a value written just before the process dies survives it; the file itself
// is never written in place, so a failed write cannot cut the only copy short. A write the disk refuses (or
// that would make the file larger than the cap) changes nothing, in memory or on disk, and the next write
// tries the disk again. Safe to use from any thread.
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

    // Settings are kilobytes: a larger file is not ours.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    QString fileName() const;
    // Why the file could not be read when the store opened; empty when it was read or did not exist.
    QString loadError() const;
    // Why the last write refused on the calling thread failed.
    static QString lastError();
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // An invalid or null value removes the key; any other is stored as text (flags "1"/"0", lists and maps
    // as compact JSON). Returns whether the file was written.
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);

private:
    // Only the data layer may read the application's store again from its file, in place (references to
    // it stay valid): the file name is looked up again too.
    friend class DataUtil;
    void reload(const QString &fileName);

    void loadLocked();
    // Writes `values` as the whole file; on success they become the store's values.
    bool commitLocked(QSettings::SettingsMap values);

    mutable QMutex m_mutex; // guards everything below
    QString m_fileName;
    QString m_loadError;
    QSettings::SettingsMap m_values;
};

} // namespace clawplay
