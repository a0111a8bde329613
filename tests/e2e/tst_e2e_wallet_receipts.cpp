// No purchase receipt is lost: the client's purchase code runs in a child process that is killed (SIGKILL)
// at each step of an in-app purchase and started again; every paid purchase ends credited exactly once.
#include "BackendProcess.h"

#include "services/DataServerSqlite.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestE2eWalletReceipts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }

    void killedAtEveryStepCreditsOnce_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("not killed") << "";
        QTest::newRow("after the store charged") << "store-charged";
        QTest::newRow("before the receipt is stored") << "receipt-storing";
        QTest::newRow("after the receipt is stored") << "receipt-stored";
        QTest::newRow("before the server answered") << "verify-sent";
        QTest::newRow("after the server answered") << "verify-answered";
    }
    void killedAtEveryStepCreditsOnce()
    {
        QFETCH(QString, step);
        m_backend.reset();
        const QString uuid = m_backend.createSession(QStringLiteral("10001")).value("uuid").toString();
        QTemporaryDir home;
        QVERIFY(home.isValid());

        QProcess buyer;
        start(buyer, home.path(), QStringLiteral("buy"), step.isEmpty() ? QStringLiteral("-") : step, uuid);
        if (step.isEmpty()) {
            QVERIFY(buyer.waitForFinished(60000));
            QCOMPARE(buyer.exitCode(), 0);
        } else {
            // The child stops itself at the step; the test kills it there.
            QByteArray output;
            QTRY_VERIFY_WITH_TIMEOUT(
                (output += buyer.readAllStandardOutput()).contains("STEP " + step.toLatin1()), 60000);
            ::kill(static_cast<pid_t>(buyer.processId()), SIGKILL);
            QVERIFY(buyer.waitForFinished(10000));
            QCOMPARE(buyer.exitStatus(), QProcess::CrashExit);

            QProcess next;
            start(next, home.path(), QStringLiteral("recover"), QStringLiteral("-"), uuid);
            QVERIFY(next.waitForFinished(60000));
            QCOMPARE(QString::fromLatin1(next.readAllStandardOutput()).trimmed(), QStringLiteral("DONE"));
        }

        const QJsonObject state = m_backend.state();
        int coins = -1;
        for (const QJsonValue &user : state.value("users").toArray()) {
            if (user.toObject().value("userId").toString() == QLatin1String("10001"))
                coins = user.toObject().value("coins").toInt();
        }
        QCOMPARE(coins, 100 + 60);
        int paid = 0;
        for (const QJsonValue &order : state.value("coinOrders").toArray())
            paid += order.toObject().value("status").toInt() == 2 ? 1 : 0;
        QCOMPARE(paid, 1);
        QCOMPARE(state.value("storePurchases").toArray().size(), 1);
        clawplay::DataServerSqlite table(
            QDir(home.path()).filePath(QStringLiteral("data/ClawPlayTest/Transaction__Info.db")));
        QVERIFY(table.selectList(true).receipts.isEmpty());
    }

private:
    void start(QProcess &process, const QString &home, const QString &mode, const QString &step,
               const QString &uuid)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("CLAWPLAY_SETTINGS_FILE", QDir(home).filePath("settings.ini"));
        env.insert("CLAWPLAY_SECURE_STORE", "file");
        env.insert("CLAWPLAY_SECURE_DIR", QDir(home).filePath("secure"));
        env.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
        env.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
        env.insert("XDG_CACHE_HOME", QDir(home).filePath("cache"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(CLAWPLAY_IAP_CHILD),
                      {mode, step, m_backend.apiBase(), m_backend.httpBase() + QStringLiteral("/pay/"),
                       QStringLiteral("10001"), uuid,
                       QDir(home).filePath(QStringLiteral("store-queue.json"))});
        QVERIFY(process.waitForStarted(10000));
    }

    BackendProcess m_backend;
};

QTEST_GUILESS_MAIN(TestE2eWalletReceipts)
#include "tst_e2e_wallet_receipts.moc"
