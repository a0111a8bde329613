// No purchase receipt is lost: the client's purchase code runs in a child process that is killed (SIGKILL)
// at each step of an in-app purchase and started again, as the buyer or first as another account; every
// paid purchase ends credited exactly once, to its buyer.
#include "BackendProcess.h"

#include "services/DataServerSqlite.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString kBuyer = QStringLiteral("10001");
const QString kOther = QStringLiteral("10002");
// Kill points the test itself chooses: once the back-end has credited the purchase and while its answer
// is still on the way (held back by the back-end).
const QString kServerCredited = QStringLiteral("server-credited");

} // namespace

// Each data row runs one purchase in a fresh home directory against a reset back-end. The child
// processes of a row share nothing but that directory and the back-end, so whatever survives a
// kill has to come from files or from the server.
class TestE2eWalletReceipts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }

    void killedAtEveryStepCreditsOnce_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("charged"); // whether the store has charged when the program dies
        QTest::addColumn<bool>("otherAccountFirst");
        QTest::newRow("not killed") << "" << true << false;
        // The first and third fields must agree: `charged` is false just for the step before the
        // payment, and it decides the expected coins, paid orders and store purchases. The step
        // text is also what the child must print after "STEP ".
        const QList<std::tuple<const char *, QString, bool>> steps{
            {"before the payment", QStringLiteral("buyer-recorded"), false},
            {"after the store charged", QStringLiteral("store-charged"), true},
            {"receipt stored, transaction not finished", QStringLiteral("receipt-stored"), true},
            {"transaction finished, receipt not sent", QStringLiteral("transaction-finished"), true},
            {"server credited, answer not received", kServerCredited, true},
            {"answer received, row not deleted", QStringLiteral("verify-answered"), true},
        };
        for (const auto &[name, step, charged] : steps) {
            QTest::addRow("%s, restart as the buyer", name) << step << charged << false;
            QTest::addRow("%s, restart as another account first", name) << step << charged << true;
        }
    }
    void killedAtEveryStepCreditsOnce()
    {
        QFETCH(QString, step);
        QFETCH(bool, charged);
        QFETCH(bool, otherAccountFirst);
        m_backend.reset();
        // The other account's balance is taken as a baseline after the reset; coinsOf gives -1 for
        // an unknown account, so the check below stops the row if the account is not there.
        const int otherCoins = coinsOf(kOther);
        QVERIFY(otherCoins >= 0);
        const QString buyerSession = m_backend.createSession(kBuyer).value("uuid").toString();
        const QString otherSession = m_backend.createSession(kOther).value("uuid").toString();
        // Outlives the processes started below and is removed when the row ends, so the settings,
        // the receipt table and the store queue pass from the killed child to the next one, but
        // not to the next row.
        QTemporaryDir home;
        QVERIFY(home.isValid());

        QProcess buyer;
        if (step == kServerCredited)
            m_backend.setFault(QStringLiteral("/api/iap/receipt/verify"), {{"delayMs", 60000}}, 1);
        // The server-credited point is seen from the back-end's state, not from the child, so the
        // child gets "-" there, as it does when it is not to be killed.
        const bool stopsItself = !step.isEmpty() && step != kServerCredited;
        start(buyer, home.path(), QStringLiteral("buy"), stopsItself ? step : QStringLiteral("-"), kBuyer,
              buyerSession);
        if (step.isEmpty()) {
            QVERIFY(buyer.waitForFinished(60000));
            QCOMPARE(buyer.exitCode(), 0);
        } else {
            if (step == kServerCredited) {
                // The verification reached the back-end and was credited; its answer is held back.
                QTRY_VERIFY_WITH_TIMEOUT(purchaseCredited(), 60000);
            } else {
                // The child stops itself at the step; the test kills it there.
                QByteArray output;
                // The expression runs again on each poll and readAllStandardOutput empties the
                // buffer, so the output is accumulated; otherwise a marker split over two reads
                // would be missed.
                QTRY_VERIFY_WITH_TIMEOUT(
                    (output += buyer.readAllStandardOutput()).contains("STEP " + step.toLatin1()), 60000);
            }
            ::kill(static_cast<pid_t>(buyer.processId()), SIGKILL);
            QVERIFY(buyer.waitForFinished(10000));
            // A crash exit shows that the signal ended the child. Had it run to its own end first,
            // the row would not have tested the step at all.
            QCOMPARE(buyer.exitStatus(), QProcess::CrashExit);
            m_backend.clearFaults();

            if (otherAccountFirst) {
                // Another account signs in on the same phone: the purchase is kept as the buyer's, never
                // sent as the other account's, never deleted.
                m_backend.requests(true);
                QProcess other;
                start(other, home.path(), QStringLiteral("idle"), QStringLiteral("-"), kOther, otherSession);
                QVERIFY(other.waitForFinished(60000));
                // The idle run prints the buyer's id after IDLE when a charged purchase is
                // waiting, "IDLE 10001", and a bare IDLE when the kill came before the charge.
                QCOMPARE(QString::fromLatin1(other.readAllStandardOutput()).trimmed(),
                         charged ? QStringLiteral("IDLE ") + kBuyer : QStringLiteral("IDLE"));
                // The loop also passes when no verification was sent while the other account was
                // signed in; what it rules out is one sent under another id than the buyer's.
                for (const QJsonValue &request :
                     m_backend.requestsTo(QStringLiteral("/api/iap/receipt/verify")))
                    QCOMPARE(request.toObject().value("body").toObject().value("userId").toString(), kBuyer);
                QCOMPARE(coinsOf(kOther), otherCoins);
            }

            QProcess next;
            // The recovery uses the same home directory and the buyer's original session, with no
            // step to stop at. It must print exactly DONE, also when nothing was charged and there
            // is nothing to recover.
            start(next, home.path(), QStringLiteral("recover"), QStringLiteral("-"), kBuyer, buyerSession);
            QVERIFY(next.waitForFinished(60000));
            QCOMPARE(QString::fromLatin1(next.readAllStandardOutput()).trimmed(), QStringLiteral("DONE"));
        }

        const QJsonObject state = m_backend.state();
        // 100 coins is the buyer's balance after a reset and 60 is what the purchase brings: 160
        // shows one credit, 220 would show two.
        QCOMPARE(coinsOf(kBuyer), charged ? 100 + 60 : 100);
        QCOMPARE(coinsOf(kOther), otherCoins);
        // Orders with status 2 are counted, so an order left open by the killed run does not fail
        // the row, while a second paid one does.
        int paid = 0;
        for (const QJsonValue &order : state.value("coinOrders").toArray())
            paid += order.toObject().value("status").toInt() == 2 ? 1 : 0;
        QCOMPARE(paid, charged ? 1 : 0);
        QCOMPARE(state.value("storePurchases").toArray().size(), charged ? 1 : 0);
        // The table is opened straight from the children's data directory: start() points
        // XDG_DATA_HOME at "data" under the home, so this path must change together with it.
        clawplay::DataServerSqlite table(
            QDir(home.path()).filePath(QStringLiteral("data/ClawPlayTest/Transaction__Info.db")));
        QVERIFY(table.selectList(true).receipts.isEmpty());
    }

private:
    // Looking at the first purchase is enough, as the back-end is reset before the row and one
    // purchase is made. An empty list gives false, which keeps the caller polling.
    bool purchaseCredited()
    {
        const QJsonArray purchases = m_backend.state().value("storePurchases").toArray();
        return !purchases.isEmpty() && purchases.at(0).toObject().value("credited").toBool();
    }
    int coinsOf(const QString &userId)
    {
        for (const QJsonValue &user : m_backend.state().value("users").toArray()) {
            if (user.toObject().value("userId").toString() == userId)
                return user.toObject().value("coins").toInt();
        }
        return -1;
    }
    // Starts the child with its files under `home`. The arguments are positional: mode, step, API
    // base, pay base, user id, session and store queue file, so their order has to match what the
    // child reads.
    void start(QProcess &process, const QString &home, const QString &mode, const QString &step,
               const QString &userId, const QString &uuid)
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
        // The callers compare the whole of standard output with an exact text, so anything written
        // to standard error must stay out of it.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(CLAWPLAY_IAP_CHILD),
                      {mode, step, m_backend.apiBase(), m_backend.httpBase() + QStringLiteral("/pay/"),
                       userId, uuid, QDir(home).filePath(QStringLiteral("store-queue.json"))});
        QVERIFY(process.waitForStarted(10000));
    }

    BackendProcess m_backend;
};

QTEST_GUILESS_MAIN(TestE2eWalletReceipts)
#include "tst_e2e_wallet_receipts.moc"
