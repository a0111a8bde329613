// The back-end's room WebSocket: session check at the handshake, page tracking and list pushes, chat relay,
// control messages only from the machine's holder, and the test controls.
#include "BackendProcess.h"
#include "RoomSocketClient.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

// Tests the room WebSocket with real client connections against one back-end process that is reset
// before each test. connectAs() makes a session and opens a socket whose address carries user,
// room and token; the client then sends messages and collects what the server pushes. The control
// channel plays the operator: it changes machines, names the holder, sends messages and breaks
// connections. It also hands out the log of handshakes and received messages. The tests wait on
// that log before they check that something did not happen, since silence alone proves little.
class TestRoomSocketServer : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    QString m_socketPath;

    // Makes a new session on each call, even for a user who has one already. User and uuid must be
    // set before open(), because the handshake checks them. The client comes in a unique_ptr as it
    // holds a QWebSocket, which can't be copied or moved; it has to stay in a variable for as long
    // as the connection is needed.
    std::unique_ptr<RoomSocketClient> connectAs(const QString &userId, const QString &roomId,
                                                bool expectOpen = true)
    {
        auto client = std::make_unique<RoomSocketClient>();
        client->userId = userId;
        client->uuid = m_backend.createSession(userId).value("uuid").toString();
        client->open(m_socketPath, roomId, expectOpen);
        return client;
    }
    // Fetches a new snapshot on each call. Inside QTRY_COMPARE the expression is evaluated again
    // on each try, so the wait sees messages that arrive later.
    QJsonObject log() { return m_backend.control("roomsocket/log").value("data").toObject(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_socketPath = m_backend.roomSocketPath();
        // The tests append user, room and token directly to this path, so the closing slash has to
        // be there.
        QVERIFY(m_socketPath.endsWith("/ws/"));
    }
    void init() { m_backend.reset(); }

    void refusesUnknownSessionsAndMalformedAddresses()
    {
        QWebSocket stranger;
        QSignalSpy gone(&stranger, &QWebSocket::disconnected);
        stranger.open(QUrl(m_socketPath + "10001/-1/not-a-token/"));
        // Waiting here before the next socket is opened fixes the order of the entries in the
        // attempts log.
        QVERIFY(gone.wait(5000));
        QVERIFY(!stranger.isValid());

        QWebSocket shortPath;
        QSignalSpy shortGone(&shortPath, &QWebSocket::disconnected);
        // The token segment is left out. The server tells the two cases apart: 403 for a complete
        // address with an unknown token, 404 for one that doesn't have the right shape.
        shortPath.open(QUrl(m_socketPath + "10001/-1/"));
        QVERIFY(shortGone.wait(5000));

        auto member = connectAs("10001", "-1");
        QVERIFY(member->socket.isValid());
        const QJsonArray attempts = log().value("attempts").toArray();
        QCOMPARE(attempts.size(), 3);
        QCOMPARE(attempts.at(0)[u"status"].toInt(), 403);
        QCOMPARE(attempts.at(1)[u"status"].toInt(), 404);
        // 101 is the HTTP status for a completed WebSocket upgrade, so the log holds accepted
        // handshakes next to refused ones.
        QCOMPARE(attempts.at(2)[u"status"].toInt(), 101);
    }

    void pagesGetTheirListsAndMachineChangesArePushed()
    {
        auto lobby = connectAs("10001", "-1");
        auto list = connectAs("10002", "-1");
        // The room given with NONE says which page the user is looking at: -1 brings the list of
        // groups, 101 the machines of that group. Both clients connected with -1, so it is this
        // message and not the address that decides which list comes.
        lobby->send("NONE", "-1");
        list->send("NONE", "101");
        QTRY_COMPARE(lobby->withOp("PARENT_LIST_UPDATE").size(), 3);
        QTRY_COMPARE(list->withOp("CHILD_LIST_UPDATE").size(), 3);
        QVERIFY(list->withOp("PARENT_LIST_UPDATE").isEmpty());
        const QJsonObject group = lobby->withOp("PARENT_LIST_UPDATE").first().value("data").toObject();
        QCOMPARE(group.value("roomId").toInt(), 101);
        QCOMPARE(group.value("childNum").toInt(), 3);
        QCOMPARE(group.value("pRoomStat")[u"freeRoomNumber"].toInt(), 2);
        // A single-machine group has no group record, only its machine's.
        const QJsonObject single = lobby->withOp("PARENT_LIST_UPDATE").at(1).value("data").toObject();
        // isNull() is true for an explicit JSON null but not for an absent member, so the key has
        // to be sent even when there is no group record.
        QVERIFY(single.value("pRoomStat").isNull());
        QCOMPARE(single.value("sRoomStat")[u"status"].toInt(), 1);

        // Drops the first lists, so that the counts below are those of the pushes caused by the
        // change.
        lobby->received.clear();
        list->received.clear();
        m_backend.control("roomsocket/machine",
                          {{"roomId", "1011"}, {"changes", QJsonObject{{"userRoomStatus", 2}}}});
        // One changed machine reaches both pages in their own form: the group's page gets the
        // machine's new record, the lobby gets the group's new totals. With machine 1011 at status
        // 2, the free count falls from 2 to 1.
        QTRY_COMPARE(list->withOp("CHILD_LIST_UPDATE").size(), 1);
        QCOMPARE(list->withOp("CHILD_LIST_UPDATE").first()[u"data"][u"userRoomStatus"].toInt(), 2);
        QTRY_COMPARE(lobby->withOp("PARENT_LIST_UPDATE").size(), 1);
        QCOMPARE(
            lobby->withOp("PARENT_LIST_UPDATE").first()[u"data"][u"pRoomStat"][u"freeRoomNumber"].toInt(), 1);
        // Compared by type because a missing member would be Undefined; a good push has to carry
        // error as null.
        QCOMPARE(lobby->withOp("PARENT_LIST_UPDATE").first()[u"error"].type(), QJsonValue::Null);
    }

    void chatReachesEveryoneInTheRoomOnly()
    {
        auto a = connectAs("10001", "1011");
        auto b = connectAs("10002", "1011");
        auto elsewhere = connectAs("10003", "1013");
        a->send("NONE", "1011");
        b->send("NONE", "1011");
        elsewhere->send("NONE", "1013");
        a->send("CHAT", "1011", {{"content", "你好"}});
        QTRY_COMPARE(b->withOp("CHAT").size(), 1);
        // The sender gets its own line back as well, so a client needn't add it to the chat by
        // itself.
        QTRY_COMPARE(a->withOp("CHAT").size(), 1);
        QCOMPARE(b->withOp("CHAT").first()[u"data"][u"content"].toString(), QStringLiteral("你好"));
        // The message held nothing but content, so the nickname was filled in by the server.
        QCOMPARE(b->withOp("CHAT").first()[u"data"][u"fromNickName"].toString(), QStringLiteral("测试玩家"));
        // A chat line goes to the room its connection is in, whatever room the message names.
        a->send("CHAT", "1013", {{"content", "串门"}});
        QTRY_COMPARE(b->withOp("CHAT").size(), 2);
        // The relayed line carries the connection's room too, not the 1013 that the sender wrote.
        QCOMPARE(b->withOp("CHAT").last()[u"data"][u"roomId"].toString(), QStringLiteral("1011"));
        // A chat line claiming another session is not relayed.
        b->uuid = "forged";
        b->send("CHAT", "1011", {{"content", "spoof"}});
        // Three announcements, two relayed lines and the forged one make 6. Once the log shows
        // them all, the forged line has been dealt with, and the two checks below can't pass
        // merely by being early.
        QTRY_COMPARE(log().value("received").toArray().size(), 6);
        QCOMPARE(a->withOp("CHAT").size(), 2);
        // Also proves that the second line, which named 1013, did not get into that room.
        QVERIFY(elsewhere->withOp("CHAT").isEmpty());
    }

    // A player asks for a room's people as it enters, while its room socket's announcement comes over
    // another connection: the list it gets counts it whichever came first, and the asking registers
    // nobody.
    void peopleListCountsTheAskerOnce()
    {
        auto there = connectAs("10002", "1013");
        there->send("NONE", "1013");
        // The announcement has to be registered before anyone asks, as the socket and the HTTP
        // requests run on separate connections with no order between them.
        QTRY_COMPARE(log().value("received").toArray().size(), 1);
        // Asks for a room's people over HTTP with a session of the asker's own, and gives their
        // ids in the order received. Going through toVariant() lets an id be a number or a string.
        const auto people = [this](const QString &userId, const QString &roomId) {
            const QString uuid = m_backend.createSession(userId).value("uuid").toString();
            const QJsonObject reply = m_backend.postApi(
                "room/user/list", {{"userId", userId}, {"uuid", uuid}, {"roomId", roomId.toInt()}});
            QStringList ids;
            for (const QJsonValue &person : reply.value("data").toArray())
                ids.append(person[u"userId"].toVariant().toString());
            // A total that disagrees with the rows is added to the list as an extra entry. Two
            // people with a total of 3 give "(total 3)" at the end, so the comparison fails and
            // its message shows the wrong number.
            if (reply.value("iTotalRecords").toInt() != ids.size())
                ids.append(QStringLiteral("(total %1)").arg(reply.value("iTotalRecords").toInt()));
            return ids;
        };
        QCOMPARE(people("10001", "1013"), QStringList({"10001", "10002"}));
        // Had the request above registered 10001, that user would turn up here.
        QCOMPARE(people("10002", "1013"), QStringList({"10002"}));
        QCOMPARE(people("10001", "1011"), QStringList({"10001"}));
        auto entered = connectAs("10001", "1013");
        entered->send("NONE", "1013");
        QTRY_COMPARE(log().value("received").toArray().size(), 2);
        // Now 10001 is both the asker and present through its socket, and the list is the same as
        // before: one entry, not two.
        QCOMPARE(people("10001", "1013"), QStringList({"10001", "10002"}));
        // An asker who isn't in the room is put ahead of the two who are.
        QCOMPARE(people("10003", "1013"), QStringList({"10003", "10001", "10002"}));
    }

    void controlMessagesOnlyFromTheHolderForTheCurrentGame_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("connectionRoom"); // the room the sender's connection announced
        QTest::addColumn<QJsonObject>("message");    // members besides op, userId, uuid
        QTest::addColumn<QString>("refusal");        // empty: taken
        // The good message that the rows start from. with() works on a copy, so a row differs from
        // it in the one member it names and the expected refusal can be traced to that.
        const QJsonObject op{{"roomId", "1011"}, {"gameId", "1024"}, {"controlMsg", "LEFT_KEYDOWN"}};
        auto with = [&op](const QString &key, const QJsonValue &value) {
            QJsonObject out = op;
            out.insert(key, value);
            return out;
        };
        QTest::newRow("holder") << "10001"
                                << "1011" << op << "";
        QTest::newRow("claw code") << "10001"
                                   << "1011" << with("controlMsg", "CLAW_KEYDOWN") << "";
        // The test names the game as the string "1024"; a number with the same value has to match
        // it.
        QTest::newRow("game id as number") << "10001"
                                           << "1011" << with("gameId", 1024) << "";
        QTest::newRow("another player") << "10002"
                                        << "1011" << op << "not the holder";
        // User and message are the holder's, but the connection is in 1013. The room of the
        // connection counts, so naming 1011 in the message doesn't help.
        QTest::newRow("room named only in the message") << "10001"
                                                        << "1013" << op << "not the holder";
        QTest::newRow("earlier game") << "10001"
                                      << "1011" << with("gameId", "1023") << "not the current game";
        QTest::newRow("no game id") << "10001"
                                    << "1011" << with("gameId", QJsonValue()) << "not the current game";
        // A made-up code for this test: releasing the claw is not among the known codes, although
        // releasing a direction is, as UP_KEYUP is taken as known elsewhere.
        QTest::newRow("unknown code") << "10001"
                                      << "1011" << with("controlMsg", "CLAW_KEYUP") << "unknown control code";
        QTest::newRow("code of another type") << "10001"
                                              << "1011" << with("controlMsg", 7) << "unknown control code";
    }
    void controlMessagesOnlyFromTheHolderForTheCurrentGame()
    {
        QFETCH(QString, sender);
        QFETCH(QString, connectionRoom);
        QFETCH(QJsonObject, message);
        QFETCH(QString, refusal);
        auto client = connectAs(sender, connectionRoom);
        // The control call returns before the message goes out, so the holder is in place when the
        // server judges it.
        m_backend.control("roomsocket/holder", {{"roomId", "1011"}, {"userId", "10001"}, {"gameId", "1024"}});
        client->send("WAWAJI_OPERATION", message.value("roomId").toString(), message);
        // No NONE is sent in this test, so the control message is the single entry to wait for.
        QTRY_COMPARE(log().value("received").toArray().size(), 1);
        const QJsonObject entry = log().value("received").toArray().first().toObject();
        // Both members are compared because a missing refusal also reads as an empty string;
        // accepted tells a taken message from an entry without a reason.
        QCOMPARE(entry.value("accepted").toBool(), refusal.isEmpty());
        QCOMPARE(entry.value("refusal").toString(), refusal);
    }

    void holderAndGameAreKeptPerMachine()
    {
        auto holder = connectAs("10001", "1011");
        m_backend.control("roomsocket/holder", {{"roomId", "1011"}, {"userId", "10001"}, {"gameId", "7"}});
        m_backend.control("roomsocket/holder", {{"roomId", "1011"}, {"userId", "10001"}, {"gameId", "8"}});
        // The second holder call has replaced game 7 by game 8 for the same player, so the first
        // of these messages is late by one game and the second is current.
        holder->send("WAWAJI_OPERATION", "1011", {{"gameId", "7"}, {"controlMsg", "UP_KEYDOWN"}});
        holder->send("WAWAJI_OPERATION", "1011", {{"gameId", "8"}, {"controlMsg", "UP_KEYDOWN"}});
        // Both messages must have been judged before the holder changes, because the control call
        // travels on another connection and could overtake them.
        QTRY_COMPARE(log().value("received").toArray().size(), 2);
        m_backend.control("roomsocket/holder", {{"roomId", "1011"}, {"userId", ""}});
        holder->send("WAWAJI_OPERATION", "1011", {{"gameId", "8"}, {"controlMsg", "UP_KEYUP"}});
        QTRY_COMPARE(log().value("received").toArray().size(), 3);
        QStringList outcomes;
        // The default applies when an entry has no refusal string, which makes "taken" stand for
        // an accepted message in the comparison.
        for (const QJsonValue &entry : log().value("received").toArray())
            outcomes.append(entry[u"refusal"].toString(QStringLiteral("taken")));
        QCOMPARE(outcomes, QStringList({"not the current game", "taken", "not the holder"}));
    }

    void sendsAnyServerMessage_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("error");
        // No error is given, and the message goes out with status OK and error null. The two rows
        // with an error expect FAIL, so the status follows from whether there is an error.
        QTest::newRow("toast") << QJsonObject{{"op", "TOAST"}, {"data", QJsonObject{{"content", "hi"}}}}
                               << "OK" << QJsonValue(QJsonValue::Null);
        const QJsonArray errors{QJsonObject{{"errorMessage", "余额不足"}, {"errorCode", "02-001"}}};
        QTest::newRow("fail array") << QJsonObject{{"op", "ROOM_INFO_UPDATE"}, {"error", errors}} << "FAIL"
                                    << QJsonValue(errors);
        // The error can be a plain number as well as an array; it has to reach the client as it
        // was given, without being wrapped.
        QTest::newRow("fail 777") << QJsonObject{{"op", "ROOM_INFO_UPDATE"}, {"error", 777}} << "FAIL"
                                  << QJsonValue(777);
    }
    void sendsAnyServerMessage()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, status);
        QFETCH(QJsonValue, error);
        auto target = connectAs("10001", "1011");
        auto bystander = connectAs("10002", "1011");
        request.insert("userId", "10001");
        // Two clients are in the room, yet the count is 1: the message is addressed to a user, not
        // to a room.
        QCOMPARE(m_backend.control("roomsocket/send", request)[u"data"][u"sent"].toInt(), 1);
        // Only the sent op counts: people entering the room are announced to it as well.
        const QString op = request.value("op").toString();
        QTRY_COMPARE(target->withOp(op).size(), 1);
        const QJsonObject got = target->withOp(op).first();
        QCOMPARE(got.value("status").toString(), status);
        QCOMPARE(got.value("error"), error);
        QVERIFY(bystander->withOp(op).isEmpty());
    }

    void stopsAnsweringPingsWhenAsked()
    {
        auto client = connectAs("10001", "-1");
        QSignalSpy pongs(&client->socket, &QWebSocket::pong);
        client->socket.ping();
        // A first answered ping shows that the spy and the connection work, so the silence tested
        // next means something.
        QVERIFY(pongs.wait(3000));
        m_backend.control("roomsocket/pings", {{"answer", false}});
        client->socket.ping();
        QVERIFY(!pongs.wait(500));
        // Leaves the connection open while pings go unanswered: a client sees a peer that has gone
        // quiet, not one that has closed.
        QVERIFY(client->socket.isValid());
        m_backend.control("roomsocket/pings", {{"answer", true}});
        client->socket.ping(); // the unanswered one is lost with the frames that came meanwhile
        QVERIFY(pongs.wait(3000));
    }

    void refusesNewConnectionsForAWhileAndDrops()
    {
        auto open = connectAs("10001", "-1");
        m_backend.control("roomsocket/refuse", {{"ms", 60000}});
        // false tells the client that this connection is not expected to open.
        auto refused = connectAs("10002", "-1", false);
        QVERIFY(!refused->socket.isValid());
        // The refusal applies to new handshakes; a connection that was already open stays.
        QVERIFY(open->socket.isValid());
        // Zero ends the refusal at once, well before the 60 s are over.
        m_backend.control("roomsocket/refuse", {{"ms", 0}});
        auto later = connectAs("10002", "-1");
        QVERIFY(later->socket.isValid());

        // The spy has to exist before the drop, or a disconnect that comes during the call would
        // go uncounted.
        QSignalSpy gone(&open->socket, &QWebSocket::disconnected);
        QCOMPARE(m_backend.control("roomsocket/drop", {{"userId", "10001"}})[u"data"][u"dropped"].toInt(), 1);
        QTRY_COMPARE(gone.size(), 1); // may already have come during the control call
        // The drop picks connections by user: that of 10002 lives on.
        QVERIFY(later->socket.isValid());
    }
};

QTEST_GUILESS_MAIN(TestRoomSocketServer)
#include "tst_roomsocket_server.moc"
