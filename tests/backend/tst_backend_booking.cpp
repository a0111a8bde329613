// The back-end's booked turns and room chat: a freed machine is offered to the first in line on every
// connection of that player (lobby, list or another room), the offer passes on when declined or left
// unanswered, accepting starts the game unless one runs elsewhere; chat lines go to one room with the
// sender's nickname and lines over the limits are refused to the sender.
#include "BackendProcess.h"
#include "RoomSocketClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

// Works on the back-end from two sides. post() acts as a player, with that player's session, while
// m_backend.control() steers the process directly: it ends games, books turns and sets the offer
// time. The socket clients collect what they receive, and withOp() picks out the messages of one
// kind.
class TestBackendBooking : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    QString m_socketPath;
    // One session per player and test, created on first use, so that all connections and API calls
    // of a player carry the same uuid. init() empties it together with the back-end's reset, so no
    // test reuses a session from before.
    QHash<QString, QString> m_uuids;

    QString uuidOf(const QString &userId)
    {
        if (!m_uuids.contains(userId))
            m_uuids.insert(userId, m_backend.createSession(userId).value("uuid").toString());
        return m_uuids.value(userId);
    }
    // A connection of `userId` announced on `page` ("-1" the lobby, a group's list or a room).
    std::unique_ptr<RoomSocketClient> connectOn(const QString &userId, const QString &page)
    {
        auto client = std::make_unique<RoomSocketClient>();
        client->userId = userId;
        client->uuid = uuidOf(userId);
        client->open(m_socketPath, page);
        // Opening the socket is followed by one message that carries the page; settle() counts
        // these messages.
        client->send("NONE", page);
        return client;
    }
    QJsonObject post(const QString &userId, const QString &path, QJsonObject body)
    {
        // The body is taken by value, so the caller's object stays as it was while the player's id
        // and session are added.
        body.insert("userId", userId);
        body.insert("uuid", uuidOf(userId));
        return m_backend.postApi(path, body);
    }
    QString status(const QJsonObject &reply) { return reply.value("status").toString(); }
    // Waits until every connection has announced its page.
    void settle(int connections)
    {
        // The log must hold exactly one message per connection, so this has to be called before a
        // test sends anything else, such as a chat line. Without the wait, a game could end before
        // the back-end knows a connection's page, and its notice would be missed.
        QTRY_COMPARE(
            m_backend.control("roomsocket/log").value("data").toObject().value("received").toArray().size(),
            connections);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_socketPath = m_backend.roomSocketPath();
    }
    void init()
    {
        m_backend.reset();
        m_uuids.clear();
    }

    void freedMachineIsOfferedOnEveryConnectionOfTheFirstInLine()
    {
        // 10002 plays on 1012 in the seed; 10001 books it, then 10003.
        QCOMPARE(status(post("10001", "room/intend/play", {{"roomId", 1012}})), QStringLiteral("OK"));
        QCOMPARE(status(post("10003", "room/intend/play", {{"roomId", 1012}})), QStringLiteral("OK"));
        auto lobby = connectOn("10001", "-1");
        auto list = connectOn("10001", "101");
        auto otherRoom = connectOn("10001", "1013");
        auto second = connectOn("10003", "-1");
        auto holder = connectOn("10002", "1012");
        settle(5);
        m_backend.control("game/end", {{"roomId", "1012"}});
        // One notice for each of the player's three connections, whatever page they are on; the
        // size of 1 also rules out duplicates.
        for (RoomSocketClient *client : {lobby.get(), list.get(), otherRoom.get()}) {
            QTRY_COMPARE(client->withOp("USER_APPOINTMENT_NOTICE").size(), 1);
            const QJsonObject notice = client->withOp("USER_APPOINTMENT_NOTICE").first();
            QCOMPARE(notice.value("status").toString(), QStringLiteral("OK"));
            // The room is a JSON number in the notice; toInteger() would give 0 for text.
            QCOMPARE(notice.value("data")[u"roomId"].toInteger(), 1012);
        }
        // Checked once the first player's notices are in, so the offer has already gone out when
        // the others are found to have nothing.
        QVERIFY(second->withOp("USER_APPOINTMENT_NOTICE").isEmpty());
        QVERIFY(holder->withOp("USER_APPOINTMENT_NOTICE").isEmpty());
        // Somebody else cannot take the machine while it is offered.
        QCOMPARE(post("10004", "room/intend/play", {{"roomId", 1012}})["data"][u"playing"].toBool(), false);
    }

    void offerPassesOnWhenDeclinedOrLeftUnanswered_data()
    {
        QTest::addColumn<bool>("decline");
        QTest::newRow("declined") << true;
        QTest::newRow("unanswered") << false;
    }
    void offerPassesOnWhenDeclinedOrLeftUnanswered()
    {
        QFETCH(bool, decline);
        // With 60000 ms the offer cannot lapse during the test, so only the refusal can pass it
        // on; with 300 ms it lapses soon without an answer.
        m_backend.control("game/offerTimeout", {{"ms", decline ? 60000 : 300}});
        // The order of these two calls is the order in line: 10001 first, then 10003.
        m_backend.control("game/book", {{"roomId", 1012}, {"userId", "10001"}});
        m_backend.control("game/book", {{"roomId", 1012}, {"userId", "10003"}});
        auto first = connectOn("10001", "-1");
        auto next = connectOn("10003", "1013");
        settle(2);
        m_backend.control("game/end", {{"roomId", "1012"}});
        QTRY_COMPARE(first->withOp("USER_APPOINTMENT_NOTICE").size(), 1);
        QVERIFY(next->withOp("USER_APPOINTMENT_NOTICE").isEmpty());
        if (decline) {
            QCOMPARE(
                status(post("10001", "room/appointment/accept", {{"roomId", "1012"}, {"respond", false}})),
                QStringLiteral("OK"));
        }
        // Allows more than the usual five seconds, since in the unanswered row the offer must
        // first run out.
        QTRY_COMPARE_WITH_TIMEOUT(next->withOp("USER_APPOINTMENT_NOTICE").size(), 1, 10000);
        // The first player's booking is gone; the next one takes the turn.
        QCOMPARE(status(post("10001", "room/appointment/accept", {{"roomId", "1012"}, {"respond", true}})),
                 QStringLiteral("FAIL"));
        const QJsonObject taken =
            post("10003", "room/appointment/accept", {{"roomId", "1012"}, {"respond", true}});
        QCOMPARE(status(taken), QStringLiteral("OK"));
        QVERIFY(taken["data"][u"playing"].toBool());
        // The offer does not come round again to a player who let it go.
        QCOMPARE(first->withOp("USER_APPOINTMENT_NOTICE").size(), 1);
    }

    void acceptingWhileAGameRunsElsewhereKeepsTheBooking()
    {
        // Room 1011 is free, so the same request that only books a busy machine starts a game at
        // once.
        QCOMPARE(post("10001", "room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool(), true);
        m_backend.control("game/book", {{"roomId", 1012}, {"userId", "10001"}});
        m_backend.control("game/end", {{"roomId", "1012"}});
        // This refusal must not use up the booking: the very same request is repeated below and
        // then succeeds.
        const QJsonObject refused =
            post("10001", "room/appointment/accept", {{"roomId", "1012"}, {"respond", true}});
        QCOMPARE(status(refused), QStringLiteral("FAIL"));
        QVERIFY(refused["error"][0][u"errorCode"].toString().contains("161"));
        // Names the room where the game is running, not the one asked for. It is text here, unlike
        // the number in the notice, and toString() would give an empty string for a number.
        QCOMPARE(refused["data"][u"roomId"].toString(), QStringLiteral("1011"));
        // Once that game ends the accept goes through.
        m_backend.control("game/end", {{"roomId", "1011"}});
        QCOMPARE(status(post("10001", "room/appointment/accept", {{"roomId", "1012"}, {"respond", true}})),
                 QStringLiteral("OK"));
    }

    void chatGoesToOneRoomWithTheNicknameInOrder()
    {
        auto a = connectOn("10001", "1011");
        auto b = connectOn("10002", "1011");
        auto elsewhere = connectOn("10003", "1013");
        auto lobby = connectOn("10004", "-1");
        settle(4);
        for (const char *line : {"一", "二", "三"})
            a->send("CHAT", "1011", {{"content", QString::fromUtf8(line)}});
        b->send("CHAT", "1011", {{"content", "四"}});
        // The sender gets its own lines back as well: three of its own and one from the other
        // player make four.
        QTRY_COMPARE(a->withOp("CHAT").size(), 4);
        QTRY_COMPARE(b->withOp("CHAT").size(), 4);
        QStringList lines;
        for (const QJsonObject &m : b->withOp("CHAT"))
            lines << m["data"][u"fromNickName"].toString() + ":" + m["data"][u"content"].toString();
        // The clients send only the content, so the nicknames in front of the colons are added by
        // the back-end.
        QCOMPARE(lines, QStringList({"测试玩家:一", "测试玩家:二", "测试玩家:三", "抓娃娃小能手:四"}));
        QVERIFY(elsewhere->withOp("CHAT").isEmpty());
        QVERIFY(lobby->withOp("CHAT").isEmpty());
    }

    void chatOverTheLimitsIsRefusedToTheSender_data()
    {
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("refusal"); // empty: relayed
        // Each of these characters takes one QChar but three bytes in UTF-8, so this text is 25
        // characters and 75 bytes long. It must pass, which shows that the limit counts
        // characters; one more "!" makes 26 and is refused.
        const QString max = QString(25, QChar(0x597D));
        QTest::newRow("25 characters") << QJsonValue(max) << "1011" << QString();
        QTest::newRow("26 characters") << QJsonValue(max + "!") << "1011"
                                       << "发送文字不能超过25个！";
        QTest::newRow("blank") << QJsonValue(" \n ") << "1011"
                               << "发送内容不能为空";
        // A number is refused like a blank line instead of being turned into the text "42".
        QTest::newRow("not text") << QJsonValue(42) << "1011"
                                  << "发送内容不能为空";
        // "-1" is the lobby, which is no room, so even a valid line has nowhere to go.
        QTest::newRow("from the lobby") << QJsonValue("hi") << "-1"
                                        << "请先进入房间";
    }
    void chatOverTheLimitsIsRefusedToTheSender()
    {
        QFETCH(QJsonValue, content);
        QFETCH(QString, page);
        QFETCH(QString, refusal);
        auto sender = connectOn("10001", page);
        auto listener = connectOn("10002", page);
        settle(2);
        sender->send("CHAT", page, {{"content", content}});
        if (refusal.isEmpty()) {
            QTRY_COMPARE(listener->withOp("CHAT").size(), 1);
            QCOMPARE(listener->withOp("CHAT").first()["data"][u"content"], content);
            return;
        }
        // The refusal comes back under the same CHAT operation, told apart from a relayed line by
        // its FAIL status. Waiting for it first gives meaning to the last check, that the listener
        // received nothing.
        QTRY_COMPARE(sender->withOp("CHAT").size(), 1);
        const QJsonObject fail = sender->withOp("CHAT").first();
        QCOMPARE(fail.value("status").toString(), QStringLiteral("FAIL"));
        QCOMPARE(fail["error"][0][u"errorMessage"].toString(), refusal);
        QVERIFY(listener->withOp("CHAT").isEmpty());
    }
};

// The sockets and timed waits need an event loop but no window system.
QTEST_GUILESS_MAIN(TestBackendBooking)
#include "tst_backend_booking.moc"
