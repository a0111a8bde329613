// The room socket client against the real back-end: address, client messages, reconnect budget (and the
// servers that would loop it: closing every connection at once, a frame too large at every open, a refused
// session), forced reconnection, keep-alive with empty pings and the pong time-out, sends while
// disconnected, bad frames, delivery order across threads, and sign-out while a reconnection is pending.
#include "BackendProcess.h"

#include "platform/core/NotificationCenter.h"
#include "platform/net/WebSocketClient.h"
#include "room/ChatSocketController.h"
#include "room/ControlCode.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace clawplay;

namespace {

struct Event
{
    QString name;
    QString label;
    QJsonObject parameters;
};

// A delegate that records what it is handed, and whether it was on the main thread.
class RecordingDelegate final : public QObject, public ChatSocketProtocol
{
public:
    QList<QJsonObject> home;
    QList<QJsonObject> room;
    bool offMainThread = false;
    void UpdateHomeData(const QJsonObject &message) override { home.append(message); }
    void UpdateRoomData(const QJsonObject &message) override
    {
        offMainThread |= QThread::currentThread() != qApp->thread();
        room.append(message);
    }
};

// Runs a nested event loop (as a modal dialog would) inside its first room message.
class NestingDelegate final : public QObject, public ChatSocketProtocol
{
public:
    explicit NestingDelegate(std::function<void()> inside) : m_inside(std::move(inside)) {}
    bool done = false;
    void UpdateRoomData(const QJsonObject &) override
    {
        if (std::exchange(m_started, true))
            return;
        m_inside();
        done = true;
    }

private:
    std::function<void()> m_inside;
    bool m_started = false;
};

// Implements only the room operation, as the room screen does.
class RoomOnlyDelegate final : public QObject, public ChatSocketProtocol
{
public:
    int count = 0;
    void UpdateRoomData(const QJsonObject &) override { ++count; }
};

} // namespace

class TestChatSocket : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    BackendProcess m_backend;
    QString m_socketPath;
    QString m_uuid;
    QList<Event> m_events;
    ChatSocketController *m_socket = nullptr;

    void configure(int retryTimes, int retryIntervalMs, int heartInterval = 10)
    {
        ConfigModel::shareInstance()->initWithData(
            QJsonObject{{"otherInfo", QJsonObject{{"socketRetryTimes", retryTimes},
                                                  {"socketRetryInterval", retryIntervalMs},
                                                  {"socketHeartInterval", heartInterval}}}});
        m_socket->reloadConfig();
    }
    QJsonObject log() { return m_backend.control("roomsocket/log").value("data").toObject(); }
    QJsonArray attempts() { return log().value("attempts").toArray(); }
    int attemptsWith(int status)
    {
        int n = 0;
        for (const QJsonValue &a : attempts())
            n += a[u"status"].toInt() == status;
        return n;
    }
    QJsonArray received() { return log().value("received").toArray(); }
    int openConnections() { return log().value("connections").toArray().size(); }
    QList<Event> eventsNamed(const QString &name) const
    {
        QList<Event> out;
        for (const Event &e : m_events)
            if (e.name == name)
                out.append(e);
        return out;
    }
    void openAndWait()
    {
        m_socket->initSocket();
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
    }
    // Waits until the client has no connection and nothing scheduled.
    void waitUntilSettled()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_socket->isReconnectScheduled() &&
                                     m_socket->getConnectStatus() == QStringLiteral("closed"),
                                 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("CLAWPLAY_SETTINGS_FILE", m_home.filePath("defaults.ini").toUtf8());
        qputenv("CLAWPLAY_SECURE_STORE", "file");
        qputenv("CLAWPLAY_SECURE_DIR", m_home.filePath("secure").toUtf8());
        QVERIFY(m_backend.start());
        const auto gateway = BackendProcess::fetch("POST", m_backend.gatewayUrl(), "{}");
        m_socketPath = QJsonDocument::fromJson(gateway.body).object().value("websocketPath").toString();
        m_socket = ChatSocketController::share();
        QCOMPARE(ChatSocketController::share(), m_socket);
        m_socket->setEventSink(
            [this](const QString &name, const QString &label, const QJsonObject &parameters) {
                m_events.append({name, label, parameters});
            });
    }

    void init()
    {
        m_socket->disConnect();
        m_socket->setDelegate(nullptr);
        m_backend.reset();
        m_uuid = m_backend.createSession("10001").value("uuid").toString();
        QVERIFY(!m_uuid.isEmpty());
        DataUtil::setSocketPath(m_socketPath);
        DataUtil::setUserID("10001");
        DataUtil::setUuid(m_uuid);
        m_socket->setRoomId("-1");
        configure(0, 0);
        m_events.clear();
    }

    void cleanup()
    {
        // No event of any test may carry the session token or the address that holds it.
        for (const Event &e : std::as_const(m_events)) {
            const QString text = QString::fromUtf8(QJsonDocument(e.parameters).toJson());
            QVERIFY2(!text.contains(m_uuid), qPrintable(e.name + text));
            QVERIFY2(!text.contains(m_socketPath), qPrintable(e.name + text));
            QCOMPARE(e.label, QStringLiteral("10001"));
        }
        m_backend.control("roomsocket/pings", {{"answer", true}});
        m_socket->disConnect();
    }

    void noConnectionReadsClosed()
    {
        QCOMPARE(m_socket->getConnectStatus(), QStringLiteral("closed"));
        QCOMPARE(ChatSocketController::connectStatusWord(0), QStringLiteral("connecting"));
        QCOMPARE(ChatSocketController::connectStatusWord(7), QStringLiteral("unknown"));
    }

    void addressAtFirstOpenAndAfterRoomChange()
    {
        openAndWait();
        QCOMPARE(attempts().last()[u"path"].toString(), "/ws/10001/-1/" + m_uuid + "/");
        // The room id of the address is the one set when the next connection opens.
        m_socket->setRoomId("1011");
        QCOMPARE(openConnections(), 1);
        QCOMPARE(log().value("connections").toArray().first()[u"roomId"].toString(), QStringLiteral("-1"));
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        QTRY_COMPARE(attemptsWith(101), 2);
        QCOMPARE(attempts().last()[u"path"].toString(), "/ws/10001/1011/" + m_uuid + "/");
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
        QCOMPARE(eventsNamed("chatSocketConnectFail").size() + eventsNamed("chatSocketClose").size(), 1);
    }

    void invalidAddressIsAFailedOpen()
    {
        // No socket base yet (the gateway has not answered): a failed open, then the reconnect rule.
        DataUtil::setSocketPath(QString());
        m_socket->initSocket();
        waitUntilSettled();
        QCOMPARE(eventsNamed("chatSocketConnectFail").size(), 2); // the open and the one retry
        QCOMPARE(attempts().size(), 0);
    }

    void clientMessageBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("NONE") << "none" << QJsonObject{{"op", "NONE"}, {"roomId", "1011"}};
        QTest::newRow("CHAT") << "chat"
                              << QJsonObject{{"op", "CHAT"}, {"roomId", "1011"}, {"content", "抓到了!"}};
        QTest::newRow("WAWAJI_OPERATION") << "control"
                                          << QJsonObject{{"op", "WAWAJI_OPERATION"},
                                                         {"roomId", "1011"},
                                                         {"gameId", "1024"},
                                                         {"controlMsg", "CLAW_KEYDOWN"}};
    }
    void clientMessageBodies()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, expected);
        m_backend.control("roomsocket/holder", {{"roomId", "1011"}, {"userId", "10001"}, {"gameId", "1024"}});
        openAndWait();
        m_socket->setRoomId("1011");
        // The room announces itself first: the server takes every other message as from that room.
        m_socket->sendHeartBeat();
        QTRY_COMPARE(received().size(), 1);
        if (kind == "chat")
            m_socket->sendChatMsg(QStringLiteral("抓到了!"));
        else if (kind == "control")
            m_socket->sendControlMsg(ControlCode::ClawKeyDown, 1024);
        if (kind != "none")
            QTRY_COMPARE(received().size(), 2);
        const QJsonObject entry = received().last().toObject();
        QVERIFY(entry.value("accepted").toBool());
        expected.insert("userId", "10001");
        expected.insert("uuid", m_uuid);
        QCOMPARE(entry.value("message").toObject(), expected);
    }

    void reconnectBudget_data()
    {
        QTest::addColumn<int>("retryTimes");
        QTest::newRow("no retries: one attempt") << 0;
        QTest::newRow("two retries: three attempts") << 2;
    }
    void reconnectBudget()
    {
        QFETCH(int, retryTimes);
        configure(retryTimes, 999); // under a second: no pause
        QCOMPARE(m_socket->socketRetryInterval(), 0);
        openAndWait();
        m_backend.control("roomsocket/refuse", {{"ms", 60000}});
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        waitUntilSettled();
        QCOMPARE(attemptsWith(503), retryTimes + 1);

        // A connection that holds restores the whole budget.
        m_backend.control("roomsocket/refuse", {{"ms", 0}});
        QVERIFY(m_socket->forceConnect());
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(m_socket->reConnectTime(), 0, ChatSocketController::StableOpenMs + 10000);
        m_backend.control("roomsocket/refuse", {{"ms", 60000}});
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        waitUntilSettled();
        QCOMPARE(attemptsWith(503), 2 * (retryTimes + 1));
        // One report per refused attempt, plus one for each dropped connection.
        QCOMPARE(eventsNamed("chatSocketConnectFail").size() + eventsNamed("chatSocketClose").size(),
                 2 * (retryTimes + 1) + 2);
        QCOMPARE(eventsNamed("chatSocketConnectFail").first().parameters.value("roomId").toString(),
                 QStringLiteral("-1"));
        m_backend.control("roomsocket/refuse", {{"ms", 0}});
    }

    void refusalNamingTheAddressIsReportedWithoutIt()
    {
        // The server's refusal repeats the address asked for, session token and all, in its reason.
        m_backend.control("roomsocket/refuse", {{"ms", 60000}, {"namesAddress", true}});
        m_socket->initSocket();
        waitUntilSettled();
        m_backend.control("roomsocket/refuse", {{"ms", 0}});
        const QList<Event> fails = eventsNamed("chatSocketConnectFail");
        QCOMPARE(fails.size(), 2); // the open and its one retry
        // Each report keeps the server's words and leaves out the address and the token.
        for (const Event &fail : fails) {
            const QString error = fail.parameters.value("error").toString();
            QVERIFY2(error.contains(QStringLiteral("503 (Service Unavailable for <hidden>)")),
                     qPrintable(error));
            QVERIFY2(!error.contains(m_uuid) && !error.contains(m_socketPath), qPrintable(error));
        }
    }

    void configuredValuesAreReadAsIntegers_data()
    {
        QTest::addColumn<QJsonValue>("interval");
        QTest::addColumn<QJsonValue>("heart");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("heartSeconds");
        QTest::newRow("999 ms") << QJsonValue(999) << QJsonValue(5) << 0 << 5;
        QTest::newRow("2500 ms as text") << QJsonValue("2500") << QJsonValue("7") << 2 << 7;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Undefined)
                                 << 0 << 0;
    }
    void configuredValuesAreReadAsIntegers()
    {
        QFETCH(QJsonValue, interval);
        QFETCH(QJsonValue, heart);
        QFETCH(int, seconds);
        QFETCH(int, heartSeconds);
        QJsonObject other;
        if (!interval.isUndefined())
            other.insert("socketRetryInterval", interval);
        if (!heart.isUndefined())
            other.insert("socketHeartInterval", heart);
        ConfigModel::shareInstance()->initWithData(QJsonObject{{"otherInfo", other}});
        m_socket->reloadConfig();
        QCOMPARE(m_socket->socketRetryInterval(), seconds);
        QCOMPARE(m_socket->heartInterval(), heartSeconds);
    }

    void forcedReconnection()
    {
        // While open: nothing happens.
        openAndWait();
        QVERIFY(!m_socket->forceConnect());
        QCOMPARE(attempts().size(), 1);
        QCOMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));

        // While closed: one new connection.
        m_socket->disConnect();
        QTRY_COMPARE(openConnections(), 0);
        QVERIFY(m_socket->forceConnect());
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
        QCOMPARE(attemptsWith(101), 2);

        // While a reconnection is pending: still one connection, not two. Attempts come only from the one
        // scheduled reconnection, which the forced one replaced.
        configure(3, 1000);
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        QTRY_VERIFY(m_socket->isReconnectScheduled());
        QVERIFY(m_socket->forceConnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_socket->getConnectStatus(), QStringLiteral("open"), 5000);
        QVERIFY(!m_socket->isReconnectScheduled());
        QCOMPARE(attemptsWith(101), 3);
        QTRY_COMPARE(openConnections(), 1);
    }

    void keepAliveHoldsWithEmptyPingsAndAFailedPingReconnects()
    {
        configure(0, 0, 1);
        openAndWait();
        // Pings every second, with no payload (a peer may rely on that): their pongs come back empty. The
        // connection outlives two periods, after which it would count as failed without its pongs.
        WebSocketClient *client = nullptr;
        for (WebSocketClient *each : m_socket->findChildren<WebSocketClient *>()) {
            if (each->readyState() == WebSocketClient::Open)
                client = each;
        }
        QVERIFY(client);
        QSignalSpy pongs(client, &WebSocketClient::pong);
        QTRY_VERIFY_WITH_TIMEOUT(pongs.size() >= 3, 10000);
        for (const QList<QVariant> &pong : std::as_const(pongs))
            QCOMPARE(pong.at(1).toByteArray(), QByteArray());
        QCOMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
        QVERIFY(m_events.isEmpty());
        QCOMPARE(attempts().size(), 1);

        // A ping that cannot be sent (the connection is not open yet) is reported and reconnects.
        m_socket->initSocket();
        m_socket->ping();
        QCOMPARE(eventsNamed("chatSocketSendPingFail").size(), 1);
        QVERIFY(eventsNamed("chatSocketSendPingFail").first().parameters.contains("error"));
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
    }

    void missingKeepAlivePeriodIsTenSeconds_data()
    {
        QTest::addColumn<QJsonValue>("heart");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    }
    void missingKeepAlivePeriodIsTenSeconds()
    {
        // Seen from the server: a connection that stops answering is given up after two keep-alive
        // periods without a pong, so twenty seconds.
        QFETCH(QJsonValue, heart);
        QJsonObject other;
        if (!heart.isUndefined())
            other.insert("socketHeartInterval", heart);
        ConfigModel::shareInstance()->initWithData(QJsonObject{{"otherInfo", other}});
        m_socket->reloadConfig();
        openAndWait();
        QElapsedTimer clock;
        clock.start();
        m_backend.control("roomsocket/pings", {{"answer", false}});
        QTRY_COMPARE_WITH_TIMEOUT(eventsNamed("chatSocketConnectFail").size(), 1, 45000);
        QVERIFY2(clock.elapsed() >= 19000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(eventsNamed("chatSocketConnectFail")
                    .first()
                    .parameters.value("error")
                    .toString()
                    .contains("20 s"));
    }

    void hostileTimingsAreClamped()
    {
        // A negative pause is no pause: the reconnection does happen. The connection first outlives the
        // minimum gap between attempts, which would otherwise stand in for the pause.
        configure(2, -5000);
        openAndWait();
        QElapsedTimer open;
        open.start();
        QTRY_VERIFY(open.elapsed() > ChatSocketController::MinAttemptGapMs + 200);
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        QTRY_COMPARE(attemptsWith(101), 2);
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));

        // A keep-alive period whose milliseconds, twice over, do not fit a timer: the longest one taken.
        configure(0, 0, 1 << 30);
        openAndWait();
        QCOMPARE(m_socket->keepAliveIntervalMs(), 3600 * 1000);
    }

    void serverThatEndsEveryConnectionAtOnceRunsOutTheBudget_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("afterMs"); // how long after the open the server ends it
        QTest::newRow("closed at once") << "closeOnOpen" << 0;
        // The header alone says 64 MB: refused there, before any of it is read.
        QTest::newRow("a 64 MB frame at once") << "oversizedOnOpen" << 0;
        // The connection has held (its first ping answered) when the frame comes: a frame we refuse still
        // takes back the budget the connection restored.
        QTest::newRow("a 64 MB frame once the connection holds") << "oversizedOnOpen" << 1000;
    }
    void serverThatEndsEveryConnectionAtOnceRunsOutTheBudget()
    {
        QFETCH(QString, control);
        QFETCH(int, afterMs);
        // An open that the server ends at once restores no budget: the attempts stop once it is spent,
        // at least the minimum gap apart, instead of looping for ever.
        constexpr int retryTimes = 2;
        configure(retryTimes, 0); // the retry pause a missing configuration gives is 0
        openAndWait();
        m_backend.control("roomsocket/" + control, {{"ms", 60000}, {"afterMs", afterMs}});
        QElapsedTimer clock;
        clock.start();
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        waitUntilSettled();
        const qint64 spanMs = clock.elapsed();
        m_backend.control("roomsocket/" + control, {{"ms", 0}});
        QCOMPARE(attemptsWith(101), 1 + retryTimes + 1);
        QVERIFY2(spanMs >= retryTimes * ChatSocketController::MinAttemptGapMs,
                 qPrintable(QString::number(spanMs)));
        QCOMPARE(eventsNamed("chatSocketClose").size() + eventsNamed("chatSocketConnectFail").size(),
                 1 + retryTimes + 1);
        // A forced reconnection (the player's button, the network back) starts over.
        QVERIFY(m_socket->forceConnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_socket->getConnectStatus(), QStringLiteral("open"), 10000);
    }

    void refusedSessionIsNotTriedAgain()
    {
        // Retries are configured, but the server refuses the session itself (it has lapsed: the player
        // signed in elsewhere). One refused attempt, then nothing, also when a reconnection is forced.
        configure(3, 0);
        openAndWait();
        const QString fresh = m_backend.createSession("10001").value("uuid").toString();
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        waitUntilSettled();
        QCOMPARE(attemptsWith(403), 1);
        QVERIFY(m_socket->forceConnect());
        QTRY_VERIFY(!m_socket->isReconnectScheduled());
        // The forced attempt has run and opened nothing (an open would still be connecting now).
        QCOMPARE(m_socket->getConnectStatus(), QStringLiteral("closed"));
        // A new sign-in brings a live session, which connects.
        DataUtil::setUuid(fresh);
        m_uuid = fresh;
        QVERIFY(m_socket->forceConnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_socket->getConnectStatus(), QStringLiteral("open"), 10000);
        QCOMPARE(attemptsWith(403), 1);
    }

    void oversizedMessagesEndTheConnection_data()
    {
        QTest::addColumn<int>("contentBytes");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("half a megabyte") << 512 * 1024 << true;
        QTest::newRow("two megabytes") << 2 * 1024 * 1024 << false;
        // Sent in frames of half a megabyte, the message is refused at its last frame: what the client reads
        // next is the following message, whole.
        QTest::newRow("just over a megabyte") << 1024 * 1024 + 1024 << false;
    }
    void oversizedMessagesEndTheConnection()
    {
        QFETCH(int, contentBytes);
        QFETCH(bool, delivered);
        RecordingDelegate delegate;
        m_socket->setDelegate(&delegate);
        configure(1, 0);
        openAndWait();
        // The next message follows at once, so the client reads it together with the oversized one.
        const QJsonObject big{{"op", "TOAST"},
                              {"status", "OK"},
                              {"data", QJsonObject{{"content", QString(contentBytes, 'x')}}}};
        const QJsonObject after{
            {"op", "TOAST"}, {"status", "OK"}, {"data", QJsonObject{{"content", "after"}}}};
        m_backend.control("roomsocket/send", {{"messages", QJsonArray{big, after}}});
        // Megabytes through the back-end and the socket take seconds on a loaded machine: generous bounds.
        if (delivered) {
            QTRY_COMPARE_WITH_TIMEOUT(delegate.room.size(), 2, 30000);
            QCOMPARE(eventsNamed("chatSocketClose").size(), 0);
            return;
        }
        // The connection is dead from the refused message on: nothing after it is delivered before the
        // close, however it arrived.
        QTRY_COMPARE_WITH_TIMEOUT(eventsNamed("chatSocketClose").size(), 1, 30000);
        QVERIFY(delegate.room.isEmpty());
        // ... and the reconnect rule brings a fresh connection.
        QTRY_COMPARE_WITH_TIMEOUT(attemptsWith(101), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_socket->getConnectStatus(), QStringLiteral("open"), 30000);
    }

    void receiverRunsANestedEventLoopWhileTheConnectionEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("the server closes") << "close";
        QTest::newRow("the pong time-out") << "pong";
    }
    void receiverRunsANestedEventLoopWhileTheConnectionEnds()
    {
        QFETCH(QString, end);
        configure(1, 0, 1);
        NestingDelegate delegate([&] {
            // As a modal alert would: the delegate waits inside a nested event loop.
            if (end == "close")
                m_backend.control("roomsocket/drop", {{"userId", "10001"}, {"close", true}});
            else
                m_backend.control("roomsocket/pings", {{"answer", false}});
            QTRY_VERIFY_WITH_TIMEOUT(!eventsNamed("chatSocketConnectFail").isEmpty() ||
                                         m_socket->getConnectStatus() != QStringLiteral("open"),
                                     10000);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(100);
        });
        m_socket->setDelegate(&delegate);
        openAndWait();
        m_backend.control("roomsocket/send", {{"op", "TOAST"}, {"data", QJsonObject{{"content", "modal"}}}});
        QTRY_VERIFY(delegate.done);
        m_backend.control("roomsocket/pings", {{"answer", true}});
        QTRY_COMPARE(attemptsWith(101), 2);
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
    }

    void pongTimeoutCountsAsFailure()
    {
        configure(0, 0, 1);
        openAndWait();
        m_backend.control("roomsocket/pings", {{"answer", false}});
        QTRY_COMPARE_WITH_TIMEOUT(eventsNamed("chatSocketConnectFail").size(), 1, 5000);
        QVERIFY(eventsNamed("chatSocketConnectFail")
                    .first()
                    .parameters.value("error")
                    .toString()
                    .contains("pong"));
        m_backend.control("roomsocket/pings", {{"answer", true}});
        // ... and follows the reconnect rule.
        QTRY_COMPARE(attemptsWith(101), 2);
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
    }

    void sendWhileDisconnectedIsDroppedAndReported()
    {
        m_socket->setRoomId("1011");
        m_socket->sendChatMsg(QStringLiteral("hello"));
        QCOMPARE(eventsNamed("chatSocketSendMsgError").size(), 1);
        const QJsonObject parameters = eventsNamed("chatSocketSendMsgError").first().parameters;
        QCOMPARE(parameters.value("roomId").toString(), QStringLiteral("1011"));
        QVERIFY(!parameters.contains("error")); // no connection, no error object
        const QJsonObject msg = QJsonDocument::fromJson(parameters.value("msg").toString().toUtf8()).object();
        QCOMPARE(msg.value("content").toString(), QStringLiteral("hello"));
        QVERIFY(!msg.contains("uuid"));

        // While still connecting the client refuses with an error; nothing is queued for later: the first
        // message the server gets is one sent once the connection is open.
        m_socket->initSocket();
        m_socket->sendHeartBeat();
        QCOMPARE(eventsNamed("chatSocketSendMsgError").size(), 2);
        QVERIFY(eventsNamed("chatSocketSendMsgError").last().parameters.contains("error"));
        QTRY_COMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
        m_socket->sendChatMsg(QStringLiteral("after the open"));
        QTRY_COMPARE(received().size(), 1);
        QCOMPARE(received().first()[u"message"][u"content"].toString(), QStringLiteral("after the open"));
    }

    void badFramesReachNobody()
    {
        RecordingDelegate delegate;
        m_socket->setDelegate(&delegate);
        QList<QJsonObject> observed;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            ChatSocketController::RecieveMsgFromServer, &context,
            [&observed](const Notification &n) { observed.append(n.userInfoJson()); });
        openAndWait();
        m_backend.control("roomsocket/send", {{"raw", "{not json"}});
        m_backend.control("roomsocket/send", {{"raw", "[1, 2]"}});
        m_backend.control("roomsocket/send",
                          {{"binary", QString::fromLatin1(QByteArray("\x01\x02").toBase64())}});
        m_backend.control("roomsocket/send", {{"op", "TOAST"}, {"data", QJsonObject{{"content", "ok"}}}});
        QTRY_COMPARE(delegate.room.size(), 1);
        QTRY_COMPARE(observed.size(), 1);
        QCOMPARE(delegate.home.size(), 1);
        QCOMPARE(observed.first().value("op").toString(), QStringLiteral("TOAST"));
        QCOMPARE(m_socket->getConnectStatus(), QStringLiteral("open"));
    }

    void everyMessageReachesObserversAndTheWeakDelegate()
    {
        auto delegate = std::make_unique<RoomOnlyDelegate>();
        m_socket->setDelegate(delegate.get());
        QCOMPARE(m_socket->delegate(), delegate.get());
        QList<QJsonObject> observed;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            ChatSocketController::RecieveMsgFromServer, &context, [&observed](const Notification &n) {
                QCOMPARE(n.object(), ChatSocketController::share());
                observed.append(n.userInfoJson());
            });
        openAndWait();
        m_backend.control("roomsocket/send",
                          {{"op", "USER_APPOINTMENT_NOTICE"}, {"data", QJsonObject{{"roomId", 1011}}}});
        QTRY_COMPARE(delegate->count, 1);
        QTRY_COMPARE(observed.size(), 1);
        QCOMPARE(observed.first()[u"data"][u"roomId"].toInt(), 1011);
        // A gone delegate is no delegate.
        delegate.reset();
        QCOMPARE(m_socket->delegate(), nullptr);
        m_backend.control("roomsocket/send", {{"op", "FAIL_TEST"}, {"error", 777}});
        QTRY_COMPARE(observed.size(), 2);
        QCOMPARE(observed.last().value("error").toInt(), 777);
    }

    void orderIsKeptAcrossObserverThreads()
    {
        constexpr int count = 300;
        RecordingDelegate delegate;
        m_socket->setDelegate(&delegate);
        QThread worker;
        worker.start();
        auto *workerContext = new QObject;
        workerContext->moveToThread(&worker);
        QObject mainContext;
        QMutex mutex;
        QList<int> onWorker;
        QList<int> onMain;
        bool wrongThread = false;
        auto &center = NotificationCenter::defaultCenter();
        center.addObserver(ChatSocketController::RecieveMsgFromServer, workerContext,
                           [&](const Notification &n) {
                               QMutexLocker lock(&mutex);
                               wrongThread |= QThread::currentThread() != &worker;
                               onWorker.append(n.userInfoJson()[u"data"][u"seq"].toInt());
                           });
        center.addObserver(
            ChatSocketController::RecieveMsgFromServer, &mainContext,
            [&](const Notification &n) { onMain.append(n.userInfoJson()[u"data"][u"seq"].toInt()); });
        openAndWait();
        m_backend.control(
            "roomsocket/send",
            {{"op", "CHILD_LIST_UPDATE"}, {"data", QJsonObject{{"roomId", 1011}}}, {"repeat", count}});
        QTRY_COMPARE(onMain.size(), count);
        QTRY_COMPARE(
            [&] {
                QMutexLocker lock(&mutex);
                return onWorker.size();
            }(),
            count);
        QList<int> expected;
        for (int i = 0; i < count; ++i)
            expected.append(i);
        QCOMPARE(onMain, expected);
        {
            QMutexLocker lock(&mutex);
            QCOMPARE(onWorker, expected);
            QVERIFY(!wrongThread);
        }
        QCOMPARE(delegate.room.size(), count);
        QCOMPARE(delegate.room.last()[u"data"][u"seq"].toInt(), count - 1);
        QVERIFY(!delegate.offMainThread);
        QMetaObject::invokeMethod(
            workerContext, [workerContext] { delete workerContext; }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
    }

    void signOutDuringPendingReconnect()
    {
        configure(3, 1000);
        openAndWait();
        m_backend.control("roomsocket/drop", {{"userId", "10001"}});
        QTRY_VERIFY(m_socket->isReconnectScheduled());
        // Sign-out: the session goes, then the socket.
        DataUtil::setUserID(QString());
        DataUtil::setUuid(QString());
        m_socket->disConnect();
        // Nothing is scheduled, so no attempt can follow.
        QVERIFY(!m_socket->isReconnectScheduled());
        QCOMPARE(attempts().size(), 1);
        // Nothing reopens it without a session, not even a forced reconnection: once its attempt has run,
        // there is no connection (an opening one would read "connecting").
        m_socket->forceConnect();
        QTRY_VERIFY(!m_socket->isReconnectScheduled());
        QCOMPARE(m_socket->getConnectStatus(), QStringLiteral("closed"));
        QCOMPARE(attempts().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestChatSocket)
#include "tst_chatsocket.moc"
