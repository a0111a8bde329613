// The settings store and the secure store: empty reads, write-through, restarts, credentials kept out of
// the plain file, and the secure file's permissions.
#include "ServicesTestHome.h"
#include "StoreTestAccess.h"

#include "platform/core/AppConfig.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SettingsStore.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <sys/stat.h>

using namespace clawplay;

namespace {

// This program started again as a second process on the same stores: "read KEY" prints the value it
// reads; "write KEY VALUE" writes it, says "written" and waits to be killed.
int storeChild(const QStringList &args)
{
    if (args.value(0) == QLatin1String("read")) {
        std::printf("%s", qPrintable(DataUtil::objectOfKey(args.value(1)).toString()));
        return 0;
    }
    // The INI form of QSettings, as the settings file was written before (text in hex: any character).
    const QString iniFile = SettingsStore::defaultFileName();
    const auto unhex = [](const QString &hex) {
        return QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
    };
    if (args.value(0) == QLatin1String("ini-write")) { // KEY VALUE pairs
        QSettings ini(iniFile, QSettings::IniFormat);
        for (qsizetype i = 1; i + 1 < args.size(); i += 2)
            ini.setValue(unhex(args.at(i)), unhex(args.at(i + 1)));
        ini.sync();
        return ini.status() == QSettings::NoError ? 0 : 2;
    }
    if (args.value(0) == QLatin1String("ini-read")) { // one line per KEY: the value in hex, or "absent"
        const QSettings ini(iniFile, QSettings::IniFormat);
        for (const QString &hexKey : args.mid(1)) {
            const QString key = unhex(hexKey);
            std::printf("%s\n", ini.contains(key) ? ini.value(key).toString().toUtf8().toHex().constData()
                                                  : "absent");
        }
        return 0;
    }
    // Reads the settings file and says how far the process's peak address space grew meanwhile (a
    // large allocation shows there even when its pages are never touched). Under AddressSanitizer the
    // caller bounds single allocations through ASAN_OPTIONS instead.
    if (args.value(0) == QLatin1String("read-bounded")) {
        const auto peakKb = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmPeak:"))
                    return line.mid(7).trimmed().split(' ').value(0).toLongLong();
            }
            return qint64(-1);
        };
        [[maybe_unused]] const qint64 before = peakKb(); // not looked at under AddressSanitizer
        const SettingsStore store(iniFile);
        for (const QString &key : args.mid(1))
            std::printf("%s=%s\n", qPrintable(key), qPrintable(store.value(key).toString()));
#ifndef __SANITIZE_ADDRESS__
        std::printf("grew %s\n", peakKb() - before < 256 * 1024 ? "little" : "much");
#else
        std::printf("grew little\n");
#endif
        return 0;
    }
    // Reads the stores (and the program's settings file given, if any) as a launch does, and says what
    // each gave: "odd-read [CONFIG]".
    if (args.value(0) == QLatin1String("odd-read")) {
        if (!args.value(1).isEmpty())
            AppConfig::instance().load(
                {QStringLiteral("clawplay"), QStringLiteral("--config"), args.value(1)});
        std::printf(
            "userID=%s\nsettings=%s\nuuid=%s\ncredentials=%s\ngateway=%s\n", qPrintable(DataUtil::userID()),
            DataUtil::defaults().loadError().isEmpty() ? "read" : "refused", qPrintable(DataUtil::uuid()),
            DataUtil::credentialsLoadError().isEmpty() ? "read" : "refused",
            qPrintable(AppConfig::instance().value(QStringLiteral("gateway"))));
        return 0;
    }
    // The program's settings file with typed values: what it gave, and whether the address space grew.
    if (args.value(0) == QLatin1String("config-bounded")) {
        const auto peakKb = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmPeak:"))
                    return line.mid(7).trimmed().split(' ').value(0).toLongLong();
            }
            return qint64(-1);
        };
        [[maybe_unused]] const qint64 before = peakKb();
        AppConfig::instance().load({QStringLiteral("clawplay"), QStringLiteral("--config"), args.value(1)});
        for (const QString &key : args.mid(2))
            std::printf("%s=%s\n", qPrintable(key), qPrintable(AppConfig::instance().value(key)));
#ifndef __SANITIZE_ADDRESS__
        std::printf("grew %s\n", peakKb() - before < 256 * 1024 ? "little" : "much");
#else
        std::printf("grew little\n");
#endif
        return 0;
    }
    if (args.value(0) == QLatin1String("write")) {
        if (!DataUtil::storeObjectWithKey(args.value(1), args.value(2)))
            return 2;
        std::printf("written\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    return 1;
}

} // namespace

class TestServicesStore : public QObject
{
    Q_OBJECT

    // A second process on this test's stores (in the environment given to `child`, if any).
    static void startChild(QProcess &child, const QStringList &args)
    {
        QProcessEnvironment env = child.processEnvironment();
        if (env.isEmpty())
            env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CLAWPLAY_SETTINGS_FILE"), SettingsStore::defaultFileName());
        env.insert(QStringLiteral("CLAWPLAY_SECURE_DIR"), SecureStore::defaultFolder());
        env.insert(QStringLiteral("CLAWPLAY_SECURE_STORE"), QStringLiteral("file"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--store-child")} + args);
    }
    static QString readInAnotherProcess(const QString &key)
    {
        QProcess child;
        startChild(child, {QStringLiteral("read"), key});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            return QStringLiteral("<child failed>");
        return QString::fromLocal8Bit(child.readAllStandardOutput());
    }
    static QByteArray fileBytes(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private Q_SLOTS:
    void initTestCase() { prepareServicesTestHome(); }
    void init()
    {
        DataUtilTestAccess::reload();
        QFile::remove(SettingsStore::defaultFileName());
        QFile::remove(SecureStore::instance().fileName());
        DataUtilTestAccess::reload();
    }

    void missingAndNullValuesReadEmpty()
    {
        QCOMPARE(DataUtil::serverPath(), QString(""));
        QVERIFY(!DataUtil::serverPath().isNull());
        QCOMPARE(DataUtil::uuid(), QString(""));
        DataUtil::setNickName(QStringLiteral("Momo"));
        QCOMPARE(DataUtil::nickName(), QStringLiteral("Momo"));
        DataUtil::storeObjectWithKey(QStringLiteral("nickName"), QVariant());
        QCOMPARE(DataUtil::nickName(), QString(""));
        DataUtil::setUuid(QStringLiteral("token"));
        DataUtil::setUuid(QString());
        QCOMPARE(DataUtil::uuid(), QString(""));
        QCOMPARE(DataUtil::cleanNil(QVariant()).toString(), QString(""));
        QCOMPARE(DataUtil::cleanNil(QVariant::fromValue(nullptr)).toString(), QString(""));
    }

    void keysAreTheFixedOnes()
    {
        DataUtil::setServerPath(QStringLiteral("http://api/"));
        DataUtil::setInvitationCode(QStringLiteral("ABC123"));
        DataUtil::setCurFiveMessages(QStringLiteral("{}"));
        QCOMPARE(DataUtil::objectOfKey(QStringLiteral("severPath")).toString(),
                 QStringLiteral("http://api/"));
        QCOMPARE(DataUtil::objectOfKey(QStringLiteral("invigationcode")).toString(),
                 QStringLiteral("ABC123"));
        QCOMPARE(DataUtil::objectOfKey(QStringLiteral("curFiveMsgs")).toString(), QStringLiteral("{}"));
        QCOMPARE(DataUtil::objectOfKey(QStringLiteral("SeverPath")).toString(), QString("")); // case matters
    }

    void easemobUserNameCarriesThePrefix()
    {
        const QString prefix = AppConfig::instance().value(QStringLiteral("kefu/channelPrefix"), QString());
        DataUtil::setEasemobUserName(QStringLiteral("abc"));
        QCOMPARE(DataUtil::easemobUserName(), prefix + QStringLiteral("abc"));
    }

    void valuesSurviveARestart()
    {
        DataUtil::setUserID(QStringLiteral("10086"));
        DataUtil::setUuid(QStringLiteral("session-token-1"));
        DataUtil::setWxAppKey(QStringLiteral("wx-secret"));
        const QString udid = RavaveTools::getUdid();
        QCOMPARE(RavaveTools::getUdid(), udid);
        QCOMPARE(udid.size(), 36);

        DataUtilTestAccess::reload(); // nothing cached: everything comes from disk again
        QCOMPARE(DataUtil::userID(), QStringLiteral("10086"));
        QCOMPARE(DataUtil::uuid(), QStringLiteral("session-token-1"));
        QCOMPARE(DataUtil::wxAppKey(), QStringLiteral("wx-secret"));
        QCOMPARE(RavaveTools::getUdid(), udid);
    }

    void writesReachTheDiskAtOnce()
    {
        // Another reader of the same files sees each value as soon as the setter returns.
        DataUtil::setRemainCoins(QStringLiteral("30"));
        DataUtil::setAutoLoginMsg(QStringLiteral("{\"loginName\":\"a\"}"));
        SettingsStore other(SettingsStore::defaultFileName());
        QCOMPARE(other.value(QStringLiteral("remainCoins")).toString(), QStringLiteral("30"));
        SecureStore otherSecure(SecureStore::Backend::File, SecureStore::defaultFolder());
        QCOMPARE(otherSecure.value(QStringLiteral("autoLoginMsg")), QStringLiteral("{\"loginName\":\"a\"}"));
    }

    void credentialsNeverReachThePlainFile()
    {
        const QStringList secrets{QStringLiteral("s-uuid"),     QStringLiteral("s-autologin"),
                                  QStringLiteral("s-wxaccess"), QStringLiteral("s-wxrefresh"),
                                  QStringLiteral("s-easemob"),  QStringLiteral("s-wxkey"),
                                  QStringLiteral("s-qqkey"),    QStringLiteral("s-sinakey"),
                                  QStringLiteral("s-payid"),    QStringLiteral("s-password")};
        DataUtil::setUuid(secrets[0]);
        DataUtil::setAutoLoginMsg(secrets[1]);
        DataUtil::setWxAccessToken(secrets[2]);
        DataUtil::setWxRefreshToken(secrets[3]);
        DataUtil::setEasemobPassword(secrets[4]);
        DataUtil::setWxAppKey(secrets[5]);
        DataUtil::setQQAppKey(secrets[6]);
        DataUtil::setSinaAppKey(secrets[7]);
        DataUtil::setQomziPayId(secrets[8]);
        DataUtil::setInputPassword(secrets[9]);
        DataUtil::setNickName(QStringLiteral("visible-nick"));

        QFile plain(SettingsStore::defaultFileName());
        QVERIFY(plain.open(QIODevice::ReadOnly));
        const QByteArray text = plain.readAll();
        QVERIFY(text.contains("visible-nick"));
        for (const QString &secret : secrets)
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(secret));
        for (const QString &key : DataUtil::secureKeys())
            QVERIFY2(!text.contains(key.toUtf8() + "="), qPrintable(key));
        QCOMPARE(DataUtil::qomziPayId(), secrets[8]);
        QCOMPARE(DataUtil::inputPassword(), secrets[9]);
    }

    void secureFileIsPrivate()
    {
        DataUtil::setUuid(QStringLiteral("private-token"));
        const QString fileName = SecureStore::instance().fileName();
        // Owner, group and other bits (QFile also reports the owner's as "user" bits, left out here).
        const QFileDevice::Permissions mask = QFileDevice::Permissions::fromInt(0x7077);
        QCOMPARE(QFile::permissions(fileName) & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFile::permissions(QFileInfo(fileName).absolutePath()) & mask,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // A folder left wider by someone else is tightened at the next write.
        QFile::setPermissions(QFileInfo(fileName).absolutePath(), QFileDevice::Permissions::fromInt(0x7755));
        DataUtil::setUuid(QStringLiteral("private-token-2"));
        QCOMPARE(QFile::permissions(QFileInfo(fileName).absolutePath()) & mask,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QFile::permissions(fileName) & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void plainCopyFromAnEarlierVersionIsMoved()
    {
        {
            SettingsStore old(SettingsStore::defaultFileName());
            old.setValue(QStringLiteral("uuid"), QStringLiteral("old-plain-token"));
            old.setValue(QStringLiteral("wxrefreshtoken"), QStringLiteral("old-refresh"));
        }
        DataUtilTestAccess::reload();
        QCOMPARE(DataUtil::uuid(), QStringLiteral("old-plain-token"));
        QCOMPARE(DataUtil::wxRefreshToken(), QStringLiteral("old-refresh"));
        QFile plain(SettingsStore::defaultFileName());
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QVERIFY(!plain.readAll().contains("old-plain-token"));
        DataUtilTestAccess::reload();
        QCOMPARE(DataUtil::uuid(), QStringLiteral("old-plain-token"));
    }

    void writesSurviveAKillRightAfter_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("nickName") << QStringLiteral("小明");
        QTest::newRow("credential") << QStringLiteral("uuid") << QStringLiteral("token-after-kill");
    }
    void writesSurviveAKillRightAfter()
    {
        // Another process writes and is killed (SIGKILL) the moment the write returns; a third one reads
        // the files: the value is there, without any help from this process's caches.
        QFETCH(QString, key);
        QFETCH(QString, value);
        QProcess writer;
        startChild(writer, {QStringLiteral("write"), key, value});
        QVERIFY(writer.waitForStarted(30000));
        QByteArray said;
        while (!said.contains("written") && writer.waitForReadyRead(30000))
            said += writer.readAllStandardOutput();
        QVERIFY2(said.contains("written"), writer.readAllStandardError().constData());
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readInAnotherProcess(key), value);
    }

    void settingsValuesAreText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("flag on") << QVariant(true) << QStringLiteral("1");
        QTest::newRow("flag off") << QVariant(false) << QStringLiteral("0");
        QTest::newRow("number") << QVariant(42) << QStringLiteral("42");
        QTest::newRow("empty list") << QVariant(QStringList()) << QStringLiteral("[]");
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                              << QStringLiteral("[\"a\",\"b\"]");
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("k"), 1}})
                             << QStringLiteral("{\"k\":1}");
    }
    void settingsValuesAreText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QVERIFY(DataUtil::defaults().setValue(QStringLiteral("someValue"), value));
        QCOMPARE(readInAnotherProcess(QStringLiteral("someValue")), text);
        QVERIFY(!fileBytes(SettingsStore::defaultFileName()).contains("@"));
    }

    void pushBlacklistIsStoredAsText()
    {
        RavaveTools::initPushBalckName();
        QCOMPARE(readInAnotherProcess(QStringLiteral("Push_Black")), QStringLiteral("[]"));
        QVERIFY(!fileBytes(SettingsStore::defaultFileName()).contains("@Invalid"));
    }

    // Files written in QSettings' INI form (every earlier version) read the same, and INI readers read what
    // the store writes: the INI side runs in another process, so no settings cache is shared. One key per
    // case, all in one file (two processes in all, whatever the machine's load).
    void valuesKeepTheirTextWithIniReaders()
    {
        const QList<std::pair<QString, QString>> cases{
            {QStringLiteral("nickName"), QStringLiteral("小明")},
            {QStringLiteral("avatar"), QString("")},
            {QStringLiteral("leading"), QStringLiteral("@Variant(not a value)")},
            {QStringLiteral("separators"), QStringLiteral("1, 2; x = y")},
            {QStringLiteral("quotes"), QStringLiteral("say \"hi\" \\ \\n")},
            {QStringLiteral("blanks"), QStringLiteral("  both sides\t ")},
            {QStringLiteral("controls"),
             QStringLiteral("nul") + QChar(0) + QStringLiteral("7f\n\r\x01\x7f end")},
            {QStringLiteral("unityUserInfo"), QStringLiteral("{\"nickName\":\"🎉\",\"list\":[1,2]}")},
            {QStringLiteral("room/last/id"), QStringLiteral("1011")},
            {QStringLiteral("昵 称%=;x"), QStringLiteral("v")},
            {QStringLiteral("General/x"), QStringLiteral("w")},
        };
        const auto hex = [](const QString &text) { return QString::fromLatin1(text.toUtf8().toHex()); };
        QStringList pairs{QStringLiteral("ini-write")};
        for (const auto &[key, value] : cases)
            pairs << hex(key) << hex(value);
        QProcess writer;
        startChild(writer, pairs);
        QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitCode(), 0);

        QStringList keys{QStringLiteral("ini-read")};
        {
            SettingsStore store(SettingsStore::defaultFileName());
            for (const auto &[key, value] : cases) {
                QCOMPARE(store.value(key).toString(), value);
                // The same text again under a new key: written by the store, read by the INI reader.
                QVERIFY(store.setValue(QStringLiteral("copy/") + key, value));
                keys << hex(key) << hex(QStringLiteral("copy/") + key);
            }
        }
        QProcess reader;
        startChild(reader, keys);
        QVERIFY(reader.waitForFinished(60000));
        const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QCOMPARE(QString::fromUtf8(QByteArray::fromHex(lines.value(2 * i))), cases.at(i).second);
            QCOMPARE(QString::fromUtf8(QByteArray::fromHex(lines.value(2 * i + 1))), cases.at(i).second);
        }
    }

    // A damaged file whose values ask a binary decoder for lists of 2^27 or 2^32 entries (or hold other
    // typed values): those keys read as absent, without a large allocation (read first in a process that
    // watches its address space); every other key reads as before, and the next write keeps them.
    void aTypedValueIsNeverDecoded()
    {
        const QList<QByteArray> damaged{
            "@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)", // a list of 2^32 values
            "@Variant(\\0\\0\\0\\t\\b\\0\\0\\0)",         // a list of 2^27 values
            "@Variant(\\0\\0\\0\\v\\xff\\xff\\xff\\xfe)", // a text list of 2^32 - 2
            "@Variant(\\0\\0\\0)",                        // cut short
            "@DateTime(\\0\\0\\0\\x10\\0\\0%\\x8b\\xc0\\0\\0)",
            "@Rect(1 2 3 4)",
        };
        QByteArray file = "[General]\nuserID=1001\n";
        QStringList readKeys{QStringLiteral("read-bounded"), QStringLiteral("userID")};
        QByteArray expected = "userID=1001\n";
        for (qsizetype i = 0; i < damaged.size(); ++i) {
            file += "damaged" + QByteArray::number(i) + '=' + damaged.at(i) + '\n';
            readKeys << QStringLiteral("damaged%1").arg(i);
            expected += "damaged" + QByteArray::number(i) + "=\n";
        }
        file += "scores=\"12,5\"\n\n[room]\nlast=1011\n";
        readKeys << QStringLiteral("room/last");
        expected += "room/last=1011\ngrew little\n";
        const QString path = SettingsStore::defaultFileName();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }

        QProcess bounded;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":max_allocation_size_mb=1024"));
        bounded.setProcessEnvironment(env);
        startChild(bounded, readKeys);
        QVERIFY(bounded.waitForFinished(60000));
        QCOMPARE(bounded.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bounded.exitCode(), 0);
        QCOMPARE(bounded.readAllStandardOutput(), expected);

        {
            SettingsStore store(path);
            for (qsizetype i = 0; i < damaged.size(); ++i) {
                QVERIFY(!store.contains(QStringLiteral("damaged%1").arg(i)));
                QVERIFY(!store.value(QStringLiteral("damaged%1").arg(i)).isValid());
            }
            QCOMPARE(store.value(QStringLiteral("scores")).toString(), QStringLiteral("12,5"));
            QVERIFY(store.setValue(QStringLiteral("avatar"), QStringLiteral("a.png")));
        }
        QProcess after;
        startChild(after, {QStringLiteral("read-bounded"), QStringLiteral("userID"),
                           QStringLiteral("room/last"), QStringLiteral("avatar")});
        QVERIFY(after.waitForFinished(60000));
        QCOMPARE(after.readAllStandardOutput(),
                 QByteArray("userID=1001\nroom/last=1011\navatar=a.png\ngrew little\n"));
    }

    void anUnreadableCredentialsFileIsNeverAnEmptyStore_data()
    {
        QTest::addColumn<bool>("corrupt");
        QTest::newRow("cannot be opened") << false;
        QTest::newRow("not a credentials file") << true;
    }
    void anUnreadableCredentialsFileIsNeverAnEmptyStore()
    {
        QFETCH(bool, corrupt);
        QVERIFY(DataUtil::setUuid(QStringLiteral("kept-token")));
        QVERIFY(DataUtil::setWxRefreshToken(QStringLiteral("kept-refresh")));
        const QString fileName = SecureStore::instance().fileName();
        const QByteArray good = fileBytes(fileName);
        const QString aside = fileName + QStringLiteral(".aside");
        DataUtilTestAccess::reload();

        // The file turns unreadable: in its place a folder (a file that cannot be opened), or bytes that
        // are not a credentials file.
        QVERIFY(QFile::rename(fileName, aside));
        if (corrupt) {
            QFile bad(fileName);
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("{\"uuid\": \"kept-tok");
        } else {
            QVERIFY(QDir().mkdir(fileName));
        }
        const QByteArray unreadable = corrupt ? fileBytes(fileName) : QByteArray();
        QCOMPARE(DataUtil::uuid(), QString(""));
        QVERIFY(!DataUtil::credentialsLoadError().isEmpty());
        // A write fails, says so, and leaves the file alone.
        QVERIFY(!DataUtil::setInputPassword(QStringLiteral("new-secret")));
        QVERIFY(DataUtil::lastStoreError().contains(fileName));
        QVERIFY(!DataUtil::setUuid(QString()));
        if (corrupt)
            QCOMPARE(fileBytes(fileName), unreadable);
        else
            QVERIFY(QFileInfo(fileName).isDir());

        // Readable again: this run does not read it again (a failed load is remembered), writes still
        // fail; the next run finds every credential.
        if (corrupt)
            QVERIFY(QFile::remove(fileName));
        else
            QVERIFY(QDir().rmdir(fileName));
        QVERIFY(QFile::rename(aside, fileName));
        QCOMPARE(DataUtil::uuid(), QString(""));
        QVERIFY(!DataUtil::setInputPassword(QStringLiteral("new-secret")));
        QCOMPARE(fileBytes(fileName), good);
        QCOMPARE(readInAnotherProcess(QStringLiteral("wxrefreshtoken")), QStringLiteral("kept-refresh"));
        DataUtilTestAccess::reload();
        QVERIFY(DataUtil::credentialsLoadError().isEmpty());
        QCOMPARE(DataUtil::uuid(), QStringLiteral("kept-token"));
        QVERIFY(DataUtil::setInputPassword(QStringLiteral("new-secret")));
        QCOMPARE(readInAnotherProcess(QStringLiteral("uuid")), QStringLiteral("kept-token"));
    }

    // What a launch finds in place of the settings file, the credentials file or the program's settings
    // file: only a regular file of a sane size is read; anything else is refused at once, without reading
    // it (a FIFO would hold the launch for ever, a link to /dev/zero or a huge file would fill the
    // memory). A link to a good file is followed. Each launch is a process of its own, so that a hang or
    // an abort shows as a failed row.
    void oddFilesAreRefusedWithoutReading_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind");
        for (const char *target : {"settings", "credentials", "config"}) {
            for (const char *kind : {"folder", "fifo", "link to /dev/zero", "huge", "link to a good file"})
                QTest::addRow("%s, %s", target, kind)
                    << QString::fromLatin1(target) << QString::fromLatin1(kind);
        }
    }
    void oddFilesAreRefusedWithoutReading()
    {
        QFETCH(QString, target);
        QFETCH(QString, kind);
        QVERIFY(DataUtil::setUserID(QStringLiteral("10001")));
        QVERIFY(DataUtil::setUuid(QStringLiteral("token-1")));
        const QString config =
            QFileInfo(SettingsStore::defaultFileName()).absolutePath() + QStringLiteral("/clawplay.ini");
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("gateway=http://127.0.0.1:9/gateway\n");
        }
        const QString path = target == QLatin1String("settings")      ? SettingsStore::defaultFileName()
                             : target == QLatin1String("credentials") ? SecureStore::instance().fileName()
                                                                      : config;
        const QString good = path + QStringLiteral(".good");
        QVERIFY(QFile::rename(path, good));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(qPrintable(path), 0600), 0);
        } else if (kind == QLatin1String("link to /dev/zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("huge")) {
            QFile huge(path); // 2 GB, sparse: no disk used
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(qint64(2) << 30));
        } else {
            QVERIFY(QFile::link(good, path));
        }

        QProcess child;
        startChild(child, {QStringLiteral("odd-read"), config});
        const bool finished = child.waitForFinished(30000);
        if (!finished)
            child.kill();
        child.waitForFinished(30000);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir().rmdir(path);
        else
            QFile::remove(path);
        QVERIFY(QFile::rename(good, path));
        QVERIFY2(finished, "the launch hangs");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);

        const bool followed = kind == QLatin1String("link to a good file");
        const QByteArray said = child.readAllStandardOutput();
        const bool settingsRead = followed || target != QLatin1String("settings");
        const bool credentialsRead = followed || target != QLatin1String("credentials");
        const bool configRead = followed || target != QLatin1String("config");
        QByteArray expected = "userID=" + QByteArray(settingsRead ? "10001" : "") + '\n';
        expected += "settings=" + QByteArray(settingsRead ? "read" : "refused") + '\n';
        expected += "uuid=" + QByteArray(credentialsRead ? "token-1" : "") + '\n';
        expected += "credentials=" + QByteArray(credentialsRead ? "read" : "refused") + '\n';
        expected += "gateway=" + QByteArray(configRead ? "http://127.0.0.1:9/gateway" : "") + '\n';
        QCOMPARE(said, expected);
        QFile::remove(config);
    }

    // The program's settings file is read as the settings file is: a typed value ("@Variant(...)") is
    // never decoded, so a list of 2^27 entries reads as absent without reserving gigabytes.
    void typedValuesOfTheProgramSettingsAreNeverDecoded()
    {
        const QString config = QFileInfo(SettingsStore::defaultFileName()).absolutePath() +
                               QStringLiteral("/clawplay-typed.ini");
        QDir().mkpath(QFileInfo(config).absolutePath());
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\ngateway=http://127.0.0.1:9/gateway\n"
                       "operatorHosts=a.example, b.example\n"
                       "userAgreementUrl=@Variant(\\0\\0\\0\\t\\b\\0\\0\\0)\n"
                       "[rsa]\npublicKey=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff)\n");
        }
        QProcess bounded;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":max_allocation_size_mb=1024"));
        bounded.setProcessEnvironment(env);
        startChild(bounded, {QStringLiteral("config-bounded"), config, QStringLiteral("gateway"),
                             QStringLiteral("operatorHosts"), QStringLiteral("userAgreementUrl"),
                             QStringLiteral("rsa/publicKey")});
        QVERIFY(bounded.waitForFinished(60000));
        QCOMPARE(bounded.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bounded.readAllStandardOutput(),
                 QByteArray("gateway=http://127.0.0.1:9/gateway\noperatorHosts=a.example,b.example\n"
                            "userAgreementUrl=\nrsa/publicKey=\ngrew little\n"));
        QFile::remove(config);
    }

    void aWriteKeepsWhatAnotherProcessWrote()
    {
        QVERIFY(DataUtil::setUuid(QStringLiteral("mine"))); // this process has read and cached the file
        QProcess writer;
        startChild(writer,
                   {QStringLiteral("write"), QStringLiteral("wxaccessToken"), QStringLiteral("theirs")});
        QByteArray said;
        while (!said.contains("written") && writer.waitForReadyRead(30000))
            said += writer.readAllStandardOutput();
        writer.kill();
        writer.waitForFinished(30000);
        QVERIFY(said.contains("written"));
        QVERIFY(DataUtil::setAutoLoginMsg(QStringLiteral("phone")));
        QCOMPARE(readInAnotherProcess(QStringLiteral("wxaccessToken")), QStringLiteral("theirs"));
        QCOMPARE(readInAnotherProcess(QStringLiteral("uuid")), QStringLiteral("mine"));
        QCOMPARE(readInAnotherProcess(QStringLiteral("autoLoginMsg")), QStringLiteral("phone"));
    }

    void signOutKeepsProfileFigures()
    {
        DataUtil::setUserID(QStringLiteral("7"));
        DataUtil::setUuid(QStringLiteral("t"));
        DataUtil::setNickName(QStringLiteral("n"));
        for (auto clear :
             {&DataUtil::setUserID, &DataUtil::setUuid, &DataUtil::setWxOpenID, &DataUtil::setWxAccessToken,
              &DataUtil::setWxRefreshToken, &DataUtil::setAutoLoginMsg, &DataUtil::setAutoLoginType})
            clear(QStringLiteral(""));
        QCOMPARE(DataUtil::userID(), QString(""));
        QCOMPARE(DataUtil::uuid(), QString(""));
        QCOMPARE(DataUtil::nickName(), QStringLiteral("n"));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--store-child"))
        return storeChild(args.mid(2));
    TestServicesStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_services_store.moc"
