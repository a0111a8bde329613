// The disk full or read-only under the settings, the secure store and the receipt database: every write
// reports its failure, and whatever was stored before is still there, in memory and on disk, and once
// the disk can be written again the stores work as before.
#include "platform/store/SecureStore.h"
#include "platform/store/SettingsStore.h"
#include "services/DataServerSqlite.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace clawplay;

namespace {

// A fault on the disk under one folder while it lives.
class DiskFault final
{
public:
    enum Kind { Full, ReadOnly };

    DiskFault(Kind kind, const QString &folder) : m_kind(kind), m_folder(folder)
    {
        if (kind == Full) {
            // No file of the process may grow any more: every write that adds a byte fails with EFBIG, as
            // on a full disk (the signal that would end the process is ignored, as servers do).
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_old);
            rlimit none{0, m_old.rlim_max};
            m_active = setrlimit(RLIMIT_FSIZE, &none) == 0;
        } else if (geteuid() != 0) {
            m_active = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        } else {
            // Permissions do not stop the superuser: a read-only mount of the folder over itself does.
            m_active = run({"mount", "--bind", folder, folder}) &&
                       (run({"mount", "-o", "remount,bind,ro", folder, folder}) || (unmount(), false));
            m_mounted = m_active;
        }
    }
    ~DiskFault()
    {
        if (m_kind == Full && m_active)
            setrlimit(RLIMIT_FSIZE, &m_old);
        else if (m_mounted)
            unmount();
        else if (m_active)
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool active() const { return m_active; }

private:
    static bool run(const QStringList &command)
    {
        QProcess process;
        process.start(command.first(), command.mid(1));
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    void unmount() { run({"umount", m_folder}); }

    Kind m_kind;
    QString m_folder;
    rlimit m_old{};
    bool m_active = false;
    bool m_mounted = false;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SurvivalDiskTest : public QObject
{
    Q_OBJECT
private slots:
    void settings_data();
    void settings();
    void secureStore_data() { settings_data(); }
    void secureStore();
    void receipts_data() { settings_data(); }
    void receipts();
    void settingsFileIsNeverCutInPlace();

private:
    QTemporaryDir m_dir;
};

void SurvivalDiskTest::settings_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("full") << int(DiskFault::Full);
    QTest::newRow("read-only") << int(DiskFault::ReadOnly);
}

void SurvivalDiskTest::settings()
{
    QFETCH(int, kind);
    const QString folder = m_dir.filePath(QStringLiteral("settings-%1").arg(kind));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/defaults.ini");
    SettingsStore store(path);
    QVERIFY(store.setValue(QStringLiteral("userID"), QStringLiteral("10001")));
    // A second key, so that removing the first still has a file to write (a full disk takes an empty one).
    QVERIFY(store.setValue(QStringLiteral("pushEnabled"), true));
    const QByteArray before = fileBytes(path);
    {
        DiskFault fault(DiskFault::Kind(kind), folder);
        if (!fault.active())
            QSKIP("this machine cannot make the fault");
        QVERIFY(!store.setValue(QStringLiteral("userID"), QStringLiteral("10002")));
        QVERIFY(!store.setValue(QStringLiteral("nickName"), QStringLiteral("新名字")));
        QVERIFY(!store.remove(QStringLiteral("userID")));
        // What the store answers is what the file holds: the old value, nothing new.
        QCOMPARE(store.value(QStringLiteral("userID")).toString(), QStringLiteral("10001"));
        QVERIFY(!store.contains(QStringLiteral("nickName")));
    }
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("userID")).toString(),
             QStringLiteral("10001"));

    // The disk takes writes again: so does the same store, and nothing refused earlier comes back.
    QVERIFY(store.setValue(QStringLiteral("userID"), QStringLiteral("10003")));
    QSettings onDisk(path, QSettings::IniFormat);
    QCOMPARE(onDisk.value(QStringLiteral("userID")).toString(), QStringLiteral("10003"));
    QVERIFY(!onDisk.contains(QStringLiteral("nickName")));
}

void SurvivalDiskTest::secureStore()
{
    QFETCH(int, kind);
    const QString folder = m_dir.filePath(QStringLiteral("secure-%1").arg(kind));
    SecureStore store(SecureStore::Backend::File, folder);
    QVERIFY(store.setValue(QStringLiteral("uuid"), QStringLiteral("token-1")));
    const QByteArray before = fileBytes(store.fileName());
    QVERIFY(!before.isEmpty());
    {
        DiskFault fault(DiskFault::Kind(kind), folder);
        if (!fault.active())
            QSKIP("this machine cannot make the fault");
        QVERIFY(!store.setValue(QStringLiteral("uuid"), QStringLiteral("token-2")));
        QVERIFY(!store.remove(QStringLiteral("uuid")));
        QCOMPARE(store.value(QStringLiteral("uuid")), QStringLiteral("token-1"));
    }
    QCOMPARE(fileBytes(store.fileName()), before);
    SecureStore reopened(SecureStore::Backend::File, folder);
    QCOMPARE(reopened.value(QStringLiteral("uuid")), QStringLiteral("token-1"));
    QVERIFY(store.setValue(QStringLiteral("uuid"), QStringLiteral("token-3")));
    QCOMPARE(SecureStore(SecureStore::Backend::File, folder).value(QStringLiteral("uuid")),
             QStringLiteral("token-3"));
}

void SurvivalDiskTest::receipts()
{
    QFETCH(int, kind);
    const QString folder = m_dir.filePath(QStringLiteral("receipts-%1").arg(kind));
    QVERIFY(QDir().mkpath(folder));
    DataServerSqlite store(folder + QStringLiteral("/Transaction__Info.db"));
    QVERIFY(store.insertRecipt(QStringLiteral("receipt-1"), QStringLiteral("order-1"),
                               QStringLiteral("10001"), QString(), QStringLiteral("1")));
    {
        DiskFault fault(DiskFault::Kind(kind), folder);
        if (!fault.active())
            QSKIP("this machine cannot make the fault");
        QVERIFY(!store.insertRecipt(QStringLiteral("receipt-2"), QStringLiteral("order-2"),
                                    QStringLiteral("10001"), QString(), QStringLiteral("1")));
        QVERIFY(!store.deleteByReceipt(QStringLiteral("receipt-1")));
        const SelectedRows rows = store.selectList(true);
        QVERIFY(rows.ok);
        QCOMPARE(rows.receipts.size(), 1);
        QCOMPARE(rows.receipts.first().receipt(), QStringLiteral("receipt-1"));
    }
    // Another opening of the file (the next run) finds the receipt stored before, and only it.
    DataServerSqlite reopened(folder + QStringLiteral("/Transaction__Info.db"));
    const SelectedRows rows = reopened.selectList(true);
    QVERIFY(rows.ok);
    QCOMPARE(rows.receipts.size(), 1);
    QCOMPARE(rows.receipts.first().receipt(), QStringLiteral("receipt-1"));
    QVERIFY(store.insertRecipt(QStringLiteral("receipt-3"), QStringLiteral("order-3"),
                               QStringLiteral("10001"), QString(), QStringLiteral("1")));
    QCOMPARE(reopened.selectList(true).receipts.size(), 2);
}

// A folder that takes no new file while the settings file in it can still be written, and a full disk:
// a write must fail without touching the only copy (writing the file in place would cut it to nothing
// first). Folder permissions do not stop the superuser, so the store runs in a child process of its own
// as an ordinary user when this test runs as root.
void SurvivalDiskTest::settingsFileIsNeverCutInPlace()
{
    const bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    // The child must reach the folder through the temporary folder (private to root otherwise).
    QFile::setPermissions(m_dir.path(), QFile::Permissions::fromInt(0x7755));
    const QString folder = m_dir.filePath(QStringLiteral("no-new-files"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/defaults.ini");
    {
        SettingsStore store(path);
        QVERIFY(store.setValue(QStringLiteral("userID"), QStringLiteral("10001")));
    }
    const QByteArray before = fileBytes(path);
    QVERIFY(!before.isEmpty());
    if (root &&
        (chown(qPrintable(folder), nobody, nobody) != 0 || chown(qPrintable(path), nobody, nobody) != 0))
        QSKIP("cannot hand the folder to another user");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--write-on-full-disk"), path, root ? QStringLiteral("nobody") : QString()});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray said = child.readAllStandardOutput();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(said, QByteArray("refused\n"));
    QCOMPARE(fileBytes(path), before);
}

// The child of settingsFileIsNeverCutInPlace: as another user when asked, on a full disk, one write.
static int writeOnFullDisk(const QString &path, bool asNobody)
{
    if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0))
        return 3;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, RLIM_INFINITY};
    getrlimit(RLIMIT_FSIZE, &none);
    none.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &none) != 0)
        return 4;
    SettingsStore store(path);
    const bool written = store.setValue(QStringLiteral("userID"), QStringLiteral("10002"));
    std::printf("%s\n", written ? "written" : "refused");
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--write-on-full-disk"))
        return writeOnFullDisk(app.arguments().value(2), !app.arguments().value(3).isEmpty());
    SurvivalDiskTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_survival_disk.moc"
