/*
 * Drives WebSocketClient over real loopback sockets, from the opening handshake to the single
 * event that ends a connection. The usual setup is an echoing server, which text commands can make
 * burst, close, drop or send oversized messages, plus a recorder that flattens the client's
 * signals into one ordered string list. Server and client share the test's thread, so both advance
 * only while an event loop runs: the QTRY_ macros and qWait() turn it, and a state read right
 * after open() or close() is still the intermediate one. A recorder is attached before open() so
 * that it misses nothing. The last test uses a TLS server instead and changes the shared
 * AppConfig.
 */
#include "platform/net/WebSocketClient.h"

#include "platform/core/AppConfig.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace clawplay;

namespace {

// A tiny server on loopback: echoes frames and obeys a few text commands
// ("burst:N" sends N numbered texts, "close:CODE:REASON" closes, "drop" cuts the TCP connection,
// "big:N" sends a 512 KiB text in N frames).
class EchoServer final : public QObject
{
public:
    EchoServer() : m_server(QStringLiteral("echo"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, so parallel runs do not collide; url() reads
        // the chosen port back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // Drains the queue until it returns null, so connections that arrived together are all
            // wired up.
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                m_last = socket;
                // The socket is also the context object, so the handler is disconnected when the
                // socket dies and its captured pointer cannot dangle.
                connect(socket, &QWebSocket::binaryMessageReceived, socket,
                        [socket](const QByteArray &data) { socket->sendBinaryMessage(data); });
                connect(socket, &QWebSocket::textMessageReceived, socket,
                        [socket](const QString &text) { command(socket, text); });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/room/").arg(m_server.serverPort())); }
    QWebSocket *last() const { return m_last; }

private:
    static void command(QWebSocket *socket, const QString &text)
    {
        // Text that merely contains colons is still echoed whole: {"op":"NONE"} splits, but its
        // first part matches no command. A missing argument reads as an empty string, thus 0, so
        // "burst" alone sends nothing.
        const QStringList parts = text.split(QLatin1Char(':'));
        if (parts.first() == QLatin1String("burst")) {
            for (int i = 0; i < parts.value(1).toInt(); ++i)
                socket->sendTextMessage(QString::number(i));
        } else if (parts.first() == QLatin1String("close")) {
            socket->close(QWebSocketProtocol::CloseCode(parts.value(1).toInt()), parts.value(2));
        } else if (parts.first() == QLatin1String("drop")) {
            // abort() ends the TCP connection without a close frame, which is what makes "drop"
            // different from "close" for the client.
            socket->abort();
        } else if (parts.first() == QLatin1String("big")) {
            // One 512 KiB text message in as many frames as asked.
            socket->setOutgoingFrameSize(quint64(512 * 1024 / qMax(1, parts.value(1).toInt())));
            socket->sendTextMessage(QString(512 * 1024, QLatin1Char('x')));
        } else {
            socket->sendTextMessage(text);
        }
    }
    QWebSocketServer m_server;
    // Becomes null by itself once the newest socket is deleted, so last() does not hand out a
    // dangling pointer.
    QPointer<QWebSocket> m_last;
};

// Every signal of a client, in the order it was emitted, as text.
class Recorder final : public QObject
{
public:
    // Tests with a client on the stack declare the recorder after it, so the recorder is destroyed
    // first and whatever the client emits during its own destruction is not recorded.
    explicit Recorder(WebSocketClient *client)
    {
        connect(client, &WebSocketClient::opened, this, [this] { events << QStringLiteral("opened"); });
        connect(client, &WebSocketClient::failed, this,
                [this](const QString &e) { events << QStringLiteral("failed:") + e; });
        connect(client, &WebSocketClient::textMessage, this,
                [this](const QString &m) { events << QStringLiteral("text:") + m; });
        connect(client, &WebSocketClient::binaryMessage, this, [this](const QByteArray &d) {
            // Hex keeps zero and non-printable bytes comparable: the bytes 00 01 ff become
            // "binary:0001ff".
            events << QStringLiteral("binary:") + QString::fromLatin1(d.toHex());
        });
        connect(client, &WebSocketClient::closed, this, [this](int code, const QString &reason) {
            events << QStringLiteral("closed:%1:%2").arg(code).arg(reason);
        });
        connect(client, &WebSocketClient::pong, this, [this](qint64 elapsed, const QByteArray &payload) {
            events << QStringLiteral("pong:") + QString::fromLatin1(payload);
            // Kept apart from the event text because the time varies from run to run and would
            // break exact list comparisons.
            lastElapsed = elapsed;
        });
    }
    QStringList events;
    // -1 means that no pong has arrived yet.
    qint64 lastElapsed = -1;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows for
// the test it is named after. Every test builds its own client, so the tests can be run singly or
// in another order.
class TestWebSocketClient final : public QObject
{
    Q_OBJECT
private slots:
    void opensAndExchangesFrames();
    void messagesArriveInOrderOneAtATime();
    void pingAndPong();
    void sendingWhenNotOpenFails();
    void closeByServerAndByClient_data();
    void closeByServerAndByClient();
    void droppedConnectionEndsOnce();
    void openTimesOutWhenTheHandshakeNeverAnswers();
    void openFailures_data();
    void openFailures();
    void reopeningDropsTheOldConnectionSilently();
    void onlyTheLatestOpenIsReported();
    void noCallbackAfterTheOwnerDeletesIt();
    void connectionEndsInsideANestedEventLoop_data();
    void connectionEndsInsideANestedEventLoop();
    void oversizedFramesAndMessagesCloseTheConnection_data();
    void oversizedFramesAndMessagesCloseTheConnection();
    void secureConnectionTrustsOnlyTheConfiguredAuthority();
};

void TestWebSocketClient::opensAndExchangesFrames()
{
    EchoServer server;
    WebSocketClient client;
    Recorder rec(&client);
    QCOMPARE(client.readyState(), int(WebSocketClient::Closed)); // never opened
    client.open(server.url(), 5000);
    // The state changes inside open() itself, before the event loop has turned; only the result
    // comes later.
    QCOMPARE(client.readyState(), int(WebSocketClient::Connecting));
    QTRY_COMPARE(rec.events, QStringList{"opened"});
    QCOMPARE(client.readyState(), int(WebSocketClient::Open));
    QCOMPARE(client.url(), server.url());

    QVERIFY(client.sendText(QStringLiteral("你好 {\"op\":\"NONE\"}")).ok());
    // The length is given because the data starts with a zero byte: read as a C string it would be
    // empty.
    QVERIFY(client.sendBinary(QByteArray("\x00\x01\xff", 3)).ok());
    QTRY_COMPARE(rec.events.size(), 3);
    // Skips "opened" at index 0 and expects the replies in the order the two messages were sent.
    QCOMPARE(rec.events.mid(1),
             (QStringList{QStringLiteral("text:你好 {\"op\":\"NONE\"}"), "binary:0001ff"}));
}

void TestWebSocketClient::messagesArriveInOrderOneAtATime()
{
    EchoServer server;
    WebSocketClient client;
    QStringList got;
    int depth = 0, maxDepth = 0;
    // The depth counter exposes re-entry: it rises on entry and falls on exit. If a frame were
    // delivered during the first handler's 100 ms wait, the inner call would raise it to 2, and
    // maxDepth would keep that value.
    connect(&client, &WebSocketClient::textMessage, this, [&](const QString &m) {
        maxDepth = std::max(maxDepth, ++depth);
        got << m;
        if (got.size() == 1)
            QTest::qWait(100); // a nested event loop: later frames must wait for this handler
        --depth;
    });
    client.open(server.url(), 5000);
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Open));
    QVERIFY(client.sendText(QStringLiteral("burst:300")).ok());
    QTRY_COMPARE(got.size(), 300);
    QCOMPARE(maxDepth, 1);
    // The server numbers its texts from 0, so a lost, repeated or swapped message shows up as a
    // mismatch at its index.
    for (int i = 0; i < 300; ++i)
        QCOMPARE(got.at(i), QString::number(i));
}

void TestWebSocketClient::pingAndPong()
{
    EchoServer server;
    WebSocketClient client;
    Recorder rec(&client);
    client.open(server.url(), 5000);
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Open));
    // The echo server has no code for pings: QWebSocket answers them itself and returns the same
    // payload.
    QVERIFY(client.sendPing(QByteArray("beat")).ok());
    QVERIFY(client.sendPing().ok());
    // Both pings are sent before either answer is awaited, so this also checks that pongs keep the
    // sending order and that an empty payload is reported as such.
    QTRY_COMPARE(rec.events, (QStringList{"opened", "pong:beat", "pong:"}));
    // A loopback round trip may measure as 0, so the check only rules out the initial -1 and
    // negative times.
    QVERIFY(rec.lastElapsed >= 0);

    // The WebSocket protocol limits a control frame's payload to 125 bytes, so 126 is the smallest
    // size that has to be refused. The connection is open here, so the refusal is about size, not
    // state.
    const WebSocketClient::Result tooLong = client.sendPing(QByteArray(126, 'x'));
    QVERIFY(!tooLong.ok());
    QVERIFY(!tooLong.error().isEmpty());
}

// Walks through the four situations in which sending must fail: never opened, connecting, closing
// and closed.
void TestWebSocketClient::sendingWhenNotOpenFails()
{
    EchoServer server;
    WebSocketClient client;
    // The three calls run while the list is being built, before the first check, so each result
    // must carry its own error.
    for (const auto &result : {client.sendText("x"), client.sendPing(), client.sendBinary("x")}) {
        QVERIFY(!result);
        QCOMPARE(result.error(), WebSocketClient::NotOpenError);
    }
    client.open(server.url(), 5000);
    QVERIFY(!client.sendText(QStringLiteral("too early"))); // still connecting: nothing is queued
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Open));
    client.close();
    // The closing handshake needs the event loop, so Closing can be observed here before Closed.
    QCOMPARE(client.readyState(), int(WebSocketClient::Closing));
    QCOMPARE(client.sendText(QStringLiteral("x")).error(), WebSocketClient::NotOpenError);
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Closed));
    QCOMPARE(client.sendPing().error(), WebSocketClient::NotOpenError);
}

void TestWebSocketClient::closeByServerAndByClient_data()
{
    QTest::addColumn<bool>("byServer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server closes") << true << "closed:4001:bye";
    QTest::newRow("client closes") << false << "closed:1000:done";
}

// Either side may begin the closing handshake, and the owner must hear the same kind of event with
// the code and reason that side gave. 4001 lies in the range left to applications; 1000 is a
// normal closure.
void TestWebSocketClient::closeByServerAndByClient()
{
    QFETCH(bool, byServer);
    QFETCH(QString, expected);
    EchoServer server;
    WebSocketClient client;
    Recorder rec(&client);
    client.open(server.url(), 5000);
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Open));
    if (byServer)
        client.sendText(QStringLiteral("close:4001:bye"));
    else
        client.close(1000, QStringLiteral("done"));
    QTRY_COMPARE(rec.events, (QStringList{"opened", expected}));
    QCOMPARE(client.readyState(), int(WebSocketClient::Closed));
    // Gives a late second end the chance to arrive; without the wait, the size check would run too
    // early to catch it.
    QTest::qWait(50);
    QCOMPARE(rec.events.size(), 2); // one end, nothing after it
    client.close();                 // closing a closed client: nothing
    QCOMPARE(rec.events.size(), 2);
}

void TestWebSocketClient::droppedConnectionEndsOnce()
{
    EchoServer server;
    WebSocketClient client;
    Recorder rec(&client);
    client.open(server.url(), 5000);
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Open));
    client.sendText(QStringLiteral("drop"));
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Closed));
    QTest::qWait(50);
    // No close frame: a failure, not a close, and only one end.
    QCOMPARE(rec.events.size(), 2);
    // Only the prefix is compared, since the rest of the message is not fixed by this test.
    QVERIFY2(rec.events.at(1).startsWith("failed:"), qPrintable(rec.events.join('|')));
}

void TestWebSocketClient::openTimesOutWhenTheHandshakeNeverAnswers()
{
    // Accepts the TCP connection, never answers the handshake.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // Holds the accepted sockets, and being non-empty later proves that the TCP connection
    // succeeded, so it was the handshake that ran out of time.
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });

    WebSocketClient client;
    Recorder rec(&client);
    QElapsedTimer clock;
    clock.start();
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(silent.serverPort())), 300);
    QTRY_COMPARE(rec.events, QStringList{QStringLiteral("failed:") + WebSocketClient::TimedOutError});
    // The limit is 300 ms; 10 ms of slack allows for a timer that fires slightly early.
    QVERIFY(clock.elapsed() >= 290);
    QVERIFY(!held.isEmpty()); // it did reach the server
    QCOMPARE(client.readyState(), int(WebSocketClient::Closed));
    // A late socket error after the timeout must not add a second failure.
    QTest::qWait(100);
    QCOMPARE(rec.events.size(), 1);
}

void TestWebSocketClient::openFailures_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty address") << QUrl() << WebSocketClient::InvalidUrlError;
    QTest::newRow("relative address")
        << QUrl(QStringLiteral("12/-1/uuid/")) << WebSocketClient::InvalidUrlError;
    QTest::newRow("http scheme") << QUrl(QStringLiteral("http://127.0.0.1/"))
                                 << WebSocketClient::InvalidUrlError;
    // Nothing is expected to listen on port 1. The empty error tells the test to accept any
    // failure text, where the other rows demand an exact one.
    QTest::newRow("refused") << QUrl(QStringLiteral("ws://127.0.0.1:1/")) << QString();
}

void TestWebSocketClient::openFailures()
{
    QFETCH(QUrl, url);
    QFETCH(QString, error);
    WebSocketClient client;
    Recorder rec(&client);
    client.open(url, 5000);
    // Even an address that can be rejected at once is reported through the event loop, so a caller
    // is never called back from within its own open() call.
    QVERIFY(rec.events.isEmpty()); // reported after open() returns
    QTRY_COMPARE(rec.events.size(), 1);
    QVERIFY2(rec.events.first().startsWith("failed:"), qPrintable(rec.events.first()));
    if (!error.isEmpty())
        QCOMPARE(rec.events.first(), QStringLiteral("failed:") + error);
    QCOMPARE(client.readyState(), int(WebSocketClient::Closed));
}

void TestWebSocketClient::reopeningDropsTheOldConnectionSilently()
{
    EchoServer server;
    WebSocketClient client;
    Recorder rec(&client);
    client.open(server.url(), 5000);
    QTRY_COMPARE(rec.events, QStringList{"opened"});
    // Has to be taken before the second open(), after which last() refers to the new connection.
    QPointer<QWebSocket> first = server.last();
    client.open(server.url(), 5000);
    QTRY_COMPARE(rec.events, (QStringList{"opened", "opened"}));
    // Either outcome shows that the server side lost the old connection: the socket object is
    // gone, or it is disconnected.
    QTRY_VERIFY(!first || first->state() == QAbstractSocket::UnconnectedState);
    // The echo proves that dropping the old connection did not disturb the new one, and the exact
    // event count shows that no end was reported for the old one.
    QVERIFY(client.sendText(QStringLiteral("still here")).ok());
    QTRY_COMPARE(rec.events.size(), 3);
    QCOMPARE(rec.events.last(), QStringLiteral("text:still here"));
}

void TestWebSocketClient::onlyTheLatestOpenIsReported()
{
    EchoServer server;
    WebSocketClient client;
    Recorder rec(&client);
    client.open(QUrl(), 5000);
    client.open(QUrl(), 5000);
    QTRY_COMPARE(rec.events.size(), 1); // one failure for the one open still standing
    QTest::qWait(20);
    QCOMPARE(rec.events.size(), 1);

    // Starts the second case from an empty list, so its exact comparison does not see the earlier
    // failure.
    rec.events.clear();
    client.open(QUrl(), 5000);
    client.open(server.url(), 5000); // replaces the bad open before its failure is reported
    QTRY_COMPARE(rec.events, QStringList{"opened"});
    QTest::qWait(20);
    QCOMPARE(rec.events, QStringList{"opened"});
}

void TestWebSocketClient::noCallbackAfterTheOwnerDeletesIt()
{
    EchoServer server;
    auto *client = new WebSocketClient;
    int texts = 0;
    // Lets the test wait for the deletion without touching the raw pointer, which is invalid from
    // the third text on.
    QPointer<WebSocketClient> guard(client);
    connect(client, &WebSocketClient::textMessage, this, [&] {
        // The owner deletes the client from inside a callback while more frames are arriving.
        if (++texts == 3)
            delete client;
    });
    client->open(server.url(), 5000);
    QTRY_COMPARE(client->readyState(), int(WebSocketClient::Open));
    client->sendText(QStringLiteral("burst:50"));
    QTRY_VERIFY(guard.isNull());
    QTest::qWait(50);
    // The server sends 50 texts, but the client dies while handling the third. Exactly 3 shows
    // that the rest were not delivered and that the client survived being deleted during its own
    // signal.
    QCOMPARE(texts, 3);
}

void TestWebSocketClient::connectionEndsInsideANestedEventLoop_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("reported"); // what the owner hears once its handler has returned (a pattern)
    // The socket cannot read the close frame while its own signal is being handled: the server's closing
    // handshake may end as a cut connection.
    QTest::newRow("server closes") << "close:4001:bye"
                                   << "^(closed:4001:bye|failed:)";
    QTest::newRow("server drops") << "drop"
                                  << "^failed:";
    // The anchored pattern admits only the new connection's "opened"; the end of the replaced one
    // must stay silent.
    QTest::newRow("owner reopens") << "reopen"
                                   << "^opened$";
    // An empty pattern means that no further event is awaited, only the client's disappearance.
    QTest::newRow("owner deletes the client") << "delete"
                                              << "";
}

void TestWebSocketClient::connectionEndsInsideANestedEventLoop()
{
    QFETCH(QString, end);
    QFETCH(QString, reported);
    EchoServer server;
    auto *client = new WebSocketClient;
    QPointer<WebSocketClient> guard(client);
    // Connected before the handler below, so "text:hello" is recorded before that handler blocks
    // in its nested loop.
    Recorder rec(client);
    bool handled = false;
    connect(client, &WebSocketClient::textMessage, this, [&] {
        // std::exchange() returns the old value while setting the flag, so only the first message
        // runs the scenario and a later one could not start it again.
        if (std::exchange(handled, true))
            return;
        // The receiver shows something modal (a nested event loop) and the connection ends meanwhile.
        if (end == QLatin1String("reopen"))
            client->open(server.url(), 5000);
        else if (end == QLatin1String("delete"))
            client->deleteLater();
        else
            client->sendText(end);
        // Holds the handler on the stack until the connection has really ended. Reopening
        // satisfies this at once, as the state is then Connecting; the guard covers a client that
        // has already been deleted.
        QTRY_VERIFY(!guard || guard->readyState() != WebSocketClient::Open);
        // A deletion requested inside a handler normally waits for the outer event loop; this asks
        // for pending ones explicitly while the handler is still running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
    });
    client->open(server.url(), 5000);
    QTRY_COMPARE(client->readyState(), int(WebSocketClient::Open));
    QVERIFY(client->sendText(QStringLiteral("hello")).ok());
    QTRY_VERIFY(handled);
    if (reported.isEmpty()) {
        QTRY_VERIFY(guard.isNull());
        // Leaves before the final delete, because the client no longer exists in this row.
        return;
    }
    // Three events in all: "opened", "text:hello" and the one outcome of the row.
    QTRY_COMPARE(rec.events.size(), 3);
    QCOMPARE(rec.events.at(1), QStringLiteral("text:hello"));
    QVERIFY2(rec.events.at(2).contains(QRegularExpression(reported)), qPrintable(rec.events.join('|')));
    delete client;
}

// Each row breaks a different limit. "big:1" sends a single 512 KiB frame, over the 64 KiB frame
// limit. "big:64" sends 8 KiB frames, each well within it, but their sum passes the 256 KiB
// message limit with the 33rd frame.
void TestWebSocketClient::oversizedFramesAndMessagesCloseTheConnection_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("one large frame") << QStringLiteral("big:1");
    QTest::newRow("a message of many small frames") << QStringLiteral("big:64");
}

void TestWebSocketClient::oversizedFramesAndMessagesCloseTheConnection()
{
    QFETCH(QString, command);
    EchoServer server;
    WebSocketClient client;
    client.setMaxIncomingSize(64 * 1024, 256 * 1024);
    Recorder rec(&client);
    client.open(server.url(), 5000);
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Open));
    // An ordinary message goes first, to show that the limits leave normal traffic alone.
    QVERIFY(client.sendText(QStringLiteral("small")).ok());
    QVERIFY(client.sendText(command).ok());
    QTRY_COMPARE(client.readyState(), int(WebSocketClient::Closed));
    QTRY_COMPARE(rec.events.size(), 3);
    QCOMPARE(rec.events.at(1), QStringLiteral("text:small"));
    // 1009 is the protocol's code for a message that is too big. The end counts as a close rather
    // than a failure, and the oversized text itself is not delivered.
    QVERIFY2(rec.events.at(2).startsWith(QLatin1String("closed:1009")), qPrintable(rec.events.at(2)));
}

// The certificate is self-signed, so it serves as its own authority. The same server is tried
// twice and only the tls/caFile setting differs, which ties the change from failure to success to
// that setting.
void TestWebSocketClient::secureConnectionTrustsOnlyTheConfiguredAuthority()
{
    // A back-end with a certificate of its own, made for this test.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // The address is also listed as a subject alternative name because the URL uses an IP address,
    // and the client must match the certificate against it.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certPath});
    // Covers both a program that cannot be started and one that rejects these options; the test is
    // then skipped, not failed.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("the openssl program is not available to make a certificate");
    QFile certFile(certPath), keyFile(keyPath);
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    serverTls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    // The server does not ask the client for a certificate, so the outcome depends only on whether
    // the client accepts the server's.
    serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);

    QWebSocketServer server(QStringLiteral("tls"), QWebSocketServer::SecureMode);
    server.setSslConfiguration(serverTls);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QWebSocketServer::newConnection, this, [&server] {
        while (QWebSocket *socket = server.nextPendingConnection())
            socket->setParent(&server);
    });
    const QUrl url(QStringLiteral("wss://127.0.0.1:%1/").arg(server.serverPort()));

    // AppConfig is one instance shared by the whole process, so it is loaded with a bare program
    // name here and again at the end.
    AppConfig::instance().load({"app"});
    {
        WebSocketClient client;
        Recorder rec(&client);
        client.open(url, 5000);
        QTRY_COMPARE(rec.events.size(), 1);
        QVERIFY2(rec.events.first().startsWith("failed:"), qPrintable(rec.events.first())); // not trusted
    }
    // Set between the two clients: the second is created after the change, so nothing here relies
    // on an existing client noticing it.
    AppConfig::instance().setValue(QStringLiteral("tls/caFile"), certPath);
    {
        WebSocketClient client;
        Recorder rec(&client);
        client.open(url, 5000);
        QTRY_COMPARE(rec.events, QStringList{"opened"});
    }
    AppConfig::instance().load({"app"});
}

// Runs the tests with an event loop but without a GUI, so no display is needed. The .moc include
// below is required because a class with Q_OBJECT is defined in a source file; the two helper
// classes do without it, as they only connect lambdas.
QTEST_GUILESS_MAIN(TestWebSocketClient)
#include "tst_net_websocketclient.moc"
