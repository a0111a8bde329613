#include "platform/store/SecureStore.h"

#include "platform/store/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#ifdef CLAWPLAY_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace clawplay {

namespace {

QMutex g_instanceMutex;
SecureStore *g_instance = nullptr; // guarded by g_instanceMutex; never destroyed

thread_local QString t_lastError; // why the calling thread's last refused write failed

constexpr int kKeychainWaitMs = 3000;

#ifdef CLAWPLAY_HAVE_KEYCHAIN
struct JobResult
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
};

// The thread every keychain job runs on, with its own event loop for the jobs' D-Bus answers. It lives
// until the program ends; the deleter stops it and joins it.
struct ThreadStopper
{
    void operator()(QThread *thread) const
    {
        thread->quit();
        thread->wait();
        delete thread;
    }
};

QObject *keychainContext()
{
    static std::unique_ptr<QThread, ThreadStopper> thread;
    static QObject *context = nullptr;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!context) {
        thread.reset(new QThread);
        thread->setObjectName(QStringLiteral("SecureStore keychain"));
        context = new QObject;
        context->moveToThread(thread.get());
        QObject::connect(thread.get(), &QThread::finished, context, &QObject::deleteLater);
        thread->start();
    }
    return context;
}

// Runs one keychain job on the keychain thread and waits for its answer without running an event loop
// on the calling thread. The job answers over D-Bus within milliseconds when a Secret Service runs; the
// wait is bounded so that a silent bus cannot hang the caller. The job deletes itself, also when it
// answers after we stopped waiting.
JobResult runJob(std::function<QKeychain::Job *()> make)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        JobResult result;
    };
    auto shared = std::make_shared<Shared>();
    QMetaObject::invokeMethod(
        keychainContext(),
        [shared, make = std::move(make)] {
            QKeychain::Job *job = make();
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [shared](QKeychain::Job *finished) {
                std::lock_guard lock(shared->mutex);
                shared->result.finished = true;
                shared->result.error = finished->error();
                shared->result.errorString = finished->errorString();
                if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                    shared->result.text = read->textData();
                shared->done.notify_all();
            });
            job->start();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, std::chrono::milliseconds(kKeychainWaitMs),
                          [&shared] { return shared->result.finished; });
    return shared->result;
}

QString serviceName()
{
    return QString::fromLatin1(SecureStore::kServiceName);
}

std::function<QKeychain::Job *()> readJob(const QString &key)
{
    return [key] {
        auto *job = new QKeychain::ReadPasswordJob(serviceName());
        job->setKey(key);
        return job;
    };
}
#endif

SecureStore::Backend chooseBackend()
{
    if (qEnvironmentVariable("CLAWPLAY_SECURE_STORE") == QLatin1String("file"))
        return SecureStore::Backend::File;
    return SecureStore::secretServiceAnswers() ? SecureStore::Backend::Keychain : SecureStore::Backend::File;
}

} // namespace

SecureStore &SecureStore::instance()
{
    QMutexLocker lock(&g_instanceMutex);
    // Never destroyed: callers on any thread may hold it until the very end.
    if (!g_instance)
        g_instance = new SecureStore(chooseBackend(), defaultFolder());
    return *g_instance;
}

void SecureStore::reload()
{
    const Backend backend = chooseBackend();
    const QString folder = defaultFolder();
    QMutexLocker lock(&m_mutex);
    m_backend = backend;
    m_folder = folder;
    m_fileLoaded = false;
    m_loadError.clear();
    m_values.clear();
    m_keychainKnown.clear();
}

QString SecureStore::defaultFolder()
{
    const QString override = qEnvironmentVariable("CLAWPLAY_SECURE_DIR");
    if (!override.isEmpty())
        return override;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/secure");
}

bool SecureStore::secretServiceAnswers()
{
#ifdef CLAWPLAY_HAVE_KEYCHAIN
    const JobResult probe = runJob(readJob(QStringLiteral("__probe__")));
    return probe.finished && (probe.error == QKeychain::NoError || probe.error == QKeychain::EntryNotFound);
#else
    return false;
#endif
}

SecureStore::SecureStore(Backend backend, const QString &folder) : m_backend(backend), m_folder(folder) {}

SecureStore::~SecureStore() = default;

SecureStore::Backend SecureStore::backend() const
{
    QMutexLocker lock(&m_mutex);
    return m_backend;
}

QString SecureStore::folder() const
{
    QMutexLocker lock(&m_mutex);
    return m_folder;
}

QString SecureStore::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return fileNameLocked();
}

QString SecureStore::fileNameLocked() const
{
    return m_folder + QStringLiteral("/credentials.json");
}

QString SecureStore::loadError()
{
    QMutexLocker lock(&m_mutex);
    if (m_backend == Backend::File)
        loadFileLocked();
    return m_loadError;
}

QString SecureStore::lastError()
{
    return t_lastError;
}

QString SecureStore::value(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_backend == Backend::File) {
        if (!loadFileLocked())
            return {};
        return m_values.value(key);
    }
    if (!m_keychainKnown.contains(key)) {
        if (!m_loadError.isEmpty())
            return {}; // the keychain failed a read in this run: not asked again (each try may wait)
        QString failure;
        const std::optional<QString> read = keychainRead(key, &failure);
        if (!failure.isEmpty()) {
            m_loadError = QStringLiteral("the keychain could not read \"%1\": %2").arg(key, failure);
            qWarning("SecureStore: %s", qUtf8Printable(m_loadError));
            return {};
        }
        m_keychainKnown.insert(key, true);
        if (read)
            m_values.insert(key, *read);
    }
    return m_values.value(key);
}

bool SecureStore::contains(const QString &key)
{
    value(key);
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

bool SecureStore::setValue(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    if (m_backend == Backend::File) {
        // What is on disk now (another process may have written since) is what the write builds on; a
        // file that cannot be read is left alone.
        if (m_loadError.isEmpty())
            m_fileLoaded = false;
        if (!loadFileLocked()) {
            t_lastError = m_loadError;
            return false;
        }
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
    if (!m_loadError.isEmpty()) {
        t_lastError = m_loadError;
        return false;
    }
    if (!keychainWrite(key, value)) {
        t_lastError = QStringLiteral("the keychain did not take \"%1\"").arg(key);
        return false;
    }
    m_keychainKnown.insert(key, true);
    if (value.isNull())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    return true;
}

bool SecureStore::loadFileLocked()
{
    if (m_fileLoaded)
        return true;
    if (!m_loadError.isEmpty())
        return false; // read once per run: an unreadable file is not read again and again
    const BoundedFile::Result file = BoundedFile::read(fileNameLocked(), kMaxFileBytes);
    if (file.status == BoundedFile::Status::Missing) {
        m_values.clear();
        m_fileLoaded = true;
        return true;
    }
    if (file.status == BoundedFile::Status::Refused) {
        m_loadError = file.error;
        qWarning("SecureStore: cannot read %s", qUtf8Printable(m_loadError));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        m_loadError = QStringLiteral("%1: not a credentials file").arg(fileNameLocked());
        qWarning("SecureStore: %s", qUtf8Printable(m_loadError));
        return false;
    }
    const QJsonObject object = document.object();
    m_values.clear();
    for (auto it = object.begin(); it != object.end(); ++it)
        m_values.insert(it.key(), it.value().toString());
    m_fileLoaded = true;
    return true;
}

bool SecureStore::writeFileLocked()
{
    const auto fail = [this](const QString &why) {
        t_lastError = QStringLiteral("%1: %2").arg(fileNameLocked(), why);
        return false;
    };
    // The folder is ours alone; tighten it even when an earlier run left it wider.
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("cannot make the folder"));
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonObject object;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        object.insert(it.key(), it.value());
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Never a file that the next start would refuse to read.
    if (bytes.size() > kMaxFileBytes)
        return fail(QStringLiteral("the credentials would exceed %1 bytes").arg(kMaxFileBytes));
    QSaveFile file(fileNameLocked());
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Before any byte is written, so the temporary file is never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Flushed and checked before the commit: a commit after a failed buffered write (a full disk) still
    // puts the temporary file, empty or cut short, in place of the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

std::optional<QString> SecureStore::keychainRead(const QString &key, QString *failure)
{
#ifdef CLAWPLAY_HAVE_KEYCHAIN
    const JobResult read = runJob(readJob(key));
    if (read.finished && read.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (!read.finished || read.error != QKeychain::NoError) {
        *failure = read.finished ? read.errorString : QStringLiteral("no answer");
        return std::nullopt;
    }
    return read.text;
#else
    Q_UNUSED(key);
    *failure = QStringLiteral("no keychain support");
    return std::nullopt;
#endif
}

bool SecureStore::keychainWrite(const QString &key, const QString &value)
{
#ifdef CLAWPLAY_HAVE_KEYCHAIN
    if (value.isNull()) {
        const JobResult removed = runJob([key] {
            auto *job = new QKeychain::DeletePasswordJob(serviceName());
            job->setKey(key);
            return job;
        });
        return removed.finished &&
               (removed.error == QKeychain::NoError || removed.error == QKeychain::EntryNotFound);
    }
    const JobResult written = runJob([key, value] {
        auto *job = new QKeychain::WritePasswordJob(serviceName());
        job->setKey(key);
        job->setTextData(value);
        return job;
    });
    if (!written.finished || written.error != QKeychain::NoError) {
        qWarning("SecureStore: the keychain did not take \"%s\": %s", qUtf8Printable(key),
                 written.finished ? qUtf8Printable(written.errorString) : "no answer");
        return false;
    }
    return true;
#else
    Q_UNUSED(key);
    Q_UNUSED(value);
    return false;
#endif
}

} // namespace clawplay
