// The local receipt store: rows in and out, no session token on disk, failures reported.
#include "ServicesTestHome.h"

#include "BackendProcess.h"
#include "services/DataServerSqlite.h"
#include "services/DataUtil.h"
#include "services/StreamInfoManager.h"
#include "services/StreamServerSqlite.h"

#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace clawplay;

// Exercises the SQLite stores against real files: purchase receipts and stream reports are
// written, read back through selectList and deleted, and refused writes must show up in return
// values. Most cases open their own database under one shared temporary folder, so rows from one
// case do not disturb the counts of another. Where the file itself is examined, the store is first
// closed by ending its scope. The last case joins a store, a StreamInfoManager and a back-end
// process to follow a report from disk to server.
class TestServicesSqlite : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareServicesTestHome(); }
    // Qt Test calls this before each test function and each data row; a failure here skips that
    // function, so none runs without a usable folder.
    void init() { QVERIFY(m_dir.isValid()); }

    void fileLivesInTheApplicationDataFolder()
    {
        QVERIFY(DataServerSqlite::defaultFileName().endsWith(QStringLiteral("/Transaction__Info.db")));
        DataServerSqlite &store = DataServerSqlite::instance();
        QVERIFY(store.isReady());
        QVERIFY(QFile::exists(DataServerSqlite::defaultFileName()));
        QCOMPARE(&DataServerSqlite::instance(), &store);
    }

    void insertReadDelete()
    {
        DataServerSqlite store(m_dir.filePath(QStringLiteral("rw.db")));
        QVERIFY(store.isReady());
        // The ok flag is checked apart from the row count, because an empty table and a failed
        // read both give zero receipts.
        QVERIFY(store.selectList(true).ok);
        QCOMPARE(store.selectList(true).receipts.size(), 0);

        QVERIFY(store.insertRecipt("UkVDRUlQVA==", "order-1", "10086", "live-session-token", "1"));
        // The same order is stored twice on purpose: orderId is not unique in transaction_info, so
        // the three inserts give three rows.
        QVERIFY(store.insertRecipt("UkVDRUlQVA==", "order-1", "10086", "live-session-token", "1"));
        QVERIFY(store.insertRecipt("T1RIRVI=", "order-2", "10086", "live-session-token", "0"));
        const SelectedRows rows = store.selectList(true);
        QCOMPARE(rows.receipts.size(), 3);
        const TransactionVO &first = rows.receipts.first();
        QCOMPARE(first.orderId(), QStringLiteral("order-1"));
        QCOMPARE(first.receipt(), QStringLiteral("UkVDRUlQVA=="));
        QCOMPARE(first.userId(), QStringLiteral("10086"));
        // The token passed as the fourth argument reads back as empty text; the uuid column exists
        // but does not receive it.
        QCOMPARE(first.uuid(), QString(""));
        QCOMPARE(first.chooseEnv(), QStringLiteral("1"));

        QVERIFY(store.deleteByOrderId("order-1", true)); // both rows of the order go
        const SelectedRows left = store.selectList(true);
        QCOMPARE(left.receipts.size(), 1);
        QCOMPARE(left.receipts.first().orderId(), QStringLiteral("order-2"));
    }

    void sessionTokenNeverReachesTheDisk()
    {
        const QString fileName = m_dir.filePath(QStringLiteral("token.db"));
        {
            // The inner scope destroys the store before the file is read as raw bytes, so the
            // search sees what is left after closing.
            DataServerSqlite store(fileName);
            QVERIFY(store.insertRecipt("cmVjZWlwdA==", "order-9", "42", "SECRET-SESSION-TOKEN-XYZ", "1"));
        }
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("SECRET-SESSION-TOKEN-XYZ"));
        // SQLite may keep a rollback journal beside the database, which could hold copied pages;
        // it must be absent or empty.
        QVERIFY(!QFile::exists(fileName + QStringLiteral("-journal")) ||
                !QFile(fileName + QStringLiteral("-journal")).size());
    }

    // Each row makes exactly one of the four fields a null QString and fills the others, so a
    // refusal can be traced to that field.
    void failedInsertIsReported_data()
    {
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("chooseEnv");
        QTest::newRow("no receipt") << QString() << "o"
                                    << "u"
                                    << "1";
        QTest::newRow("no order") << "r" << QString() << "u"
                                  << "1";
        QTest::newRow("no user") << "r"
                                 << "o" << QString() << "1";
        QTest::newRow("no environment") << "r"
                                        << "o"
                                        << "u" << QString();
    }
    void failedInsertIsReported()
    {
        QFETCH(QString, receipt);
        QFETCH(QString, orderId);
        QFETCH(QString, userId);
        QFETCH(QString, chooseEnv);
        // All four rows reopen the same refused.db, so the zero count also shows that no earlier
        // row left anything behind.
        DataServerSqlite store(m_dir.filePath(QStringLiteral("refused.db")));
        QVERIFY(!store.insertRecipt(receipt, orderId, userId, QStringLiteral("t"), chooseEnv));
        QCOMPARE(store.selectList(true).receipts.size(), 0);
    }

    void unopenableFileReportsAndReadsEmpty()
    {
        // A folder where the file should be: SQLite cannot open it.
        const QString fileName = m_dir.filePath(QStringLiteral("blocked.db"));
        QDir().mkpath(fileName);
        DataServerSqlite store(fileName);
        QVERIFY(!store.isReady());
        QVERIFY(!store.insertRecipt("r", "o", "u", "t", "1"));
        const SelectedRows rows = store.selectList(true);
        QVERIFY(!rows.ok);
        QCOMPARE(rows.receipts.size(), 0);
    }

    void streamReportsInBothStores()
    {
        DataServerSqlite store(m_dir.filePath(QStringLiteral("streams.db")));
        QVERIFY(store.insertStreamlogInfo(QStringLiteral("report one")));
        QVERIFY(store.insertStreamlogInfo(QStringLiteral("report two")));
        SelectedRows rows = store.selectList(false);
        QCOMPARE(rows.streamLogs.size(), size_t(2));
        // The id is read from the stored row instead of being assumed, then handed back as the
        // text that deleteByOrderId expects for stream reports.
        const QString firstId = rows.streamLogs.front()->itemId().toString();
        QCOMPARE(rows.streamLogs.front()->streamInfoMsg().toString(), QStringLiteral("report one"));
        QVERIFY(store.deleteByOrderId(firstId, false));
        QCOMPARE(store.selectList(false).streamLogs.size(), size_t(1));
        // A text that is not a row number deletes nothing.
        QVERIFY(store.deleteByOrderId(QStringLiteral("1 OR 1=1"), false));
        QCOMPARE(store.selectList(false).streamLogs.size(), size_t(1));

        StreamServerSqlite own(m_dir.filePath(QStringLiteral("StreamLog__Info.db")));
        QVERIFY(own.insertStreamlogInfo(QStringLiteral("own report")));
        auto models = own.selectList();
        QCOMPARE(models.size(), size_t(1));
        QVERIFY(own.deleteByOrderId(models.front()->itemId().toString()));
        QCOMPARE(own.selectList().size(), size_t(0));
    }

    void tableStatementsAreTheFixedOnes()
    {
        const QString fileName = m_dir.filePath(QStringLiteral("schema.db"));
        {
            DataServerSqlite store(fileName);
        }
        // A named connection keeps this inspection apart from the default connection; the same
        // name is needed to remove it at the end.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
        db.setDatabaseName(fileName);
        QVERIFY(db.open());
        {
            // The query lives in its own block because it must be gone before the connection is
            // closed and removed.
            QSqlQuery query(db);
            // The name filter drops SQLite's internal tables, such as sqlite_sequence, which
            // AUTOINCREMENT creates. Sorting by name fixes the order the expected list relies on.
            QVERIFY(query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name NOT "
                                              "LIKE 'sqlite_%' ORDER BY name")));
            QStringList statements;
            while (query.next())
                statements << query.value(0).toString();
            // As written in the file by SQLite (which leaves out "IF NOT EXISTS"), word for word.
            QCOMPARE(
                statements,
                QStringList(
                    {QStringLiteral(
                         "CREATE TABLE purchase_buyer(orderId TEXT PRIMARY KEY, userId TEXT NOT NULL)"),
                     QStringLiteral("CREATE TABLE streamlog_info(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "streamInfoMsg TEXT NOT NULL)"),
                     QStringLiteral("CREATE TABLE transaction_info(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "orderId TEXT NOT NULL, receipt TEXT NOT NULL, userId TEXT NOT NULL, "
                                    "uuid TEXT NOT NULL, chooseEnv TEXT NOT NULL)")}));
        }
        db.close();
        // Assigning an empty handle releases the last reference here; removeDatabase warns if the
        // connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("schema"));
    }

    void storedStreamReportsAreResent()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        DataUtil::setServerPath(backend.apiBase());
        StreamServerSqlite store(m_dir.filePath(QStringLiteral("resend.db")));
        QVERIFY(store.insertStreamlogInfo(QStringLiteral("stream 7 stalled")));
        QVERIFY(store.insertStreamlogInfo(QStringLiteral("stream 8 stalled")));
        {
            // The manager exists only inside this block. The wait below runs the event loop until
            // the count falls from 2 to 1, or fails after five seconds.
            StreamInfoManager manager(store);
            // The oldest report goes first and leaves the store once the back-end took it.
            QTRY_COMPARE_WITH_TIMEOUT(store.selectList().size(), size_t(1), 5000);
        }
        QCOMPARE(store.selectList().front()->streamInfoMsg().toString(), QStringLiteral("stream 8 stalled"));
        const QJsonArray reports = backend.state().value(QStringLiteral("streamReports")).toArray();
        QCOMPARE(reports, QJsonArray{QStringLiteral("stream 7 stalled")});
        const QJsonObject sent =
            backend.requestsTo(QStringLiteral("/api/manage/streamstatus")).first()["body"].toObject();
        // toString gives empty text for a JSON number, so this passes only if the timestamp was
        // sent as a string containing a point.
        QVERIFY(sent["timestamp"].toString().contains(QLatin1Char('.')));
    }

private:
    // Lives as long as the test object, so files persist between cases and each case needs its own
    // file name; the folder is deleted on destruction.
    QTemporaryDir m_dir;
};

// Supplies a QCoreApplication, whose event loop the resend case needs, without requiring a
// display.
QTEST_GUILESS_MAIN(TestServicesSqlite)
#include "tst_services_sqlite.moc"
