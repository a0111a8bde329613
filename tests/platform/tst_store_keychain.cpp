// The keychain form of the secure store, on a private session bus with a real Secret Service
// (gnome-keyring), and the rule that no access runs an event loop of its own.
#include "platform/store/SecureStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace clawplay;

class TestStoreKeychain : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    // Never stopped by the test: the store's connection to the bus ends the process when the bus goes
    // away (the Secret Service library's rule). Both die with this process instead.
    QProcess &m_bus = *helperProcess();
    QProcess &m_keyring = *helperProcess();
    QString m_fileFolder;

    static QProcess *helperProcess()
    {
        // Held for the whole run, past the exit of main (deleting one would stop its program).
        static auto *helpers = new QList<QProcess *>;
        auto *process = new QProcess;
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        helpers->append(process);
        return process;
    }

    // Starts a session bus of the test's own and an unlocked Secret Service on it; false when the
    // programs are missing or the service does not come up.
    bool startSecretService(QString *why)
    {
        const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (busProgram.isEmpty() || keyringProgram.isEmpty()) {
            *why = QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
            return false;
        }
        const QDir home(m_home.path());
        for (const char *folder : {"data", "config", "cache", "run"})
            home.mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")).toUtf8());
        qunsetenv("DISPLAY");

        // A session bus without service activation: only the keyring started below may answer for the
        // Secret Service (an activated one would have no unlocked keyring).
        QFile config(home.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write the bus configuration");
            return false;
        }
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:path=" +
                     home.filePath(QStringLiteral("bus")).toUtf8() +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_bus.start(busProgram, {QStringLiteral("--config-file=") + config.fileName(),
                                 QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(10000)) {
            *why = QStringLiteral("the session bus did not start");
            return false;
        }
        QByteArray address;
        while (!address.contains('\n') && m_bus.waitForReadyRead(10000))
            address += m_bus.readAllStandardOutput();
        address = address.trimmed();
        if (address.isEmpty()) {
            *why = QStringLiteral("the session bus gave no address");
            return false;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        m_keyring.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_keyring.start(keyringProgram, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                         QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(10000)) {
            *why = QStringLiteral("gnome-keyring-daemon did not start");
            return false;
        }
        m_keyring.write("test-keyring-password");
        m_keyring.closeWriteChannel();
        // The service registers on the bus shortly after and makes its unlocked login keyring; the first
        // write it takes says it is ready.
        QDeadlineTimer deadline(20000);
        SecureStore probe(SecureStore::Backend::Keychain, m_fileFolder);
        while (!deadline.hasExpired()) {
            if (SecureStore::secretServiceAnswers() &&
                probe.setValue(QStringLiteral("ready"), QStringLiteral("1")))
                return true;
            if (m_keyring.state() == QProcess::NotRunning)
                break;
            QTest::qWait(100);
        }
        *why = QStringLiteral("the Secret Service did not answer: ") +
               QString::fromLocal8Bit(m_keyring.readAllStandardError());
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_fileFolder = QDir(m_home.path()).filePath(QStringLiteral("secure"));
        qputenv("CLAWPLAY_SECURE_DIR", m_fileFolder.toUtf8());
        qunsetenv("CLAWPLAY_SECURE_STORE");
        QString why;
        if (!startSecretService(&why))
            QSKIP(qPrintable(why));
    }
    void theApplicationStoreChoosesTheKeychain()
    {
        SecureStore &store = SecureStore::instance();
        QCOMPARE(store.backend(), SecureStore::Backend::Keychain);
        QVERIFY(store.setValue(QStringLiteral("uuid"), QStringLiteral("keychain-token")));
        QCOMPARE(store.value(QStringLiteral("uuid")), QStringLiteral("keychain-token"));
        // Nothing went to the file form.
        QVERIFY(!QFile::exists(store.fileName()));
    }

    void valuesComeBackFromTheService()
    {
        {
            SecureStore writer(SecureStore::Backend::Keychain, m_fileFolder);
            QVERIFY(writer.setValue(QStringLiteral("wxrefreshtoken"), QStringLiteral("refresh-1")));
            QVERIFY(writer.setValue(QStringLiteral("autoLoginMsg"), QStringLiteral("{\"loginName\":\"a\"}")));
            QVERIFY(writer.remove(QStringLiteral("autoLoginMsg")));
        }
        SecureStore reader(SecureStore::Backend::Keychain, m_fileFolder); // nothing cached
        QCOMPARE(reader.value(QStringLiteral("wxrefreshtoken")), QStringLiteral("refresh-1"));
        QVERIFY(reader.contains(QStringLiteral("wxrefreshtoken")));
        QCOMPARE(reader.value(QStringLiteral("autoLoginMsg")), QString());
        QVERIFY(!reader.contains(QStringLiteral("autoLoginMsg")));
        QCOMPARE(reader.value(QStringLiteral("neverWritten")), QString());
    }

    void accessRunsNoEventLoopOfItsOwn()
    {
        // Work queued on this thread before an access must wait until the access has returned: an access
        // that spun an event loop would run it in the middle (and a queued read there once hung the program).
        SecureStore store(SecureStore::Backend::Keychain, m_fileFolder);
        bool ranInside = false;
        bool accessing = false;
        QMetaObject::invokeMethod(
            this, [&] { ranInside = accessing; }, Qt::QueuedConnection);
        accessing = true;
        QVERIFY(store.setValue(QStringLiteral("probe-write"), QStringLiteral("1")));
        QCOMPARE(store.value(QStringLiteral("probe-read")), QString());
        QVERIFY(SecureStore::secretServiceAnswers());
        accessing = false;
        QCoreApplication::processEvents();
        QVERIFY(!ranInside);
    }

    void aFailedReadIsRememberedForTheRun()
    {
        {
            SecureStore writer(SecureStore::Backend::Keychain, m_fileFolder);
            QVERIFY(writer.setValue(QStringLiteral("uuid"), QStringLiteral("token-1")));
            QVERIFY(writer.setValue(QStringLiteral("userID"), QStringLiteral("10086")));
        }
        SecureStore store(SecureStore::Backend::Keychain, m_fileFolder);
        // A service that does not answer: the first read gives up after its bounded wait.
        QCOMPARE(::kill(pid_t(m_keyring.processId()), SIGSTOP), 0);
        QCOMPARE(store.value(QStringLiteral("uuid")), QString());
        QCOMPARE(::kill(pid_t(m_keyring.processId()), SIGCONT), 0);
        QVERIFY(store.loadError().contains(QStringLiteral("uuid")));
        // The service answers again, but this run does not ask it any more: every read gives nothing at
        // once, and a write is refused with the reason.
        QCOMPARE(store.value(QStringLiteral("userID")), QString());
        QCOMPARE(store.value(QStringLiteral("uuid")), QString());
        QVERIFY(!store.setValue(QStringLiteral("uuid"), QStringLiteral("token-2")));
        QCOMPARE(SecureStore::lastError(), store.loadError());
        // The next run reads the keychain again, and finds what was there.
        SecureStore nextRun(SecureStore::Backend::Keychain, m_fileFolder);
        QCOMPARE(nextRun.value(QStringLiteral("userID")), QStringLiteral("10086"));
        QCOMPARE(nextRun.value(QStringLiteral("uuid")), QStringLiteral("token-1"));
        QVERIFY(nextRun.loadError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreKeychain)
#include "tst_store_keychain.moc"
