// A booked turn offered wherever the player is: the game server's notice (a machine freed with this player
// first in line) reaches the lobby, another room and the application in the background; accepting enters
// the booked room with the game the server gave (set up once: one video view, one video connection) and
// leaves the rooms behind, declining and letting the countdown run out answer as the player chose, and the
// refusals and faults on the way.
#include "GameHarness.h"

#include "platform/core/AppState.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/LocalNotifications.h"
#include "platform/ui/LocalizedStrings.h"
#include "room/WebSocketManager.h"
#include "services/TalkingDataManager.h"
#include "widgets/CustomAlert.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/MaskView.h"

#include <QLabel>
#include <QPushButton>

using namespace clawplay;

// Each test starts from the fresh back-end, window and lobby that init sets up. It brings up an
// offer, either by having the back-end free a booked machine or by sending a hand-made socket
// message, and waits until the alert is on screen. It then taps a button or lets the countdown
// run, and compares the answers in the server's request log with the navigation stack and the
// alerts shown. WebSocketManager, AppState, DataUtil and TalkingDataManager are shared by the
// tests, so a value changed in them carries over until init, cleanup or the test sets it again.
class TestBooking : public QObject
{
    Q_OBJECT
private:
    RoomScreenHarness m_room;

    // The offers on screen, the latest last.
    QList<CustomAlert *> alerts(const QString &name) const
    {
        QList<CustomAlert *> out;
        // Siblings come in the order of the parent's child list, where a newly added or raised
        // widget stands at the end; offer() relies on this when it takes the last one. The
        // onScreen filter drops alerts that are hidden but not yet deleted.
        for (CustomAlert *alert : m_room.window->findChildren<CustomAlert *>(name)) {
            if (RoomScreenHarness::onScreen(alert))
                out.append(alert);
        }
        return out;
    }
    CustomAlert *offer() const
    {
        const QList<CustomAlert *> shown = alerts(QStringLiteral("appointmentAlert"));
        return shown.isEmpty() ? nullptr : shown.last();
    }
    bool tap(QWidget *widget)
    {
        // Checks that the widget is visible and overlaps the window, not which widget lies on top
        // at that point as GameHarness::tap does.
        return widget && RoomScreenHarness::onScreen(widget) &&
               tapWindow(m_room.window.get(), RoomScreenHarness::centreInWindow(widget));
    }
    QJsonObject post(const QString &path, QJsonObject body)
    {
        body.insert("userId", "10001");
        // Uses the session the client itself is signed in with, because a new session for player
        // 10001 would end the client's. An answer that is not a JSON object comes back as an empty
        // object, so a check on its fields fails instead of crashing.
        body.insert("uuid", m_room.uuid);
        const auto answer = BackendProcess::fetch("POST", m_room.backend.apiBase() + path,
                                                  QJsonDocument(body).toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(answer.body).object();
    }
    // Player 10001 books machine `roomId`, which then comes free: the server offers it.
    void bookAndFree(const QString &roomId)
    {
        // The booking has to stand before the machine comes free, or nobody would be in line for
        // it. The notice arrives later over the socket, so callers wait for offer().
        m_room.backend.control("game/book", {{"roomId", roomId}, {"userId", "10001"}});
        m_room.backend.control("game/end", {{"roomId", roomId}});
    }
    QJsonObject machine(const QString &roomId)
    {
        for (const QJsonValue &row : m_room.backend.state().value("rooms").toArray()) {
            // The state lists room ids as numbers, while the tests pass them as text. An id that
            // is not found gives an empty object, whose fields compare as empty strings.
            if (row[u"roomId"].toInteger() == roomId.toInt())
                return row.toObject();
        }
        return {};
    }
    // What the server was answered for the offers, in order ("roomId:respond").
    QStringList answers()
    {
        QStringList out;
        for (const QJsonValue &entry : m_room.backend.requestsTo("/api/room/appointment/accept")) {
            // The log may hold the body as JSON text or as an object. For an object toString() is
            // empty, the parse yields nothing and the value itself is used. A body of roomId
            // "1012" with respond true becomes "1012:yes"; a missing respond reads as "no".
            const QJsonObject body = QJsonDocument::fromJson(entry[u"body"].toString().toUtf8()).object();
            const QJsonObject sent = body.isEmpty() ? entry[u"body"].toObject() : body;
            out << sent.value("roomId").toString() + ":" + (sent.value("respond").toBool() ? "yes" : "no");
        }
        return out;
    }
    // The back-end sees this player's room socket.
    bool connected()
    {
        const QJsonArray connections = m_room.backend.control(QStringLiteral("roomsocket/log"))
                                           .value(QStringLiteral("data"))
                                           .toObject()
                                           .value(QStringLiteral("connections"))
                                           .toArray();
        for (const QJsonValue &connection : connections) {
            if (connection[u"userId"].toString() == QLatin1String("10001"))
                return true;
        }
        return false;
    }
    RoomDetailCtrl *topRoom() const
    {
        // Null while the lobby is on top, since the plain screen standing in for it is not a
        // RoomDetailCtrl.
        return qobject_cast<RoomDetailCtrl *>(m_room.navigation->topViewController());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_room.start());
        // Done once for the whole run and not in init: the manager is shared and outlives the
        // windows that init rebuilds.
        WebSocketManager::shareInstance()->addNotificaton();
    }
    void init()
    {
        m_room.reset();
        // Below the 100 coins that reset() gives, so accepting is not stopped for lack of coins
        // unless a test lowers the balance.
        DataUtil::setCurAppointmentCost(QStringLiteral("20"));
        QTRY_VERIFY_WITH_TIMEOUT(m_room.socketOpen(), 10000);
        // The client's "open" is not enough: a notice sent before the server lists this player's
        // connection would have nowhere to go.
        QTRY_VERIFY_WITH_TIMEOUT(connected(), 10000);
        m_room.backend.requests(true);
    }
    void cleanup()
    {
        // A failed check returns from the test at once, perhaps while the application is still in
        // the simulated background; cleanup runs even then and brings it back for the next test.
        AppState::instance().simulate(AppState::State::Active);
        for (CustomAlert *alert : m_room.window->findChildren<CustomAlert *>())
            alert->hideCustomAlert();
        RoomScreenHarness::closeAlerts();
    }

    void offerReachesThePlayerAnywhere_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("lobby") << "lobby";
        QTest::newRow("another room") << "room";
        QTest::newRow("background") << "background";
    }
    void offerReachesThePlayerAnywhere()
    {
        QFETCH(QString, where);
        if (where == "room") {
            QVERIFY(m_room.openRoom(1013));
            // Makes sure the server already places the player in 1013 when the offer for 1012 goes
            // out.
            QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1013")), 1, 10000);
        }
        // The list of notices is kept across the data rows, so the test compares growth and not an
        // absolute size.
        const qsizetype noticesBefore = LocalNotifications::instance().presentedNotices().size();
        if (where == "background")
            AppState::instance().simulate(AppState::State::Background);
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        const QStringList presented = LocalNotifications::instance().presentedNotices();
        if (where == "background") {
            // In the background the player gets one system notice in addition to the alert, which
            // already waits in the window.
            QCOMPARE(presented.size(), noticesBefore + 1);
            QCOMPARE(presented.last(), WebSocketManager::kBackgroundNotice);
            AppState::instance().simulate(AppState::State::Active);
        } else {
            QCOMPARE(presented.size(), noticesBefore);
        }
        CustomAlert *alert = offer();
        QVERIFY(RoomScreenHarness::onScreen(alert));
        QCOMPARE(alert->titleLabel()->text(), QStringLiteral("到你喽~!"));
        QCOMPARE(alert->okButton()->text(), QStringLiteral("赶紧开始"));
        QCOMPARE(alert->cancelButton()->text(), QStringLiteral("我放弃"));
        QVERIFY(alert->isCountingDown());
        const QRect card(alert->mapTo(m_room.window.get(), QPoint(0, 0)), alert->size());
        // The card is centred in a 375 by 667 window: (375 - 285) / 2 = 45 and (667 - 242) / 2 =
        // 212 after integer division.
        QCOMPARE(card, QRect((375 - 285) / 2, (667 - 242) / 2, 285, 242));
        QCOMPARE(WebSocketManager::shareInstance()->roomId(), QStringLiteral("1012"));
        if (where == "room")
            saveScreenshot(m_room.window.get(), QStringLiteral("booking_offer_in_room"));
    }

    void refusedOrBrokenNoticesShowNothing_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::newRow("FAIL") << QJsonObject{
            {"op", "USER_APPOINTMENT_NOTICE"}, {"status", "FAIL"}, {"data", QJsonObject{{"roomId", 1012}}}};
        QTest::newRow("no data") << QJsonObject{{"op", "USER_APPOINTMENT_NOTICE"}, {"status", "OK"}};
        QTest::newRow("data not an object")
            << QJsonObject{{"op", "USER_APPOINTMENT_NOTICE"}, {"status", "OK"}, {"data", "1012"}};
        QTest::newRow("room id missing")
            << QJsonObject{{"op", "USER_APPOINTMENT_NOTICE"}, {"status", "OK"}, {"data", QJsonObject{}}};
        // The text begins with a valid number, so reading just the leading digits would wrongly
        // offer room 1012.
        QTest::newRow("room id not a number") << QJsonObject{{"op", "USER_APPOINTMENT_NOTICE"},
                                                             {"status", "OK"},
                                                             {"data", QJsonObject{{"roomId", "1012; drop"}}}};
        QTest::newRow("other op") << QJsonObject{
            {"op", "APPOINTMENT_NOTICE"}, {"status", "OK"}, {"data", QJsonObject{{"roomId", 1012}}}};
    }
    void refusedOrBrokenNoticesShowNothing()
    {
        QFETCH(QJsonObject, message);
        // The count of 1 shows that the bad message really went out, so a missing offer means the
        // client turned it down.
        QCOMPARE(m_room.send({{"userId", "10001"}, {"message", message}})[u"data"][u"sent"].toInt(), 1);
        // A good notice after it is the first thing shown.
        QCOMPARE(m_room
                     .send({{"userId", "10001"},
                            {"op", "USER_APPOINTMENT_NOTICE"},
                            {"data", QJsonObject{{"roomId", "1013"}}}})[u"data"][u"sent"]
                     .toInt(),
                 1);
        QTRY_VERIFY(offer());
        // The socket hands messages over in order, so the bad one has been dealt with by now. Had
        // it been accepted, there would be two offers. The good notice carries its id as text,
        // which shows that a numeric string is accepted.
        QCOMPARE(alerts(QStringLiteral("appointmentAlert")).size(), 1);
        QCOMPARE(WebSocketManager::shareInstance()->roomId(), QStringLiteral("1013"));
    }

    void aFloodOfNoticesKeepsFewOffers()
    {
        // The expected count stays 1 with 200 repeats, so "sent" is not a number of messages.
        QCOMPARE(m_room
                     .send({{"userId", "10001"},
                            {"op", "USER_APPOINTMENT_NOTICE"},
                            {"data", QJsonObject{{"roomId", 1013}}},
                            {"repeat", 200}})[u"data"][u"sent"]
                     .toInt(),
                 1);
        // A last notice for another room: once it is handled, so are the ones before it.
        m_room.send({{"userId", "10001"},
                     {"op", "USER_APPOINTMENT_NOTICE"},
                     {"data", QJsonObject{{"roomId", 1012}}}});
        // The last notice names a different room because the change from 1013 to 1012 is what
        // shows that the flood has been worked through.
        QTRY_COMPARE_WITH_TIMEOUT(WebSocketManager::shareInstance()->roomId(), QStringLiteral("1012"), 10000);
        QCOMPARE(alerts(QStringLiteral("appointmentAlert")).size(), WebSocketManager::kMaxOpenOffers);
        // Neither the offers still open nor the notices beyond the limit send an answer to the
        // server.
        QVERIFY(answers().isEmpty());
    }

    void acceptingEntersTheBookedRoomAndStarts_data()
    {
        QTest::addColumn<bool>("fromRoom");
        QTest::newRow("from the lobby") << false;
        QTest::newRow("from another room") << true;
    }
    void acceptingEntersTheBookedRoomAndStarts()
    {
        QFETCH(bool, fromRoom);
        auto analytics = std::make_shared<FakeAnalyticsSdk>();
        // Has to be in place before the offer is accepted, so that the opening of the video socket
        // is recorded and can be counted below.
        TalkingDataManager::shareInstance().setSdk(analytics);
        // Turns null when the room is deleted, which the check near the end waits for.
        QPointer<RoomDetailCtrl> old;
        if (fromRoom) {
            old = m_room.openRoom(1013);
            QVERIFY(old);
            QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1013")), 1, 10000);
        }
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        QVERIFY(tap(offer()->okButton()));
        QTRY_VERIFY_WITH_TIMEOUT(topRoom() && topRoom()->roomId().toInteger() == 1012, 10000);
        m_room.navigation->finishTransition();
        RoomDetailCtrl *booked = topRoom();
        QVERIFY(RoomScreenHarness::onScreen(booked));
        // The flag is set just when the booked room replaces another room, not when it is entered
        // from the lobby.
        QCOMPARE(booked->isNeedReloadChatMsg(), fromRoom);
        QCOMPARE(answers(), QStringList{"1012:yes"});
        // The game the accepted turn gave goes on in the room: set up once, over one video connection into
        // one view.
        QTRY_VERIFY_WITH_TIMEOUT(GameHarness::padButton(booked, FirstPageView::kClawTag) &&
                                     booked->gameId().toInteger() > 0,
                                 10000);
        // Waiting for a decoded picture comes before the counting: earlier, the video connection
        // might not have opened yet and a count would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!GameHarness::gamePicture().isNull(), 15000);
        QCOMPARE(booked->firstPageView()->videoControlView()->findChildren<QWidget *>("wsVideoView").size(),
                 1);
        int videoOpens = 0;
        for (const FakeAnalyticsSdk::Event &event : analytics->events())
            videoOpens += event.name == QLatin1String("videoSocketOpen");
        QCOMPARE(videoOpens, 1);
        // The room fetches the running game once and does not ask to play, since accepting the
        // turn has already granted the game.
        QCOMPARE(m_room.backend.requestsTo("/api/room/playing/game/info").size(), 1);
        QCOMPARE(m_room.backend.requestsTo("/api/room/intend/play").size(), 0);
        TalkingDataManager::shareInstance().setSdk(nullptr);
        // The server gave the machine to this player and charged the booked turn.
        QCOMPARE(machine("1012").value("inUsingUserId").toString(), QStringLiteral("10001"));
        // Only the lobby stays beneath: the room left behind is closed and gone from the stack.
        QCOMPARE(m_room.navigation->viewControllers().size(), 2);
        // Deletion may come a little after the room leaves the stack, hence the wait.
        if (fromRoom)
            QTRY_VERIFY(!old);
        QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1012")), 1, 10000);
        QCOMPARE(m_room.connectionsIn(QStringLiteral("1013")), 0);
    }

    void decliningGivesTheTurnUp()
    {
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        QVERIFY(tap(offer()->cancelButton()));
        QTRY_COMPARE(answers(), QStringList{"1012:no"});
        QVERIFY(!offer());
        QTRY_VERIFY(RoomScreenHarness::alertTexts().isEmpty());
        QCOMPARE(m_room.navigation->viewControllers().size(), 1);
        // The booking is gone at the server.
        QCOMPARE(
            post("room/appointment/accept", {{"roomId", "1012"}, {"respond", true}})["status"].toString(),
            QStringLiteral("FAIL"));
    }

    void countdownRunningOutAnswersNothing()
    {
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        QPointer<CustomAlert> alert = offer();
        // Ticks every 10 ms so that the whole countdown fits into the default five seconds of
        // QTRY_VERIFY.
        alert->setTickInterval(10);
        // The alert takes itself away (and is deleted) when the countdown runs out. An answer would have
        // gone out at once, under the loading overlay; none did.
        QTRY_VERIFY(!alert || !RoomScreenHarness::onScreen(alert));
        QVERIFY(!LoadViewAccess::shareInstance()->loadingView());
        QVERIFY(answers().isEmpty());
        QCOMPARE(m_room.navigation->viewControllers().size(), 1);
    }

    void acceptingWhileAGameRunsElsewhereKeepsThatGame()
    {
        // The game is granted at the server before the room opens, so the client enters a room in
        // which it is already playing.
        QVERIFY(post("room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool());
        QPointer<RoomDetailCtrl> playing = m_room.openRoom(1011);
        QVERIFY(playing);
        QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1011")), 1, 10000);
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        QVERIFY(tap(offer()->okButton()));
        // Alert texts read "title|message".
        QTRY_COMPARE_WITH_TIMEOUT(RoomScreenHarness::alertTexts(), QStringList{"提示|上局游戏进行中"}, 10000);
        // The running game's room is still there, still in the game.
        QCOMPARE(topRoom(), playing.data());
        QVERIFY(!playing->hasExited());
        QCOMPARE(m_room.navigation->viewControllers().size(), 2);
        QCOMPARE(machine("1011").value("inUsingUserId").toString(), QStringLiteral("10001"));
    }

    void entryRefusedAfterAcceptingKeepsTheOldRoom()
    {
        QPointer<RoomDetailCtrl> old = m_room.openRoom(1013);
        QVERIFY(old);
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        // Set after openRoom, which goes through the same entry check and would fail too, and
        // before the tap that leads to the check for 1012.
        m_room.backend.setFault(QStringLiteral("/api/room/enter/check"), {{"drop", true}});
        QVERIFY(tap(offer()->okButton()));
        QTRY_COMPARE_WITH_TIMEOUT(RoomScreenHarness::alertTexts(),
                                  QStringList{"提示|" + localizedString("networt_fail")}, 15000);
        QCOMPARE(topRoom(), old.data());
        QVERIFY(!old->hasExited());
    }

    void transportFailureOfTheAnswerSaysSo()
    {
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        // Here the answer itself is lost, so no room is entered and the lobby stays alone on the
        // stack.
        m_room.backend.setFault(QStringLiteral("/api/room/appointment/accept"), {{"drop", true}});
        QVERIFY(tap(offer()->okButton()));
        QTRY_COMPARE_WITH_TIMEOUT(RoomScreenHarness::alertTexts(),
                                  QStringList{"提示|" + localizedString("networt_fail")}, 15000);
        QCOMPARE(m_room.navigation->viewControllers().size(), 1);
    }

    void notEnoughCoinsDeclinesTheRoomOfItsOwnNotice()
    {
        // 5 coins against a cost of 10: tapping OK brings up the coins alert instead of accepting
        // the turn.
        DataUtil::setRemainCoins(QStringLiteral("5"));
        DataUtil::setCurAppointmentCost(QStringLiteral("10"));
        QVERIFY(m_room.openRoom(1013)); // watching another machine when the turn comes
        bookAndFree("1012");
        QTRY_VERIFY_WITH_TIMEOUT(offer(), 10000);
        QVERIFY(tap(offer()->okButton()));
        QTRY_COMPARE(alerts(QStringLiteral("appointmentCoinsAlert")).size(), 1);
        CustomAlert *coins = alerts(QStringLiteral("appointmentCoinsAlert")).first();
        QCOMPARE(coins->titleLabel()->text(), QStringLiteral("啊哦，娃娃币不够"));
        QCOMPARE(coins->size(), QSize(285, 174));
        saveScreenshot(m_room.window.get(), QStringLiteral("booking_not_enough_coins"));
        // A second notice, for another machine, arrives while the coins alert is up.
        QCOMPARE(m_room
                     .send({{"userId", "10001"},
                            {"op", "USER_APPOINTMENT_NOTICE"},
                            {"data", QJsonObject{{"roomId", 1013}}}})[u"data"][u"sent"]
                     .toInt(),
                 1);
        // The manager's current room is now 1013 while the coins alert still belongs to 1012.
        // Closing it must decline 1012, so the alert has to keep the room of its own notice and
        // not read the manager's latest.
        QTRY_COMPARE(WebSocketManager::shareInstance()->roomId(), QStringLiteral("1013"));
        QVERIFY(coins->closeButton());
        coins->closeButton()->click();
        QTRY_COMPARE(answers(), QStringList{"1012:no"});
        // The lobby and the watched room 1013 remain; declining does not move the player.
        QCOMPARE(m_room.navigation->viewControllers().size(), 2);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBooking)
#include "tst_booking.moc"
