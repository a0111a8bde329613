/*
 * Routes named text values to one of two stores: credentials to the secure store, the rest to the
 * plain settings. The accessors generated from the key lists end in storeObjectWithKey() and
 * objectOfKey(), which first call defaults() so that credentials left in the plain file are moved
 * before anything is read or written. Values kept for this run lie over both stores until the next
 * write of their key. One mutex guards the opened flag and those values, and it is not recursive,
 * so defaults() must be called before taking it.
 */
#include "services/DataUtil.h"

#include "platform/core/AppConfig.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SettingsStore.h"

#include <QHash>
#include <QMutex>

namespace clawplay {

namespace {

const QString kEasemobUserNameKey = QStringLiteral("easemobUsername");

QMutex g_openMutex;
bool g_opened = false;             // guarded by g_openMutex
QHash<QString, QString> g_thisRun; // values kept for this run only; guarded by g_openMutex

// One per thread, so a failure elsewhere cannot replace the reason this thread is about to read. A
// later success does not clear it; it has meaning only right after a refused write.
thread_local QString t_lastStoreError;

const QStringList &secureKeyList()
{
    // Built from the same macro list as the accessors, so a key added there is routed to the
    // secure store with no second edit.
    static const QStringList keys = [] {
        QStringList list;
#define CLAWPLAY_DATAUTIL_LIST(getter, setter, key) list << QStringLiteral(key);
        CLAWPLAY_DATAUTIL_SECURE_KEYS(CLAWPLAY_DATAUTIL_LIST)
#undef CLAWPLAY_DATAUTIL_LIST
        return list;
    }();
    return keys;
}

// Getters never hand out a null text: nothing reads as the empty text.
QString textOf(const QVariant &value)
{
    const QString text = DataUtil::cleanNil(value).toString();
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

SettingsStore &DataUtil::defaults()
{
    SettingsStore &store = SettingsStore::standard();
    // Held during the whole move, so other threads wait and do not read a credential that is
    // halfway between the stores.
    QMutexLocker lock(&g_openMutex);
    if (!g_opened) {
        g_opened = true;
        // An earlier version kept credentials in the plain file: move each one out, once.
        for (const QString &key : secureKeyList()) {
            if (!store.contains(key))
                continue;
            const QString plain = store.value(key).toString();
            SecureStore &secure = SecureStore::instance();
            // A value already in the secure store wins and the plain copy is just removed. If the
            // secure write is refused, the plain copy stays and is tried again at the next start.
            if (!secure.contains(key) && !secure.setValue(key, plain))
                continue; // keep the plain copy rather than lose the value
            store.remove(key);
        }
    }
    return store;
}

bool DataUtil::storeObjectWithKey(const QString &key, const QString &value)
{
    // A QVariant wrapping a null QString need not report isNull(), so nothing is turned into an
    // invalid QVariant here.
    return storeObjectWithKey(key, value.isNull() ? QVariant() : QVariant(value));
}

bool DataUtil::storeObjectWithKey(const QString &key, const QVariant &objectValue)
{
    SettingsStore &store = defaults();
    {
        QMutexLocker lock(&g_openMutex);
        // Dropped before the write is tried, so keepForThisRun() has to come after the refused
        // write; called earlier, its value would be lost here.
        g_thisRun.remove(key);
    }
    if (isSecureKey(key)) {
        const bool empty = !objectValue.isValid() || objectValue.isNull();
        if (SecureStore::instance().setValue(key, empty ? QString() : objectValue.toString()))
            return true;
        t_lastStoreError = SecureStore::lastError();
        return false;
    }
    if (store.setValue(key, objectValue))
        return true;
    t_lastStoreError = SettingsStore::lastError();
    return false;
}

QVariant DataUtil::objectOfKey(const QString &key)
{
    SettingsStore &store = defaults();
    {
        QMutexLocker lock(&g_openMutex);
        const auto kept = g_thisRun.constFind(key);
        // Tests for presence, not content, so a kept empty text still hides the stored value.
        if (kept != g_thisRun.cend())
            return *kept;
    }
    if (isSecureKey(key))
        return SecureStore::instance().value(key);
    return cleanNil(store.value(key));
}

QString DataUtil::lastStoreError()
{
    return t_lastStoreError;
}

void DataUtil::keepForThisRun(const QString &key, const QString &value)
{
    QMutexLocker lock(&g_openMutex);
    g_thisRun.insert(key, value);
}

QString DataUtil::credentialsLoadError()
{
    defaults(); // a credential left in the plain file moves first
    return SecureStore::instance().loadError();
}

QVariant DataUtil::cleanNil(const QVariant &object)
{
    if (!object.isValid() || object.isNull())
        return QStringLiteral("");
    return object;
}

bool DataUtil::isSecureKey(const QString &key)
{
    // Case matters: "inputPassWord" is a secure key, "inputPassword" is not.
    return secureKeyList().contains(key);
}

QStringList DataUtil::secureKeys()
{
    return secureKeyList();
}

// Each list entry becomes a getter and a setter bound to its key, so maintaining() reads
// "serverStatus".
#define CLAWPLAY_DATAUTIL_DEFINE(getter, setter, key)                                                        \
    QString DataUtil::getter()                                                                               \
    {                                                                                                        \
        return textOf(objectOfKey(QStringLiteral(key)));                                                     \
    }                                                                                                        \
    bool DataUtil::setter(const QString &value)                                                              \
    {                                                                                                        \
        return storeObjectWithKey(QStringLiteral(key), value);                                               \
    }
CLAWPLAY_DATAUTIL_PLAIN_KEYS(CLAWPLAY_DATAUTIL_DEFINE)
CLAWPLAY_DATAUTIL_SECURE_KEYS(CLAWPLAY_DATAUTIL_DEFINE)
#undef CLAWPLAY_DATAUTIL_DEFINE

QString DataUtil::easemobUserName()
{
    return textOf(objectOfKey(kEasemobUserNameKey));
}

bool DataUtil::setEasemobUserName(const QString &value)
{
    // With the prefix "p_" the name "anna" is stored as "p_anna". The getter returns it with the
    // prefix, so passing its result back here would add the prefix twice.
    const QString prefix = AppConfig::instance().value(QStringLiteral("kefu/channelPrefix"), QString());
    return storeObjectWithKey(kEasemobUserNameKey, QStringLiteral("%1%2").arg(prefix, value));
}

void DataUtil::reload()
{
    {
        QMutexLocker lock(&g_openMutex);
        // Makes the next defaults() look for credentials in the plain file again, as a new start
        // would. The lock ends before the stores reload.
        g_opened = false;
        g_thisRun.clear();
    }
    SettingsStore::standard().reload(SettingsStore::defaultFileName());
    SecureStore::instance().reload();
}

} // namespace clawplay
