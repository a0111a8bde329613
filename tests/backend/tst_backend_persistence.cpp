// The back-end keeping its state in a database, as `make run` starts it: what a player did (coins bought, a
// doll won, its shipping asked for, nickname and avatar) is there after the process is killed and started
// again, a game cut off by the kill is settled (coins back, or the result it had decided), a fresh start
// goes back to the seed, and a database that is not ours or is in use is left alone.
#include "BackendProcess.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestBackendPersistence : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<BackendProcess> m_backend;
    QString m_uuid;

    QString database() const { return m_dir.filePath(QStringLiteral("operator.sqlite")); }

    // A back-end on the test's database; `extra` options besides.
    bool launch(const QStringList &extra = {})
    {
        m_backend = std::make_unique<BackendProcess>();
        m_backend->setExtraArguments(QStringList{QStringLiteral("--database"), database()} + extra);
        return m_backend->start();
    }
    // Killed as a crash would kill it, then started again on the same database.
    bool killAndRestart(const QStringList &extra = {})
    {
        m_backend->kill();
        return launch(extra);
    }

    QJsonObject post(const QString &path, QJsonObject body = {})
    {
        body.insert("userId", "10001");
        body.insert("uuid", m_uuid);
        return m_backend->postApi(path, body);
    }
    QJsonObject pay(const QString &path, const QJsonObject &body)
    {
        return QJsonDocument::fromJson(
                   BackendProcess::fetch("POST", m_backend->httpBase() + "/pay/" + path,
                                         QJsonDocument(body).toJson(QJsonDocument::Compact))
                       .body)
            .object();
    }
    int coins() { return post("wallet/coin/get").value("data").toInt(-1); }
    QJsonObject game(const QString &roomId)
    {
        return m_backend->control("game/state", {{"roomId", roomId}}).value("data").toObject();
    }
    QJsonObject machine(const QString &roomId)
    {
        for (const QJsonValue &row : m_backend->state().value("rooms").toArray()) {
            if (QString::number(row[u"roomId"].toInteger()) == roomId)
                return row.toObject();
        }
        return {};
    }
    // The player's dolls as the doll list shows them, newest first.
    QJsonArray dolls()
    {
        return post("doll/list/mine", {{"page", 1}, {"pageSize", 100}})["data"][u"dollList"].toArray();
    }
    int gameRecords() { return int(post("record/game/list")["iTotalDisplayRecords"].toInt(-1)); }

    // Coins bought with WeChat Pay through the pay server.
    void buyCoins(int fen)
    {
        const QJsonObject order = post("coin/order/create", {{"coinNumber", QString::number(fen / 10)},
                                                             {"amount", QString::number(fen)},
                                                             {"orderChannel", "WX_APP"},
                                                             {"title", "Zendoro_娃娃币"},
                                                             {"qomziPayId", "demo-pay-0001"}})
                                      .value("data")
                                      .toObject();
        const QJsonObject payment = pay("pay/create/order", {{"qomziAppId", "demo-pay-0001"},
                                                             {"timestamp", order.value("timestamp")},
                                                             {"appSign", order.value("sign")},
                                                             {"totalFee", QString::number(fen)},
                                                             {"title", "t"},
                                                             {"billNo", order.value("orderId")},
                                                             {"channel", "WX_APP"}});
        QCOMPARE(pay("pay/notify",
                     {{"channel", "WX_APP"}, {"result", "SUCCESS"}, {"prepayId", payment["prepayId"]}})
                     .value("status")
                     .toString(),
                 QStringLiteral("OK"));
    }
    // A game on machine 1011 that the claw wins once its time runs out; the game's id, empty when it did
    // not end so.
    QString winAGame()
    {
        m_backend->control("game/result", {{"roomId", "1011"}, {"result", "win"}});
        const QJsonObject reply = post("room/intend/play", {{"roomId", 1011}});
        if (!reply["data"][u"playing"].toBool() ||
            !QTest::qWaitFor([&] { return game("1011").value("phase").toString() == QLatin1String("offer"); },
                             10000))
            return {};
        post("room/keep/on/playing", {{"roomId", 1011}, {"respond", false}});
        return QString::number(reply["data"][u"gameId"].toInteger());
    }
    QJsonObject doll(const QString &id)
    {
        for (const QJsonValue &value : dolls()) {
            if (value[u"dollId"].toString() == id)
                return value.toObject();
        }
        return {};
    }
    static QByteArray pngPicture()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    QJsonObject uploadAvatar(const QByteArray &picture)
    {
        const QByteArray boundary = "persistence-boundary";
        QByteArray body;
        auto field = [&](const QByteArray &name, const QByteArray &value) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                    value + "\r\n";
        };
        field("userId", "10001");
        field("uuid", m_uuid.toUtf8());
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.png\"\r\nContent-Type: "
                "image/png\r\n\r\n" +
                picture + "\r\n--" + boundary + "--\r\n";
        return QJsonDocument::fromJson(BackendProcess::fetch("POST",
                                                             m_backend->apiBase() + "user/updateAvatar", body,
                                                             "multipart/form-data; boundary=" + boundary)
                                           .body)
            .object();
    }

private Q_SLOTS:
    void init()
    {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(database() + suffix);
        QVERIFY(launch());
        // A session opened on this back-end: kept with the rest, so the client stays signed in.
        m_uuid = m_backend->createSession("10001").value("uuid").toString();
        // The claw drops a second after the start and takes a moment going down.
        m_backend->control("game/config", {{"gameTimeout", 1}, {"dropMs", 200}});
    }
    void cleanup() { m_backend.reset(); }

    void whatThePlayerDidIsThereAfterAKill()
    {
        QCOMPARE(coins(), 100);
        buyCoins(600);
        QCOMPARE(coins(), 160);
        const QString gameId = winAGame();
        QVERIFY(!gameId.isEmpty());
        QCOMPARE(coins(), 140);
        const QJsonObject won = dolls().first().toObject();
        QCOMPARE(won.value("shippingStatus").toInt(), 1);
        const QString dollId = won.value("dollId").toString();
        QCOMPARE(post("address/update", {{"realName", "张三"},
                                         {"phoneNumber", "13800000001"},
                                         {"province", "广东省"},
                                         {"city", "深圳市"},
                                         {"county", "南山区"},
                                         {"detailedAddress", "科技园1号"}})
                     .value("status")
                     .toString(),
                 QStringLiteral("OK"));
        QCOMPARE(post("doll/request/delivery/batch", {{"dollIds", QJsonArray{dollId}}, {"payType", "1"}})
                     .value("status")
                     .toString(),
                 QStringLiteral("OK"));
        QCOMPARE(coins(), 125); // the postage of one doll
        QCOMPARE(post("user/updateNickName", {{"nickName", "抓抓"}}).value("status").toString(),
                 QStringLiteral("OK"));
        const QByteArray picture = pngPicture();
        const QString avatar = uploadAvatar(picture)["data"][u"pic"].toString();
        QVERIFY(!avatar.isEmpty());
        const int records = gameRecords();

        QVERIFY(killAndRestart());
        // The same session still answers: the player is signed in as before.
        QCOMPARE(coins(), 125);
        QCOMPARE(doll(dollId).value("shippingStatus").toInt(), 3); // shipping requested
        QCOMPARE(gameRecords(), records);
        QCOMPARE(post("address/get")["data"][u"city"].toString(), QStringLiteral("深圳市"));
        const QJsonObject orders = post("coin/order/history", {{"page", 1}, {"pageSize", 20}});
        QCOMPARE(orders["data"][0][u"coinNumber"].toInt(), 60);
        QCOMPARE(orders["data"][0][u"status"].toInt(), 2); // paid
        QJsonObject user;
        for (const QJsonValue &value : m_backend->state().value("users").toArray()) {
            if (value[u"userId"].toString() == QLatin1String("10001"))
                user = value.toObject();
        }
        QCOMPARE(user.value("nickName").toString(), QStringLiteral("抓抓"));
        QCOMPARE(user.value("avatar").toString(), avatar);
        QCOMPARE(BackendProcess::fetch("GET", m_backend->httpBase() + "/images/" + avatar).body, picture);

        // The games go on from where they were: a new game has a new id.
        m_backend->control("game/config", {{"gameTimeout", 1}, {"dropMs", 200}});
        QVERIFY(winAGame().toLongLong() > gameId.toLongLong());

        // The operator ships the requested doll after a restart as well, and the shipping is kept.
        m_backend->control("shipping", {{"delayMs", 0}});
        QTRY_COMPARE(doll(dollId).value("shippingStatus").toInt(), 4);
        const QJsonObject shipped = doll(dollId);
        QVERIFY(!shipped.value("expressNumber").toString().isEmpty());
        QVERIFY(killAndRestart());
        QCOMPARE(doll(dollId), shipped);
    }

    void aGameCutOffIsSettled_data()
    {
        QTest::addColumn<QString>("phase"); // where the game stands when the back-end dies
        QTest::addColumn<int>("coins");     // the player's coins after the restart (100 before the game)
        QTest::addColumn<int>("dolls");     // dolls won
        QTest::addColumn<int>("records");   // games recorded
        QTest::newRow("steering: coins back") << "playing" << 100 << 0 << 0;
        QTest::newRow("claw going down: its result") << "dropping" << 80 << 1 << 1;
        QTest::newRow("result given: nothing more") << "offer" << 80 << 1 << 1;
    }
    void aGameCutOffIsSettled()
    {
        QFETCH(QString, phase);
        QFETCH(int, coins);
        QFETCH(int, dolls);
        QFETCH(int, records);
        const int dollsBefore = int(this->dolls().size());
        const int recordsBefore = gameRecords();
        if (phase == QLatin1String("playing"))
            m_backend->control("game/config", {{"gameTimeout", 600}});
        else if (phase == QLatin1String("dropping"))
            m_backend->control("game/config", {{"gameTimeout", 1}, {"dropMs", 10000}});
        m_backend->control("game/result", {{"roomId", "1011"}, {"result", "win"}});
        QVERIFY(post("room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool());
        QTRY_COMPARE_WITH_TIMEOUT(game("1011").value("phase").toString(), phase, 10000);
        QCOMPARE(this->coins(), 80);

        QVERIFY(killAndRestart());
        QCOMPARE(this->coins(), coins);
        QCOMPARE(int(this->dolls().size()) - dollsBefore, dolls);
        QCOMPARE(gameRecords() - recordsBefore, records);
        // The machine is free for the next player, with nobody's game on it.
        QVERIFY(game("1011").value("phase").isUndefined());
        QCOMPARE(machine("1011").value("userRoomStatus").toInt(), 1);
        QVERIFY(machine("1011").value("inUsingUserId").isNull());
        QVERIFY(post("room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool());
        // Settled once: a second restart changes nothing more.
        m_backend->control("game/end", {{"roomId", "1011"}});
        const int settled = this->coins();
        QVERIFY(killAndRestart());
        QCOMPARE(this->coins(), settled);
        QCOMPARE(int(this->dolls().size()) - dollsBefore, dolls);
    }

    void bookingsEndWithTheBackEnd()
    {
        // 1012 is another player's in the seed: this player books it.
        QCOMPARE(post("room/intend/play", {{"roomId", 1012}})["data"][u"playing"].toBool(), false);
        QCOMPARE(machine("1012").value("queue").toArray().size(), 1);
        QVERIFY(killAndRestart());
        QVERIFY(machine("1012").value("queue").toArray().isEmpty());
        QCOMPARE(machine("1012").value("queuingNumber").toInt(), 0);
        QCOMPARE(post("appointment/cancel", {{"roomId", 1012}}).value("status").toString(),
                 QStringLiteral("FAIL"));
    }

    void freshStartGoesBackToTheSeed()
    {
        buyCoins(600);
        QVERIFY(killAndRestart({QStringLiteral("--fresh")}));
        QCOMPARE(coins(), -1); // the session is gone with the rest
        m_uuid = m_backend->createSession("10001").value("uuid").toString();
        QCOMPARE(coins(), 100);
        // And the fresh state is kept from then on.
        buyCoins(600);
        QVERIFY(killAndRestart());
        QCOMPARE(coins(), 160);
    }

    void testBackEndsKeepTheirStatesApart()
    {
        // Suites run many at once, and a back-end may be asked to keep its state in the data folder: each
        // test's back-end has a folder of its own, so none is refused the database or sees another's
        // state, and the user's data folder (here one of the suite's) stays untouched.
        const QString userData = m_dir.filePath(QStringLiteral("user-data"));
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", userData.toUtf8());
        const auto restore = qScopeGuard([&before] {
            if (before.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", before);
        });
        BackendProcess first;
        BackendProcess second;
        first.setExtraArguments({QStringLiteral("--keep-state")});
        second.setExtraArguments({QStringLiteral("--keep-state")});
        QVERIFY(first.start());
        QVERIFY(second.start());
        first.setState({{"probe", "first"}});
        QVERIFY(!second.state().contains("probe"));
        // Kept all the same: the same back-end started again finds it.
        first.kill();
        QVERIFY(first.start());
        QCOMPARE(first.state().value("probe").toString(), QStringLiteral("first"));
        QVERIFY(!QFileInfo::exists(userData));
    }

    void aDatabaseInUseOrNotOursIsLeftAlone()
    {
        // A second back-end on the same database does not start.
        BackendProcess second;
        second.setExtraArguments({QStringLiteral("--database"), database()});
        QVERIFY(!second.start());
        QCOMPARE(coins(), 100);

        // A file that is not a database: the back-end does not start and the file stays as it was.
        m_backend.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(database() + suffix);
        {
            QFile file(database());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        QVERIFY(!launch());
        QFile file(database());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(4096, 'x'));
    }
};

QTEST_GUILESS_MAIN(TestBackendPersistence)
#include "tst_backend_persistence.moc"
