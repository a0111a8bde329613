// The back-end's machine that plays: a granted game with its fields and charge, steering by the holder only,
// the drop by the claw button or the time-out, the result by where the claw drops (or forced by a test),
// the offer of another game taken, declined or lapsed, the next in line told, and a running game resumed.
#include "BackendProcess.h"
#include "RoomSocketClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

// A player on the room socket who can steer the claw.
struct Player final : RoomSocketClient
{
    // Sends one steering message and waits for nothing. Whether it was obeyed shows only in the
    // machine's state or in a later room message, so callers poll for one of these.
    void control(const QString &roomId, const QString &gameId, const QString &code)
    {
        send({{"op", "WAWAJI_OPERATION"}, {"roomId", roomId}, {"gameId", gameId}, {"controlMsg", code}});
    }
};

} // namespace

// Plays whole games against a running back-end. Players act through post() and their room socket,
// while the test sets up and inspects the machine through control(), state() and setState(), which
// need no player. HTTP answers are checked at once; room messages and claw movement come later and
// are awaited with the QTRY macros.
class TestBackendGame : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    // Read once after the back-end has started and reused by join() in each test, across resets.
    QString m_socketPath;

    // Creates a session, fills in the player's ids and opens the room socket, in that order.
    // Returns null if the socket does not open, so callers must check the pointer before use. The
    // ids stay in the player because post() signs its requests with them.
    std::unique_ptr<Player> join(const QString &userId, const QString &roomId)
    {
        auto player = std::make_unique<Player>();
        player->userId = userId;
        player->uuid = m_backend.createSession(userId).value("uuid").toString();
        if (!player->open(m_socketPath, roomId))
            return nullptr;
        player->send({{"op", "NONE"}, {"roomId", roomId}});
        return player;
    }
    // Works on a copy of params and inserts the ids last, so they replace any userId or uuid the
    // caller passed.
    QJsonObject post(const Player &player, const QString &path, const QJsonObject &params)
    {
        QJsonObject body = params;
        body.insert("userId", player.userId);
        body.insert("uuid", player.uuid);
        return m_backend.postApi(path, body);
    }
    // Reads the machine through the control channel, so looking at it takes no session. A missing
    // answer gives an empty object, whose numbers read as 0 and whose strings read as empty.
    QJsonObject game(const QString &roomId)
    {
        return m_backend.control("game/state", {{"roomId", roomId}}).value("data").toObject();
    }
    // Returns -1 for an unknown user, which cannot be mistaken for a balance of 0.
    int coins(const QString &userId)
    {
        for (const QJsonValue &user : m_backend.state().value("users").toArray()) {
            if (user[u"userId"].toString() == userId)
                return user[u"coins"].toInt();
        }
        return -1;
    }
    // Reads the whole user list, changes one balance and sends the whole list back, so the other
    // users and the remaining fields travel along as they were read.
    void setCoins(const QString &userId, int coins)
    {
        QJsonArray users = m_backend.state().value("users").toArray();
        for (qsizetype i = 0; i < users.size(); ++i) {
            QJsonObject user = users.at(i).toObject();
            if (user.value("userId").toString() == userId)
                user.insert("coins", coins);
            // at() and toObject() gave a copy, so the changed user must be put back into the
            // array.
            users.replace(i, user);
        }
        m_backend.setState({{"users", users}});
    }
    // Each comparison adds 0 or 1. Callers compare the count before and after a game, so dolls
    // already there do not matter.
    int wonDolls(const QString &userId)
    {
        int n = 0;
        for (const QJsonValue &doll : m_backend.state().value("wonDolls").toArray())
            n += doll[u"userId"].toString() == userId;
        return n;
    }
    // Starts a game of `player` in room 1011; its game id.
    QString start(Player &player)
    {
        // A refused or queued request is not caught here: without a gameId the number reads as 0
        // and the caller gets "0".
        const QJsonObject reply = post(player, "room/intend/play", {{"roomId", 1011}});
        return QString::number(reply["data"][u"gameId"].toInteger());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_socketPath = m_backend.roomSocketPath();
    }
    // The drop time is set after the reset, so the reset cannot undo it. Tests that need other
    // times send their own config before they start a game.
    void init()
    {
        m_backend.reset();
        // A short drop keeps the tests quick; the game's own time-out stays long unless a test shortens it.
        m_backend.control("game/config", {{"dropMs", 200}});
    }

    void grantCarriesTheGameAndCharges()
    {
        auto me = join("10001", "1011");
        QVERIFY(me);
        const QJsonObject reply = post(*me, "room/intend/play", {{"roomId", 1011}});
        QCOMPARE(reply["status"].toString(), QStringLiteral("OK"));
        const QJsonObject data = reply["data"].toObject();
        QVERIFY(data["playing"].toBool());
        // Ids must be above 0, because 0 is also what a missing field would read as.
        QVERIFY(data["gameId"].toInteger() > 0);
        QCOMPARE(data["gameTimeout"].toInt(), 30);
        QCOMPARE(data["waitingForUserTimeout"].toInt(), 10);
        // The start time is in milliseconds since the epoch and may differ from the test's clock
        // by less than 5 seconds.
        QVERIFY(qAbs(data["gameStartTimestamp"].toDouble() - QDateTime::currentMSecsSinceEpoch()) < 5000);
        QVERIFY(data["serverNowTimestamp"].toDouble() >= data["gameStartTimestamp"].toDouble());
        // One game costs 20 coins, taken from 100 when it is granted. Asking again for the running
        // game must return the same id.
        QCOMPARE(coins("10001"), 80);
        // The new balance is also pushed over the room socket, which is separate from the HTTP
        // answer and may arrive after it.
        QTRY_VERIFY(!me->withOp("USER_INFO_UPDATE").isEmpty());
        QCOMPARE(me->withOp("USER_INFO_UPDATE").last()["data"][u"coins"].toInt(), 80);
        // Asked again in the same room: the same game.
        QCOMPARE(post(*me, "room/intend/play", {{"roomId", 1011}})["data"][u"gameId"].toInteger(),
                 data["gameId"].toInteger());
    }

    void onlyTheHoldersCurrentGameSteers_data()
    {
        // Only the first row has everything right. Each of the others spoils one thing, the
        // sender, the game id or the code, so a failing row names the check that let it through.
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("sameGame");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("moves");
        QTest::newRow("holder") << "10001" << true << "RIGHT_KEYDOWN" << true;
        QTest::newRow("another player") << "10002" << true << "RIGHT_KEYDOWN" << false;
        QTest::newRow("an old game id") << "10001" << false << "RIGHT_KEYDOWN" << false;
        QTest::newRow("unknown code") << "10001" << true << "RIGHT_KEYHOLD" << false;
    }
    void onlyTheHoldersCurrentGameSteers()
    {
        QFETCH(QString, who);
        QFETCH(bool, sameGame);
        QFETCH(QString, code);
        QFETCH(bool, moves);
        auto me = join("10001", "1011");
        auto other = join("10002", "1011");
        QVERIFY(me && other);
        const QString gameId = start(*me);
        // Taken after the game has started and before any key is sent, so it is the resting
        // position for both branches.
        const double x0 = game("1011")["clawX"].toDouble();
        Player &sender = who == "10001" ? *me : *other;
        // An old game is imitated by the id one below the current one: for game 8 the message
        // carries 7.
        sender.control("1011", sameGame ? gameId : QString::number(gameId.toInt() - 1), code);
        if (moves) {
            // One key-down message must carry the claw past 0.05, so movement goes on while the
            // key is held and needs no repeated messages.
            QTRY_VERIFY(game("1011")["clawX"].toDouble() > x0 + 0.05);
            me->control("1011", gameId, "RIGHT_KEYUP");
            // The position is sampled only once no key counts as held; earlier the claw could
            // still be moving and the comparison below would fail by chance.
            QTRY_COMPARE(game("1011")["held"].toInt(), 0);
            const double stopped = game("1011")["clawX"].toDouble();
            QTest::qWait(150);
            QCOMPARE(game("1011")["clawX"].toDouble(), stopped);
        } else {
            // Wait for the message to be seen, then check nothing moved.
            QTRY_VERIFY(
                !m_backend.control("roomsocket/log")["data"][u"received"].toArray().isEmpty() &&
                m_backend.control("roomsocket/log")["data"][u"received"].toArray().last()[u"op"].toString() ==
                    "WAWAJI_OPERATION");
            // The message is known to have arrived by now; the extra 100 ms gives a wrongly
            // accepted key time to move the claw visibly.
            QTest::qWait(100);
            QCOMPARE(game("1011")["clawX"].toDouble(), x0);
        }
    }

    void dropDecidesTheResult_data()
    {
        // The forced rows use the positions of the first two rows with the opposite outcome: (0.5,
        // 0.2) misses by itself but must win, and (0.55, 0.5) catches by itself but must lose. So
        // forcing is shown to override the position.
        QTest::addColumn<QString>("forced");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("won");
        QTest::newRow("over a doll") << QString() << 0.55 << 0.5 << true;
        QTest::newRow("beside the dolls") << QString() << 0.5 << 0.2 << false;
        QTest::newRow("forced win") << "win" << 0.5 << 0.2 << true;
        QTest::newRow("forced loss") << "lose" << 0.55 << 0.5 << false;
    }
    void dropDecidesTheResult()
    {
        QFETCH(QString, forced);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, won);
        auto me = join("10001", "1011");
        // The result is read from a third user's socket, which shows that it goes to the room and
        // not just to the player.
        auto watcher = join("10003", "1011");
        QVERIFY(me && watcher);
        const QString gameId = start(*me);
        if (!forced.isEmpty())
            m_backend.control("game/result", {{"roomId", "1011"}, {"result", forced}});
        // Puts the claw at exact coordinates instead of steering it there, which would depend on
        // timing. It must come before the claw button, since the drop position decides the result.
        m_backend.control("video", {{"action", "claw"}, {"machineId", "WWJ-1011"}, {"x", x}, {"y", y}});
        const int dollsBefore = wonDolls("10001");
        me->control("1011", gameId, "CLAW_KEYDOWN");
        const QString op = won ? "USER_CLAW_SUCCESS" : "USER_CLAW_FAILURE";
        QTRY_COMPARE(watcher->withOp(op).size(), 1);
        const QJsonObject data = watcher->withOp(op).first()["data"].toObject();
        QCOMPARE(QString::number(data["gameId"].toInteger()), gameId);
        QCOMPARE(data["userId"].toString(), QStringLiteral("10001"));
        QCOMPARE(data["nickName"].toString(), QStringLiteral("测试玩家"));
        QCOMPARE(data["dollName"].toString(), won ? QStringLiteral("皮卡丘公仔") : QString());
        QCOMPARE(wonDolls("10001"), dollsBefore + (won ? 1 : 0));
        const QJsonArray records = m_backend.state()["gameRecords"].toArray();
        // The newest record is last. A win is stored as the string "2" and a loss as "0".
        QCOMPARE(records.last()[u"catchStatus"].toString(), won ? QStringLiteral("2") : QStringLiteral("0"));
        // The machine stays the player's while the offer of another game stands; no more steering.
        QCOMPARE(game("1011")["phase"].toString(), QStringLiteral("offer"));
        // The update may not have been sent, so none at all is accepted; if there is one, the
        // latest must still show status 2.
        QVERIFY(me->withOp("ROOM_INFO_UPDATE").isEmpty() ||
                me->withOp("ROOM_INFO_UPDATE").last()["data"][u"userRoomStatus"].toInt() == 2);
    }

    void timeOutDropsTheClaw()
    {
        // Set before the game starts, so that it runs for 1 second. No key is sent afterwards,
        // which leaves the time-out as the only cause of the drop.
        m_backend.control("game/config", {{"gameTimeout", 1}, {"dropMs", 100}});
        auto me = join("10001", "1011");
        QVERIFY(me);
        const QString gameId = start(*me);
        QTRY_COMPARE_WITH_TIMEOUT(me->withOp("USER_CLAW_FAILURE").size(), 1, 10000);
        QCOMPARE(QString::number(me->withOp("USER_CLAW_FAILURE").first()["data"][u"gameId"].toInteger()),
                 gameId);
    }

    void offerTakenDeclinedOrLapsed_data()
    {
        QTest::addColumn<QString>("answer"); // "again", "decline", "lapse", "again without coins"
        QTest::newRow("again") << "again";
        QTest::newRow("decline") << "decline";
        QTest::newRow("lapse") << "lapse";
        QTest::newRow("again without coins") << "again without coins";
    }
    void offerTakenDeclinedOrLapsed()
    {
        QFETCH(QString, answer);
        // An unanswered offer lapses after about 1 s plus 200 ms of grace, some 1200 ms, which is
        // why the 1500 ms wait further down is long enough.
        m_backend.control("game/config", {{"waitingForUserTimeout", 1}, {"offerGraceMs", 200}});
        auto me = join("10001", "1011");
        auto next = join("10002", "1011");
        QVERIFY(me && next);
        const QString gameId = start(*me);
        // 10002 waits in line behind the game.
        QCOMPARE(post(*next, "room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool(), false);
        if (answer == "again without coins")
            setCoins("10001", 5);
        // Forces a loss so that each row reaches the offer through the same failure message,
        // wherever the claw stands.
        m_backend.control("game/result", {{"roomId", "1011"}, {"result", "lose"}});
        me->control("1011", gameId, "CLAW_KEYDOWN");
        QTRY_COMPARE(me->withOp("USER_CLAW_FAILURE").size(), 1);
        // Drops what arrived so far, so the room updates checked below can only have come after
        // the result.
        me->received.clear();
        if (answer == "again") {
            const QJsonObject reply =
                post(*me, "room/keep/on/playing", {{"roomId", 1011}, {"respond", true}});
            QCOMPARE(reply["status"].toString(), QStringLiteral("OK"));
            // Playing on is a new game with its own id and its own charge: 100 - 20 - 20 leaves
            // 60.
            QVERIFY(QString::number(reply["data"][u"gameId"].toInteger()) != gameId);
            QCOMPARE(coins("10001"), 60);
            QCOMPARE(game("1011")["phase"].toString(), QStringLiteral("playing"));
            QTest::qWait(1500); // longer than the lapse: a taken offer does not lapse
            QCOMPARE(game("1011")["userId"].toString(), QStringLiteral("10001"));
            QVERIFY(next->withOp("USER_APPOINTMENT_NOTICE").isEmpty());
            return;
        }
        if (answer == "decline") {
            const QJsonObject reply =
                post(*me, "room/keep/on/playing", {{"roomId", 1011}, {"respond", false}});
            QCOMPARE(reply["status"].toString(), QStringLiteral("OK"));
            QCOMPARE(reply["data"][u"userRoomStatus"].toInt(), 1);
        } else if (answer == "again without coins") {
            const QJsonObject reply =
                post(*me, "room/keep/on/playing", {{"roomId", 1011}, {"respond", true}});
            // The 5 coins do not cover a game. The refusal must leave them untouched and, as
            // checked below, also give up the machine.
            QCOMPARE(reply["status"].toString(), QStringLiteral("FAIL"));
            QCOMPARE(coins("10001"), 5);
        }
        // Declined, refused or lapsed: the machine is free and the first in line is told.
        QTRY_VERIFY_WITH_TIMEOUT(!game("1011").contains("userId"), 10000);
        QTRY_VERIFY(!me->withOp("ROOM_INFO_UPDATE").isEmpty());
        QCOMPARE(me->withOp("ROOM_INFO_UPDATE").last()["data"][u"userRoomStatus"].toInt(), 1);
        QTRY_COMPARE(next->withOp("USER_APPOINTMENT_NOTICE").size(), 1);
        // The offer is gone in each row that gets here, so a late yes must fail and not start a
        // game.
        QCOMPARE(
            post(*me, "room/keep/on/playing", {{"roomId", 1011}, {"respond", true}})["status"].toString(),
            QStringLiteral("FAIL"));
        // The turn is 10002's: the machine is granted to it, not to somebody else.
        QCOMPARE(post(*me, "room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool(), false);
        // Comes after the former player's attempt, which shows that trying to jump in did not cost
        // 10002 the turn.
        QVERIFY(
            post(*next, "room/appointment/accept", {{"roomId", 1011}, {"respond", true}})["data"][u"playing"]
                .toBool());
    }

    void runningGameIsResumedOnlyWhileItRuns()
    {
        auto me = join("10001", "1011");
        QVERIFY(me);
        // A null data field means there is nothing to resume. It is expected before the game, for
        // another player during it, and for the holder once the claw has dropped, even though the
        // offer then still stands.
        QVERIFY(post(*me, "room/playing/game/info", {{"roomId", 1011}})["data"].isNull());
        const QString gameId = start(*me);
        const QJsonObject reply = post(*me, "room/playing/game/info", {{"roomId", 1011}});
        QCOMPARE(QString::number(reply["data"][u"gameId"].toInteger()), gameId);
        QCOMPARE(reply["data"][u"gameTimeout"].toInt(), 30);
        auto other = join("10002", "1011");
        QVERIFY(post(*other, "room/playing/game/info", {{"roomId", 1011}})["data"].isNull());
        me->control("1011", gameId, "CLAW_KEYDOWN");
        QTRY_COMPARE(me->withOp("USER_CLAW_FAILURE").size(), 1);
        QVERIFY(post(*me, "room/playing/game/info", {{"roomId", 1011}})["data"].isNull());
        // Without a session: the usual refusal.
        QJsonObject anonymous{{"roomId", 1011}};
        // Uses fetch() directly because post() always adds a player's ids.
        const auto answer = BackendProcess::fetch("POST", m_backend.apiBase() + "room/keep/on/playing",
                                                  QJsonDocument(anonymous).toJson());
        QCOMPARE(QJsonDocument::fromJson(answer.body)["error"][0][u"errorCode"].toString(),
                 QStringLiteral("01-006-002"));
    }
};

QTEST_GUILESS_MAIN(TestBackendGame)
#include "tst_backend_game.moc"
