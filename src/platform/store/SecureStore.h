#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace clawplay {

// Credentials (session token, stored sign-in, outside-service keys, the device identifier). Backed by the
// Secret Service through QtKeychain when one answers on the session bus, else by a JSON file of mode 0600
// in a folder of mode 0700, replaced atomically on every write. Values are read from memory after their
// first load; every write reaches its backend before it returns. Safe to use from any thread.
//
// Keychain jobs run on a thread of their own and the caller waits for the answer (bounded): no access ever
// runs an event loop of its own, so nothing queued on the caller's thread can run in the middle of one.
// A credentials file that exists but cannot be read (not a regular file, larger than kMaxFileBytes,
// unreadable, not a credentials file) is never taken for an empty store, and it is read once: for the rest
// of the run reads give "", writes fail, so the file on disk is never replaced by a partial one, and
// loadError() says why. The next run tries the file again. Likewise in the keychain form, once a read
// failed (an error, or no answer in time): the keychain is not asked again in this run.
//
// CLAWPLAY_SECURE_STORE=file forces the file form (tests); CLAWPLAY_SECURE_DIR overrides its folder.
class SecureStore final
{
public:
    enum class Backend { File, Keychain };

    static SecureStore &instance();
    static QString defaultFolder();

    // The store of the application; the first call chooses the backend (it probes the Secret Service), so
    // the application makes it before its first screen.
    SecureStore(Backend backend, const QString &folder);
    ~SecureStore();
    SecureStore(const SecureStore &) = delete;
    SecureStore &operator=(const SecureStore &) = delete;

    // Credentials are kilobytes: a larger file is not ours.
    static constexpr qint64 kMaxFileBytes = 256 * 1024;

    Backend backend() const;
    QString folder() const;
    QString fileName() const; // the file of the file form

    // Why the stored credentials could not be read in this run; empty while they could (or are absent).
    QString loadError();
    // Why the last write refused on the calling thread failed.
    static QString lastError();

    // The empty text when nothing is stored under the key.
    QString value(const QString &key);
    bool contains(const QString &key);
    // A null text removes the item. Returns whether the backend took the write.
    bool setValue(const QString &key, const QString &value);
    bool remove(const QString &key) { return setValue(key, QString()); }

    static constexpr const char *kServiceName = "ClawPlay";

    // Whether the Secret Service answers on the session bus (a read of a probe item, on the keychain
    // thread). False without keychain support.
    static bool secretServiceAnswers();

private:
    // Only the data layer may make the application's store start over, in place (references to it stay
    // valid): backend and folder are chosen again, nothing loaded is kept.
    friend class DataUtil;
    void reload();

    QString fileNameLocked() const;
    bool loadFileLocked();
    bool writeFileLocked();
    std::optional<QString> keychainRead(const QString &key, QString *failure);
    bool keychainWrite(const QString &key, const QString &value);

    mutable QMutex m_mutex; // guards everything below
    Backend m_backend;
    QString m_folder;
    bool m_fileLoaded = false;
    QString
        m_loadError; // set once a load (or keychain read) failed; then nothing is read or written this run
    QHash<QString, QString> m_values;     // file form: every item; keychain form: items seen
    QHash<QString, bool> m_keychainKnown; // keychain form: key -> loaded (present or absent)
};

} // namespace clawplay
