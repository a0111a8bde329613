#include "platform/store/SecureStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#ifdef CLAWPLAY_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace clawplay {

namespace {

QMutex g_instanceMutex;
std::unique_ptr<SecureStore> g_instance; // guarded by g_instanceMutex

constexpr int kKeychainWaitMs = 3000;

#ifdef CLAWPLAY_HAVE_KEYCHAIN
struct JobResult
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs one keychain job to its end on the calling thread. The job answers over D-Bus within milliseconds
// when a Secret Service runs; the wait is bounded so that a silent bus cannot hang the caller. The job
// deletes itself, also when it answers after we stopped waiting.
JobResult runJob(QKeychain::Job *job)
{
    auto result = std::make_shared<JobResult>();
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [result, guard](QKeychain::Job *done) {
        result->finished = true;
        result->error = done->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            result->text = read->textData();
        if (guard)
            guard->quit();
    });
    QTimer::singleShot(kKeychainWaitMs, &loop, &QEventLoop::quit);
    job->start();
    if (!result->finished)
        loop.exec();
    return *result;
}

QKeychain::Job *prepared(QKeychain::Job *job, const QString &key)
{
    job->setKey(key);
    return job;
}

QString serviceName()
{
    return QString::fromLatin1(SecureStore::kServiceName);
}

bool secretServiceAnswers()
{
    const JobResult probe =
        runJob(prepared(new QKeychain::ReadPasswordJob(serviceName()), QStringLiteral("__probe__")));
    return probe.finished && (probe.error == QKeychain::NoError || probe.error == QKeychain::EntryNotFound);
}
#endif

SecureStore::Backend chooseBackend()
{
    if (qEnvironmentVariable("CLAWPLAY_SECURE_STORE") == QLatin1String("file"))
        return SecureStore::Backend::File;
#ifdef CLAWPLAY_HAVE_KEYCHAIN
    if (secretServiceAnswers())
        return SecureStore::Backend::Keychain;
#endif
    return SecureStore::Backend::File;
}

} // namespace

SecureStore &SecureStore::instance()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance)
        g_instance = std::make_unique<SecureStore>(chooseBackend(), defaultFolder());
    return *g_instance;
}

void SecureStore::resetInstance()
{
    QMutexLocker lock(&g_instanceMutex);
    g_instance.reset();
}

QString SecureStore::defaultFolder()
{
    const QString override = qEnvironmentVariable("CLAWPLAY_SECURE_DIR");
    if (!override.isEmpty())
        return override;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/secure");
}

SecureStore::SecureStore(Backend backend, const QString &folder) : m_backend(backend), m_folder(folder) {}

SecureStore::~SecureStore() = default;

QString SecureStore::fileName() const
{
    return m_folder + QStringLiteral("/credentials.json");
}

QString SecureStore::value(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_backend == Backend::File) {
        loadFileLocked();
        return m_values.value(key);
    }
    if (!m_keychainKnown.contains(key)) {
        bool failed = false;
        const std::optional<QString> read = keychainRead(key, &failed);
        if (failed)
            return {}; // not cached: the next read asks again
        m_keychainKnown.insert(key, true);
        if (read)
            m_values.insert(key, *read);
    }
    return m_values.value(key);
}

bool SecureStore::contains(const QString &key)
{
    const QString stored = value(key);
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

bool SecureStore::setValue(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    if (m_backend == Backend::File) {
        loadFileLocked();
        const QHash<QString, QString> before = m_values;
        if (value.isNull())
            m_values.remove(key);
        else
            m_values.insert(key, value);
        if (!writeFileLocked()) {
            m_values = before;
            return false;
        }
        return true;
    }
    if (!keychainWrite(key, value))
        return false;
    m_keychainKnown.insert(key, true);
    if (value.isNull())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    return true;
}

void SecureStore::loadFileLocked()
{
    if (m_fileLoaded)
        return;
    m_fileLoaded = true;
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        m_values.insert(it.key(), it.value().toString());
}

bool SecureStore::writeFileLocked()
{
    // The folder is ours alone; tighten it even when an earlier run left it wider.
    if (!QDir().mkpath(m_folder))
        return false;
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonObject object;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(fileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before any byte is written, so the temporary file is never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

std::optional<QString> SecureStore::keychainRead(const QString &key, bool *failed)
{
#ifdef CLAWPLAY_HAVE_KEYCHAIN
    const JobResult read = runJob(prepared(new QKeychain::ReadPasswordJob(serviceName()), key));
    if (read.finished && read.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (!read.finished || read.error != QKeychain::NoError) {
        *failed = true;
        return std::nullopt;
    }
    return read.text;
#else
    Q_UNUSED(key);
    *failed = true;
    return std::nullopt;
#endif
}

bool SecureStore::keychainWrite(const QString &key, const QString &value)
{
#ifdef CLAWPLAY_HAVE_KEYCHAIN
    if (value.isNull()) {
        const JobResult removed = runJob(prepared(new QKeychain::DeletePasswordJob(serviceName()), key));
        return removed.finished &&
               (removed.error == QKeychain::NoError || removed.error == QKeychain::EntryNotFound);
    }
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setTextData(value);
    const JobResult written = runJob(prepared(job, key));
    return written.finished && written.error == QKeychain::NoError;
#else
    Q_UNUSED(key);
    Q_UNUSED(value);
    return false;
#endif
}

} // namespace clawplay
