// The settings store and the secure store: empty reads, write-through, restarts, credentials kept out of
// the plain file, and the secure file's permissions.
#include "ServicesTestHome.h"

#include "platform/core/AppConfig.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SettingsStore.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace clawplay;

class TestServicesStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareServicesTestHome(); }
    void init()
    {
        DataUtil::reloadForTesting();
        QFile::remove(SettingsStore::defaultFileName());
        QFile::remove(SecureStore::instance().fileName());
        DataUtil::reloadForTesting();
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

        DataUtil::reloadForTesting(); // nothing cached: everything comes from disk again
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
        const QStringList secrets{
            QStringLiteral("s-uuid"),      QStringLiteral("s-autologin"), QStringLiteral("s-wxaccess"),
            QStringLiteral("s-wxrefresh"), QStringLiteral("s-easemob"),   QStringLiteral("s-wxkey"),
            QStringLiteral("s-qqkey"),     QStringLiteral("s-sinakey"),   QStringLiteral("s-payid"),
            QStringLiteral("s-password")};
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
        DataUtil::reloadForTesting();
        QCOMPARE(DataUtil::uuid(), QStringLiteral("old-plain-token"));
        QCOMPARE(DataUtil::wxRefreshToken(), QStringLiteral("old-refresh"));
        QFile plain(SettingsStore::defaultFileName());
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QVERIFY(!plain.readAll().contains("old-plain-token"));
        DataUtil::reloadForTesting();
        QCOMPARE(DataUtil::uuid(), QStringLiteral("old-plain-token"));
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

QTEST_GUILESS_MAIN(TestServicesStore)
#include "tst_services_store.moc"
