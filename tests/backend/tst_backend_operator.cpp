// The back-end as an operator runs it for `make run`: a requested doll ships by itself after the configured
// wait with an express company and number (and a message to its owner), the simulated second player takes
// a machine, frees it, books it behind a real player and takes the turn it is offered, the same way each
// time for one seed; the demo seed's own pages answer.
#include "BackendProcess.h"
#include "RoomSocketClient.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Fast timings for the simulated player on machine 1013 (free in the test seed).
const QJsonObject kQuickPlayer{{"enabled", true},
                               {"userId", "10002"},
                               {"roomId", "1013"},
                               {"restMs", QJsonArray{50, 100}},
                               {"thinkMs", QJsonArray{20, 60}},
                               {"holdMs", QJsonArray{30, 60}},
                               {"pauseMs", QJsonArray{20, 40}},
                               {"presses", QJsonArray{2, 4}},
                               {"againChance", 0}};

} // namespace

class TestBackendOperator : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    QString m_socketPath;
    QString m_uuid;

    QJsonObject post(const QString &path, QJsonObject body = {})
    {
        body.insert("userId", "10001");
        body.insert("uuid", m_uuid);
        return m_backend.postApi(path, body);
    }
    QJsonObject doll(const QString &id)
    {
        const QJsonArray dolls =
            post("doll/list/mine", {{"page", 1}, {"pageSize", 100}})["data"][u"dollList"].toArray();
        for (const QJsonValue &value : dolls) {
            if (value[u"dollId"].toString() == id)
                return value.toObject();
        }
        return {};
    }
    // A doll won by player 10001 with its shipping asked for; its id.
    QString requestShipping()
    {
        const QString id =
            m_backend.control("dolls/won", {{"userId", "10001"}, {"dollId", "D101"}}).value("id").toString();
        post("address/update", {{"realName", "张三"},
                                {"phoneNumber", "13800000001"},
                                {"province", "广东省"},
                                {"city", "深圳市"},
                                {"detailedAddress", "科技园1号"}});
        if (post("doll/request/delivery/batch", {{"dollIds", QJsonArray{id}}, {"payType", "1"}})
                .value("status")
                .toString() != QLatin1String("OK"))
            return {};
        return id;
    }
    QJsonObject game(const QString &roomId)
    {
        return m_backend.control("game/state", {{"roomId", roomId}}).value("data").toObject();
    }
    // The control codes the back-end took from `userId`, in order.
    QStringList controlsOf(const QString &userId)
    {
        QStringList codes;
        const QJsonArray received =
            m_backend.control("roomsocket/log").value("data").toObject().value("received").toArray();
        for (const QJsonValue &entry : received) {
            if (entry[u"userId"].toString() == userId &&
                entry[u"op"].toString() == QLatin1String("WAWAJI_OPERATION") && entry[u"accepted"].toBool())
                codes.append(entry[u"message"][u"controlMsg"].toString());
        }
        return codes;
    }
    int gamesOf(const QString &userId)
    {
        int n = 0;
        for (const QJsonValue &record : m_backend.state().value("gameRecords").toArray())
            n += record[u"userId"].toString() == userId;
        return n;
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
        m_uuid = m_backend.createSession("10001").value("uuid").toString();
        m_backend.control("game/config", {{"dropMs", 100}});
    }

    void aRequestedDollShipsAfterTheWait()
    {
        m_backend.control("shipping", {{"delayMs", 1500}});
        QElapsedTimer clock;
        clock.start();
        const QString id = requestShipping();
        QVERIFY(!id.isEmpty());
        QCOMPARE(doll(id).value("shippingStatus").toInt(), 3); // asked for
        QTRY_COMPARE_WITH_TIMEOUT(doll(id).value("shippingStatus").toInt(), 4, 10000);
        // The request's time is kept to the second: the wait is at least the delay less that second.
        QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
        const QJsonObject shipped = doll(id);
        QVERIFY(QStringList({"顺丰速运", "中通快递", "圆通速递"})
                    .contains(shipped.value("expressName").toString()));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]{2}[1-9][0-9]{11}$"))
                    .match(shipped.value("expressNumber").toString())
                    .hasMatch());
        // The owner is told among the customer-service messages.
        const QJsonArray messages =
            post("userMessage/getUserMessagePage", {{"isSysMessage", "0"}, {"page", 1}})
                .value("data")
                .toArray();
        QVERIFY(!messages.isEmpty());
        QVERIFY(messages.first()[u"content"].toString().contains(shipped.value("expressNumber").toString()));

        // The same doll of the same seed ships with the same express number.
        m_backend.reset();
        m_uuid = m_backend.createSession("10001").value("uuid").toString();
        m_backend.control("shipping", {{"delayMs", 0}});
        const QString again = requestShipping();
        QCOMPARE(again, id);
        QTRY_COMPARE(doll(again).value("shippingStatus").toInt(), 4);
        QCOMPARE(doll(again).value("expressNumber"), shipped.value("expressNumber"));
    }

    void requestsWaitingWhileShippingIsOffShipOnceItIsOn()
    {
        // The test seed ships nothing by itself; a wait set later ships what was asked for before.
        const QString id = requestShipping();
        QVERIFY(!id.isEmpty());
        QCOMPARE(doll(id).value("shippingStatus").toInt(), 3);
        m_backend.control("shipping", {{"delayMs", 0}});
        QTRY_COMPARE(doll(id).value("shippingStatus").toInt(), 4);
    }

    void theSimulatedPlayerPlaysBooksAndTakesItsTurn()
    {
        RoomSocketClient lobby;
        lobby.userId = "10001";
        lobby.uuid = m_uuid;
        QVERIFY(lobby.open(m_socketPath, "-1"));
        lobby.send("NONE", "-1");
        m_backend.control("game/config", {{"gameTimeout", 3}});
        QCOMPARE(m_backend.control("simulation", kQuickPlayer)["data"][u"running"].toBool(), true);

        // It takes the machine: the lobby sees the machine's group with one more machine busy (1012 is
        // another player's in the test seed), then as before when the game is over.
        QTRY_COMPARE_WITH_TIMEOUT(game("1013").value("userId").toString(), QStringLiteral("10002"), 10000);
        auto busyInGroup101 = [&lobby](qsizetype from, int inUse) -> qsizetype {
            const QList<QJsonObject> updates = lobby.withOp("PARENT_LIST_UPDATE");
            for (qsizetype i = from; i < updates.size(); ++i) {
                const QJsonObject group = updates.at(i)["data"].toObject();
                if (group["roomId"].toInteger() == 101 &&
                    group["pRoomStat"][u"inUsingRoomNumber"].toInt() == inUse)
                    return i;
            }
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(busyInGroup101(0, 2) >= 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(busyInGroup101(busyInGroup101(0, 2), 1) >= 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(gamesOf("10002") >= 1, 10000);
        QVERIFY(controlsOf("10002").contains("CLAW_KEYDOWN"));

        // Slower hands, so that this player can book the machine while the simulated one plays: the next
        // turn is offered here, as the simulated player gives way to somebody waiting.
        QJsonObject slow = kQuickPlayer;
        slow.insert("holdMs", QJsonArray{1500, 1500});
        slow.insert("presses", QJsonArray{3, 3});
        m_backend.control("simulation", slow);
        QTRY_COMPARE_WITH_TIMEOUT(game("1013").value("userId").toString(), QStringLiteral("10002"), 10000);
        QCOMPARE(post("room/intend/play", {{"roomId", 1013}})["data"][u"playing"].toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!lobby.withOp("USER_APPOINTMENT_NOTICE").isEmpty(), 20000);
        QVERIFY(post("room/appointment/accept", {{"roomId", 1013}, {"respond", true}})["data"][u"playing"]
                    .toBool());

        // Now the simulated player waits in line, and takes the machine when this player's game ends.
        QTRY_COMPARE_WITH_TIMEOUT(game("1013").value("queue").toArray(), QJsonArray{"10002"}, 10000);
        m_backend.control("game/end", {{"roomId", "1013"}});
        QTRY_COMPARE_WITH_TIMEOUT(game("1013").value("userId").toString(), QStringLiteral("10002"), 10000);

        // A reset stops it: its connection goes.
        m_backend.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                for (const QJsonValue &c : m_backend.control("roomsocket/log")
                                               .value("data")
                                               .toObject()
                                               .value("connections")
                                               .toArray()) {
                    if (c[u"userId"].toString() == QLatin1String("10002"))
                        return false;
                }
                return true;
            }(),
            5000);
    }

    void theSimulatedPlayerPressesTheSameKeysForTheSameSeed()
    {
        QStringList runs[2];
        for (QStringList &codes : runs) {
            m_backend.reset();
            m_backend.control("game/config", {{"dropMs", 100}});
            QJsonObject settings = kQuickPlayer;
            settings.insert("seed", 42);
            m_backend.control("simulation", settings);
            QTRY_VERIFY_WITH_TIMEOUT(gamesOf("10002") >= 2, 20000);
            m_backend.control("simulation", {{"enabled", false}});
            codes = controlsOf("10002");
            // The presses of the first two games: up to and including the second drop.
            const qsizetype second = codes.indexOf("CLAW_KEYDOWN", codes.indexOf("CLAW_KEYDOWN") + 1);
            QVERIFY(second > 0);
            codes = codes.mid(0, second + 1);
        }
        QCOMPARE(runs[0], runs[1]);
        QVERIFY(runs[0].size() >= 2 * 5); // two games of at least two presses, a release each, and a drop
    }

    void theDemoSeedsPagesAnswer()
    {
        BackendProcess demo(QStringLiteral(CLAWPLAY_DEMO_SEED));
        QVERIFY(demo.start());
        const QString uuid = demo.createSession("10001").value("uuid").toString();
        // The recharge screen's banner opens the operator's own page.
        const QString url =
            demo.postApi("coin/order/ad", {{"userId", "10001"}, {"uuid", uuid}})["data"][u"url"].toString();
        const QString https = demo.control("web")["data"][u"https"].toString();
        QVERIFY(!https.isEmpty());
        QCOMPARE(url, https + QStringLiteral("/web/recharge.html"));
        const BackendProcess::Answer page =
            BackendProcess::fetch("GET", demo.httpBase() + QStringLiteral("/web/recharge.html"));
        QCOMPARE(page.status, 200);
        QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("充值送好礼")));
        // The user agreement that run-demo points the client at.
        const BackendProcess::Answer agreement =
            BackendProcess::fetch("GET", demo.httpBase() + QStringLiteral("/web/agreement.html"));
        QCOMPARE(agreement.status, 200);
        QVERIFY(QString::fromUtf8(agreement.body).contains(QStringLiteral("用户协议")));
    }
};

QTEST_GUILESS_MAIN(TestBackendOperator)
#include "tst_backend_operator.moc"
