// The back-end's own plumbing: gateway, pictures, fault injection and the request log.
#include "BackendProcess.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

// Drives one running back-end over HTTP and WebSocket and checks what comes back. The process is
// started once for the class and reset before each test function and data row, so no test may rely
// on what another one set. Tests change its behaviour through setState() and setFault(), then read
// the effect from an ordinary fetch(), where status 0 stands for no HTTP answer.
class TestBackendCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failure here stops the whole class: Qt Test runs no test function after a failed
    // initTestCase().
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }

    void gatewayPointsAtItself()
    {
        const auto answer = BackendProcess::fetch("POST", m_backend.gatewayUrl(), R"({"testing":false})");
        QCOMPARE(answer.status, 200);
        const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
        QVERIFY(!reply.contains(QStringLiteral("status"))); // no envelope
        QCOMPARE(reply.value(QStringLiteral("maintaining")).toInt(), 0);
        QCOMPARE(reply.value(QStringLiteral("serverPath")).toString(), m_backend.apiBase());
        QVERIFY(reply.value(QStringLiteral("imagePath")).toString().startsWith(m_backend.httpBase()));
        QVERIFY(reply.value(QStringLiteral("payServerPath")).toString().startsWith(m_backend.httpBase()));
        QVERIFY(reply.value(QStringLiteral("websocketPath")).toString().startsWith(QStringLiteral("ws://127.0.0.1:")));

        // The second request sends an empty body, so the 1 has to come from the state set here and
        // not from anything in the request.
        m_backend.setState({{QStringLiteral("maintaining"), 1}});
        const auto again = BackendProcess::fetch("POST", m_backend.gatewayUrl(), "{}");
        QCOMPARE(QJsonDocument::fromJson(again.body).object().value(QStringLiteral("maintaining")).toInt(), 1);
    }

    void faultsApplyAndExpire_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("json");
        // A value of 1 lets the fault hit one request and then expire; -1 keeps it until
        // clearFaults().
        QTest::addColumn<int>("times");
        QTest::newRow("http 500") << QJsonObject{{"status", 500}} << 500 << true << 1;
        QTest::newRow("bad json") << QJsonObject{{"badJson", true}} << 200 << false << 1;
        // Qt's HTTP client silently retries a dropped connection, so this fault stays until cleared.
        QTest::newRow("dropped") << QJsonObject{{"drop", true}} << 0 << false << -1;
    }
    void faultsApplyAndExpire()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, status);
        QFETCH(bool, json);
        QFETCH(int, times);
        m_backend.setFault(QStringLiteral("/gateway/rest/notice"), fault, times);
        const auto faulty = BackendProcess::fetch("POST", m_backend.gatewayUrl(), "{}");
        QCOMPARE(faulty.status, status);
        QCOMPARE(QJsonDocument::fromJson(faulty.body).isObject(), json);
        if (times < 0)
            m_backend.clearFaults();
        // Applied as often as asked only.
        const auto healthy = BackendProcess::fetch("POST", m_backend.gatewayUrl(), "{}");
        QCOMPARE(healthy.status, 200);
        QVERIFY(QJsonDocument::fromJson(healthy.body).isObject());
    }

    void delayedAnswerOutlastsAShortTimeout()
    {
        m_backend.setFault(QStringLiteral("/gateway/rest/notice"), {{"delayMs", 1500}}, 1);
        // The client waits 500 ms for an answer held back 1500 ms, so it gives up about a second
        // early and reports status 0.
        const auto answer = BackendProcess::fetch("POST", m_backend.gatewayUrl(), "{}", "application/json", 500);
        QCOMPARE(answer.status, 0);
    }

    void requestLogKeepsBodies()
    {
        // Comes before the fetch: the size of 1 below holds only if no earlier request to this
        // path is still in the log.
        m_backend.requests(true);
        BackendProcess::fetch("POST", m_backend.gatewayUrl(), R"({"testing":false})");
        const QJsonArray seen = m_backend.requestsTo(QStringLiteral("/gateway/rest/notice"));
        QCOMPARE(seen.size(), 1);
        // The default of true makes a lost body fail as well: a missing field would read as true,
        // while the value sent is false.
        QCOMPARE(seen.first()[QStringLiteral("body")][QStringLiteral("testing")].toBool(true), false);
    }

    void picturesStayInsideTheirFolder()
    {
        QCOMPARE(BackendProcess::fetch("GET", m_backend.httpBase() + "/images/../seed/test.json").status, 404);
        QCOMPARE(BackendProcess::fetch("GET", m_backend.httpBase() + "/images/NoSuchPicture.png").status, 404);
    }

    void unknownSocketPathIsRefusedBeforeHandshake()
    {
        const auto gateway = QJsonDocument::fromJson(
            BackendProcess::fetch("POST", m_backend.gatewayUrl(), "{}").body).object();
        QWebSocket socket;
        QSignalSpy errors(&socket, &QWebSocket::disconnected);
        // Both spies are in place before open(), so neither signal can be missed.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(gateway.value(QStringLiteral("websocketPath")).toString() + "../nowhere/"));
        // Waits for either outcome, so a handshake that succeeds is caught by the next check at
        // once instead of running out the wait.
        QTRY_VERIFY(errors.size() > 0 || connected.size() > 0);
        QCOMPARE(connected.size(), 0);
    }

private:
    BackendProcess m_backend;
};

QTEST_GUILESS_MAIN(TestBackendCore)
#include "tst_backend_core.moc"
