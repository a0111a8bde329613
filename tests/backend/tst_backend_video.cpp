// The back-end's cameras: the FLV streams and the video WebSocket as a client sees them on the wire.
#include "BackendProcess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

// Runs one back-end process for the whole class, resets it before each test, and checks the
// cameras by the raw bytes a client receives. urls() asks the control channel for the addresses of
// machine m9, and the tests open what comes back: the cdn addresses over plain HTTP through
// httpHead(), the media addresses over a WebSocket. On the WebSocket the order is connect, then a
// text greeting that names a session, then binary video frames; a greeting with an unknown session
// is answered by a close.
class TestBackendVideo : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    QJsonObject urls()
    {
        return m_backend.control(QStringLiteral("video"),
                                 {{QStringLiteral("action"), QStringLiteral("urls")},
                                  {QStringLiteral("machineId"), QStringLiteral("m9")}});
    }
    // The first `bytes` bytes of an HTTP GET, status line and headers included.
    QByteArray httpHead(const QString &url, int bytes)
    {
        const QUrl u(url);
        QTcpSocket socket;
        socket.connectToHost(u.host(), quint16(u.port()));
        if (!socket.waitForConnected(5000))
            return {};
        socket.write("GET " + u.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray data;
        QElapsedTimer timer;
        timer.start();
        // A live stream has no end to wait for, so reading stops at the wanted size, after 5 s, or
        // when the peer closes. The 200 ms slices let the time limit be checked while nothing
        // arrives. The result may be longer than asked, since readAll() takes whatever is there,
        // or shorter, as with a small 404 answer.
        while (data.size() < bytes && timer.elapsed() < 5000) {
            if (socket.waitForReadyRead(200))
                data += socket.readAll();
            // Tested after the read, so that bytes which came together with the close are kept.
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
        }
        return data;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }

    void addressesOfAMachine()
    {
        const QJsonObject u = urls();
        const QJsonArray media = u.value(QStringLiteral("mediaPullAddress")).toArray();
        const QJsonArray cdn = u.value(QStringLiteral("cdnPullAddress")).toArray();
        QCOMPARE(media.size(), 2);
        QCOMPARE(cdn.size(), 2);
        // Index 1 holds the path ending in 2 and index 0 the one ending in 1; the other tests rely
        // on this order when they take at(0).
        QVERIFY(media.at(1).toString().startsWith(QStringLiteral("ws://127.0.0.1:")));
        QVERIFY(media.at(1).toString().endsWith(QStringLiteral("/video/m9/2")));
        QCOMPARE(cdn.at(0).toString(), m_backend.httpBase() + QStringLiteral("/live/m9/1.flv"));
    }

    void flvStreamIsLiveH264()
    {
        const QByteArray data =
            httpHead(urls().value(QStringLiteral("cdnPullAddress")).toArray().at(0).toString(), 4096);
        QVERIFY(data.startsWith("HTTP/1.1 200"));
        QVERIFY(data.contains("Content-Type: video/x-flv"));
        // An FLV header is 9 bytes and a 4-byte previous-tag size follows, so the first tag starts
        // at body + 13; its own header takes 11 bytes, which puts the payload at body + 24.
        // Without a blank line indexOf() gives -1, and the FLV comparison fails before anything is
        // indexed.
        const qsizetype body = data.indexOf("\r\n\r\n") + 4;
        QCOMPARE(data.mid(body, 5), QByteArray("FLV\x01\x01", 5));
        // First tag: video (9), the decoder configuration (key frame, AVC, sequence header).
        QCOMPARE(quint8(data.at(body + 13)), quint8(9));
        QCOMPARE(data.mid(body + 13 + 11, 2), QByteArray::fromHex("1700"));
        QCOMPARE(httpHead(m_backend.httpBase() + QStringLiteral("/live/m9/3.flv"), 64).left(12),
                 QByteArray("HTTP/1.1 404"));
    }

    void videoSocketSendsUnitsAfterTheGreeting()
    {
        const QJsonObject session = m_backend.createSession(QStringLiteral("10001"));
        QWebSocket socket;
        QList<QByteArray> frames;
        connect(&socket, &QWebSocket::binaryMessageReceived, this,
                [&](const QByteArray &f) { frames.append(f); });
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(urls().value(QStringLiteral("mediaPullAddress")).toArray().at(0).toString()));
        QVERIFY(connected.wait(5000));
        // qWait() keeps the event loop running, so a frame sent too early would reach the lambda
        // and be seen by the next check.
        QTest::qWait(200);
        QVERIFY(frames.isEmpty()); // nothing before the greeting
        const QJsonObject greeting{{QStringLiteral("wawaji_id"), QStringLiteral("m9")},
                                   {QStringLiteral("cam_id"), QStringLiteral("1")},
                                   {QStringLiteral("uid"), session.value(QStringLiteral("userId"))},
                                   {QStringLiteral("session_id"), session.value(QStringLiteral("uuid"))},
                                   {QStringLiteral("game_id"), QStringLiteral("5")}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(greeting).toJson()));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 20, 5000);
        const QByteArray start = QByteArray::fromHex("00000001");
        QVERIFY(frames.first().startsWith(
            QByteArray::fromHex("0000000109"))); // a unit delimiter opens the stream
        // Counts the messages that open with a start code. The rest continue a unit begun in an
        // earlier message, so a receiver has to join messages before it can decode.
        int unitStarts = 0;
        for (const QByteArray &frame : frames)
            unitStarts += frame.startsWith(start) ? 1 : 0;
        QVERIFY(unitStarts >= 10);
        QVERIFY(unitStarts < frames.size()); // the key unit spans frames

        // Stalled: nothing arrives; resumed: frames flow again.
        m_backend.control(QStringLiteral("video"), {{QStringLiteral("action"), QStringLiteral("stall")}});
        // Frames already on the wire when the stall began may still come in: wait until they stop (a
        // stream that goes on never gets there within the bound and fails below).
        QElapsedTimer settling;
        settling.start();
        // The -1 forces a first pass, and the loop ends after a 150 ms wait that added nothing.
        // With 30 frames, then 32, then 32 again, it stops on the second pass and the count below
        // is 32.
        for (qsizetype seen = -1; seen != frames.size() && settling.elapsed() < 5000;) {
            seen = frames.size();
            QTest::qWait(150);
        }
        const qsizetype stalled = frames.size();
        QTest::qWait(300);
        QCOMPARE(frames.size(), stalled);
        m_backend.control(QStringLiteral("video"), {{QStringLiteral("action"), QStringLiteral("resume")}});
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > stalled, 5000);
    }

    void videoSocketRefusesAnUnknownSession()
    {
        QWebSocket socket;
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        socket.open(QUrl(urls().value(QStringLiteral("mediaPullAddress")).toArray().at(0).toString()));
        QVERIFY(connected.wait(5000));
        // The handshake itself succeeds, so the session is judged on this first text message and
        // the refusal arrives as a WebSocket close code, not as an HTTP status.
        socket.sendTextMessage(QStringLiteral(R"({"uid":"10001","session_id":"forged"})"));
        QVERIFY(closed.wait(5000));
        QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }
};

QTEST_MAIN(TestBackendVideo)
#include "tst_backend_video.moc"
