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

    // Each setter returns whether the value reached its store (false: the old value is still there).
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

    // Forgets the opened stores so that the next access reads them from disk again (tests of restarts).
    static void reloadForTesting();
};

} // namespace clawplay
