#pragma once

#include "services/DataUtilKeys.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace clawplay {

class SettingsStore;

// The values that survive a restart and that screens share: server addresses, the session, the user's
// figures, switches, hints and cached JSON texts. Class methods only. Every value is text; a value never
// written (or stored as nothing) reads as the empty text; every write reaches the disk before it returns.
// Credentials are kept in the secure store behind the same accessors. Callable from any thread.
class DataUtil final
{
public:
    DataUtil() = delete;

    // The plain settings store, opened once. Opening it moves a credential left in it by an earlier
    // version of the application into the secure store.
    static SettingsStore &defaults();
    static bool storeObjectWithKey(const QString &key, const QString &value);
    static bool storeObjectWithKey(const QString &key, const QVariant &objectValue);
    static QVariant objectOfKey(const QString &key);
    // The empty text for an invalid or null value, else the value itself.
    static QVariant cleanNil(const QVariant &object);

    static bool isSecureKey(const QString &key);
    static QStringList secureKeys();

    // Each setter returns whether the value reached its store (false: the old value is still there, and
    // lastStoreError() says why).
#define CLAWPLAY_DATAUTIL_DECLARE(getter, setter, key)                                                       \
    static QString getter();                                                                                 \
    static bool setter(const QString &value);
    CLAWPLAY_DATAUTIL_PLAIN_KEYS(CLAWPLAY_DATAUTIL_DECLARE)
    CLAWPLAY_DATAUTIL_SECURE_KEYS(CLAWPLAY_DATAUTIL_DECLARE)
#undef CLAWPLAY_DATAUTIL_DECLARE

    // "easemobUsername": stored with the customer-service channel-account prefix (setting
    // "kefu/channelPrefix") in front of the given name.
    static QString easemobUserName();
    static bool setEasemobUserName(const QString &value);

    // Why the last write refused on the calling thread failed (the store's own words).
    static QString lastStoreError();
    // A value the store refused, kept in memory for the rest of this run: readers get it, the disk keeps
    // what it had, and the next write of the key (taken or not) ends it. For the session of a sign-in that
    // the store cannot keep.
    static void keepForThisRun(const QString &key, const QString &value);
    // Why the stored credentials cannot be read in this run; empty while they can.
    static QString credentialsLoadError();

private:
    // Tests of restarts read both stores from disk again, in place (DataUtilTestAccess, in the tests).
    friend class DataUtilTestAccess;
    static void reload();
};

} // namespace clawplay
