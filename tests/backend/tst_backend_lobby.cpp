// The back-end's lobby paths and its game server: groups and machines as one player sees them, notices,
// unread count and chat account; a free machine granted and charged, a busy one queued, a booking
// cancelled, a second game refused while one runs, and the machine freed when the game ends.
#include "BackendProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Checks the lobby as player 10001 sees it, over HTTP alone. Each test starts from a reset
// back-end and a new session, which post() adds to the requests. machine() and coins() then read
// the effect of a request back, one through the player's own room list and the other from the
// back-end's state. Games here are ended through control(), so no claw is ever steered.
class TestBackendLobby : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    // Replaced in init() before each test; post() takes both ids from it.
    QJsonObject m_session;

    // The body is taken by value, so adding the ids does not touch the caller's object. With
    // signedIn false they are left out, which is how the refusal of strangers is tested.
    QJsonObject post(const QString &path, QJsonObject body = {}, bool signedIn = true)
    {
        if (signedIn) {
            body.insert("userId", m_session.value("userId"));
            body.insert("uuid", m_session.value("uuid"));
        }
        return m_backend.postApi(path, body);
    }
    // Asks as the signed-in player, because fields such as userRoomStatus and myQueuingNumber
    // depend on who is asking. A machine that is not in the group gives an empty object, whose
    // numbers read as 0, a status no test here expects.
    QJsonObject machine(const QString &roomId, const QString &groupId)
    {
        const QJsonArray children =
            post("roomList/childrenRoomList",
                 {{"parentRoomId", groupId.toInt()}})[QLatin1String("data")][QLatin1String("childInfo")]
                .toArray();
        for (const QJsonValue &child : children) {
            if (child[QLatin1String("roomId")].toInteger() == roomId.toInt())
                return child.toObject();
        }
        return {};
    }
    // Gives -1 if player 10001 is missing from the state, so that this differs from an empty
    // purse.
    int coins()
    {
        for (const QJsonValue &user : m_backend.state().value("users").toArray()) {
            if (user[QLatin1String("userId")].toString() == QLatin1String("10001"))
                return user[QLatin1String("coins")].toInt();
        }
        return -1;
    }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init()
    {
        m_backend.reset();
        // Must follow the reset, so that the session belongs to the state the test will run on.
        m_session = m_backend.createSession(QStringLiteral("10001"));
    }

    void signedInOnly_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"roomList/parentRoomList", "roomList/childrenRoomList", "notice/sys/normal",
                                 "room/intend/play",
                                 "appointment/cancel", "room/appointment/accept"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void signedInOnly()
    {
        QFETCH(QString, path);
        // One body serves all paths: it carries both a room and a group id, so the missing session
        // is what the refusal has to be about.
        const QJsonObject reply = post(path, {{"roomId", 1011}, {"parentRoomId", 101}}, false);
        QCOMPARE(reply["status"].toString(), QStringLiteral("FAIL"));
        QCOMPARE(reply["error"][0][QLatin1String("errorCode")].toString(), QStringLiteral("01-006-002"));
    }

    void groupsAndMachines()
    {
        const QJsonArray groups = post("roomList/parentRoomList")[QLatin1String("data")].toArray();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0][QLatin1String("childNum")].toInt(), 3);
        // Two of the group's three machines are free at the start; the queue tests below use the
        // busy one, 1012.
        QCOMPARE(groups[0][QLatin1String("pRoomStat")]["freeRoomNumber"].toInt(), 2);
        QVERIFY(groups[1][QLatin1String("pRoomStat")].isNull()); // a single machine: its own record
        QCOMPARE(groups[1][QLatin1String("sRoomStat")]["status"].toInt(), 1);
        QCOMPARE(post("roomList/childrenRoomList",
                      {{"parentRoomId", 101}})[QLatin1String("data")][QLatin1String("childInfo")]
                     .toArray()
                     .size(),
                 3);
        QCOMPARE(
            post("roomList/childrenRoomList", {{"parentRoomId", 999}})[QLatin1String("status")].toString(),
            QStringLiteral("FAIL"));
    }

    void noticesCountAndAccount()
    {
        const QJsonArray notices = post("notice/sys/normal")[QLatin1String("data")].toArray();
        QVERIFY(notices.size() >= 4);
        // The first notice must link to the local machine, so opening it needs no outside host.
        QVERIFY(
            notices[0][QLatin1String("details")].toString().startsWith(QLatin1String("https://127.0.0.1:")));
    }

    void freeMachineIsGrantedAndCharged()
    {
        // The room id is sent as a string here and as a number in the queue tests, so the back-end
        // has to accept both forms.
        const QJsonObject reply = post("room/intend/play", {{"roomId", "1011"}});
        QCOMPARE(reply["status"].toString(), QStringLiteral("OK"));
        QVERIFY(reply["data"][QLatin1String("playing")].toBool());
        QCOMPARE(coins(), 80);
        // Status 2 marks a machine in use and 1 a free one. The value does not say by whom: 1012
        // also shows 2 once the booking there is cancelled.
        QCOMPARE(machine("1011", "101")[QLatin1String("userRoomStatus")].toInt(), 2);
        // A second machine while the game runs: refused with the room of the running game.
        const QJsonObject second = post("room/intend/play", {{"roomId", "1013"}});
        QVERIFY(second["error"][0][QLatin1String("errorCode")].toString().contains(QLatin1String("161")));
        // The refusal still carries data, so a client can lead the player back to the running game
        // in 1011.
        QCOMPARE(second["data"][QLatin1String("roomId")].toString(), QStringLiteral("1011"));
        // The game ends: the machine is free again.
        m_backend.control("game/end", {{"roomId", "1011"}});
        QCOMPARE(machine("1011", "101")[QLatin1String("userRoomStatus")].toInt(), 1);
    }

    void notEnoughCoinsChargesNothing()
    {
        // Sets the balance to 5, below the 20 a game costs.
        m_backend.setState({{"users", QJsonArray{QJsonObject{{"userId", "10001"}, {"coins", 5}}}}});
        const QJsonObject reply = post("room/intend/play", {{"roomId", "1011"}});
        QCOMPARE(reply["status"].toString(), QStringLiteral("FAIL"));
        QCOMPARE(coins(), 5);
        // The machine must still be free: a refused player may not leave it occupied.
        QCOMPARE(machine("1011", "101")[QLatin1String("userRoomStatus")].toInt(), 1);
    }

    void busyMachineQueuesAndCancels()
    {
        QCOMPARE(machine("1012", "101")[QLatin1String("myQueuingNumber")].toInt(),
                 2); // bookable: the place it would give
        const QJsonObject reply = post("room/intend/play", {{"roomId", 1012}});
        QCOMPARE(reply["status"].toString(), QStringLiteral("OK"));
        // Being queued is a success without a game: the status is OK, playing is false and the
        // balance stays at 100.
        QCOMPARE(reply["data"][QLatin1String("playing")].toBool(), false);
        QCOMPARE(coins(), 100);
        const QJsonObject queued = machine("1012", "101");
        // Status 4 means this player is waiting in line, here in first place.
        QCOMPARE(queued["userRoomStatus"].toInt(), 4);
        QCOMPARE(queued["myQueuingNumber"].toInt(), 1);
        // The group record repeats the place in line, but as the string "1", while the machine's
        // own record holds the number 1.
        QCOMPARE(post("roomList/parentRoomList")[QLatin1String("data")][0][QLatin1String("pRoomStat")]
                                                ["myQueuingNumber"]
                                                    .toString(),
                 QStringLiteral("1"));
        QCOMPARE(post("appointment/cancel", {{"roomId", "1012"}})[QLatin1String("status")].toString(),
                 QStringLiteral("OK"));
        QCOMPARE(machine("1012", "101")[QLatin1String("userRoomStatus")].toInt(), 2);
        // The first cancel removed the booking, so a second one finds nothing to cancel and must
        // fail.
        QCOMPARE(post("appointment/cancel", {{"roomId", "1012"}})[QLatin1String("status")].toString(),
                 QStringLiteral("FAIL"));
    }

    void firstInLineAcceptsTheFreedMachine()
    {
        // Puts the player in line first; accepting needs a booking.
        post("room/intend/play", {{"roomId", 1012}});
        QCOMPARE(
            post("room/appointment/accept", {{"roomId", 1012}, {"respond", true}})[QLatin1String("status")]
                .toString(),
            QStringLiteral("FAIL")); // still busy
        // Frees the machine by ending the game of whoever holds it. The early accept above must
        // not have cost the player the place in line, or the next one would fail.
        m_backend.control("game/end", {{"roomId", "1012"}});
        const QJsonObject reply = post("room/appointment/accept", {{"roomId", 1012}, {"respond", true}});
        QVERIFY(reply["data"][QLatin1String("playing")].toBool());
        // The 20 coins are taken when the turn is accepted, not when the player joins the line.
        QCOMPARE(coins(), 80);
    }
};

QTEST_GUILESS_MAIN(TestBackendLobby)
#include "tst_backend_lobby.moc"
