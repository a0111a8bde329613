// The room's messages from the back-end's room socket reaching the right part of the screen: people
// entering and leaving, the machine's state, balances, toasts and errors, chat lines kept per room.
#include "RoomScreenHarness.h"
#include "Screenshots.h"

#include "room/ChatSocketController.h"
#include "room/FirstPageView.h"
#include "room/RoomButton.h"
#include "room/SocketController.h"

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QWebSocket>

using namespace clawplay;

// Drives a room screen through a back-end that can be told to push messages, then reads the
// widgets and stored values the messages should have changed. Every test starts in room 1011 as
// player 10001, with the room connection counted by the back-end and the list of people loaded.
// Messages arrive in two ways: roomControl changes the back-end's own state and lets it announce
// the result, while sendToMe hands this client one chosen message. Changes are waited for with the
// QTRY macros; where nothing should change there is nothing to wait for, so roomCaughtUp comes
// before the check.
class TestRoomMessages : public QObject
{
    Q_OBJECT
private:
    RoomScreenHarness m_room;
    // Turns null when the screen is destroyed, which leave() relies on. page() and the helpers
    // built on it dereference it unchecked, so after leave() a new room must be opened and stored
    // here before they are used.
    QPointer<RoomDetailCtrl> m_screen;

    FirstPageView *page() const { return m_screen->firstPageView(); }
    // Looked up afresh on each call because the button can be replaced when the machine's state
    // changes. The result is null when no button with that tag is there, so wait for it before
    // using it after a change of state.
    RoomButton *stateButton() const
    {
        return qobject_cast<RoomButton *>(
            FirstPageView::viewWithTag(page()->userStateView(), FirstPageView::kStateButtonTag));
    }
    // Counts the avatars whose isVisible() is true, so one scrolled out of the strip's view still
    // counts, while a hidden one left in the strip does not.
    int stripAvatars() const
    {
        int n = 0;
        for (QWidget *avatar :
             page()->avatarScrollView()->widget()->findChildren<QWidget *>(QStringLiteral("stripAvatar")))
            n += avatar->isVisible();
        return n;
    }
    // The toasts on show in the window, by text.
    QStringList toasts() const
    {
        QStringList out;
        for (QLabel *label : m_room.window->findChildren<QLabel *>()) {
            if (label->objectName() == QLatin1String("toastLabel") || label->property("toast").toBool())
                out.append(label->text());
        }
        return out;
    }
    // The text alone is not enough: a label inside the room page may carry the same words, so
    // labels under page() are left out, as are hidden labels and those belonging to another
    // window.
    bool toastShown(const QString &text) const
    {
        for (QLabel *label : m_room.window->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisible() && label->window() == m_room.window.get() &&
                !page()->isAncestorOf(label))
                return true;
        }
        return false;
    }
    // Back to the lobby with the back arrow; the lobby takes the room socket back to its own page.
    void leave()
    {
        // A second guarded pointer to the screen being left; it turns null once the navigation has
        // really destroyed the room, and that is what the wait below looks for.
        QPointer<RoomDetailCtrl> room = m_screen;
        QWidget *back = page()->backButton();
        QVERIFY(RoomScreenHarness::onScreen(back));
        QVERIFY(tapWindow(m_room.window.get(), RoomScreenHarness::centreInWindow(back)));
        m_room.navigation->finishTransition();
        QTRY_VERIFY(!room);
        ChatSocketController *socket = ChatSocketController::share();
        // Done by hand in place of the lobby: the socket's room id is changed first, so that the
        // heartbeat sent next goes out under -1 and no longer under the room just left.
        socket->setRoomId(QStringLiteral("-1"));
        socket->sendHeartBeat();
    }
    // The userId added at the top level names the receiver and is separate from any userId inside
    // data, which names the person the message is about. With data.userId 10003, for example,
    // player 10001 is told about 10003. A reported count of 1 means the message went to exactly
    // one connection, so this player must be connected first.
    void sendToMe(const QJsonObject &body)
    {
        QJsonObject request = body;
        request.insert(QStringLiteral("userId"), QStringLiteral("10001"));
        QCOMPARE(m_room.send(request)[u"data"][u"sent"].toInt(), 1);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_room.start()); }
    // Runs before each test and each data row. The order matters: the socket must be open before
    // the room is entered, the back-end must count the connection in 1011 before messages are
    // pushed to it, and the list of people must have arrived before anybody is counted.
    void init()
    {
        m_room.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_room.socketOpen(), 10000);
        m_screen = m_room.openRoom(1011);
        QVERIFY(m_screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1011")), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page()->hasUsersArr(), 10000);
    }
    // Qt Test calls this after a failed test too, so an alert left open does not cover the room in
    // the next one.
    void cleanup() { RoomScreenHarness::closeAlerts(); }

    void peopleEnterAndLeave()
    {
        // The one avatar at the start is this player's own; nobody else has entered 1011 yet.
        QTRY_COMPARE(stripAvatars(), 1);
        QCOMPARE(page()->userCountLabel()->text(), QStringLiteral("1人"));
        m_room.roomControl("enter", {{"roomId", "1011"}, {"userId", "10003"}});
        m_room.roomControl("enter", {{"roomId", "1011"}, {"userId", "10004"}});
        QTRY_COMPARE(stripAvatars(), 3);
        QCOMPARE(page()->userCountLabel()->text(), QStringLiteral("3人"));
        QVERIFY(RoomScreenHarness::onScreen(page()->userCountLabel()));
        QCOMPARE(page()->avatarScrollView()->width(), 119);
        // The newest stands first; a tap on an avatar passes that player's id.
        QCOMPARE(FirstPageView::tagOf(page()->usersArr().isEmpty()
                                          ? nullptr
                                          : page()
                                                ->avatarScrollView()
                                                ->widget()
                                                ->findChildren<QWidget *>(QStringLiteral("stripAvatar"))
                                                .first()),
                 10004);
        // Somebody already present entering again (a second connection) is not counted twice.
        m_room.roomControl("enter", {{"roomId", "1011"}, {"userId", "10004"}});
        QVERIFY(m_room.roomCaughtUp(m_screen));
        // The id is text here and a number in the leave message below, so both forms have to match
        // the same person.
        sendToMe({{"op", "USER_IN_ROOM"}, {"data", QJsonObject{{"userId", "10004"}, {"nickName", "阿福"}}}});
        QTRY_COMPARE(page()->curUserCounts(), 3);
        // Leaving goes by the user id, whatever else the message carries.
        sendToMe({{"op", "USER_OUT_ROOM"}, {"data", QJsonObject{{"userId", 10003}, {"extra", true}}}});
        // Three people less 10003 makes 2. Had the repeated entry listed 10004 twice, 3 would be
        // left here.
        QTRY_COMPARE(stripAvatars(), 2);
        QCOMPARE(page()->userCountLabel()->text(), QStringLiteral("2人"));
        m_room.roomControl("leave", {{"roomId", "1011"}, {"userId", "10004"}});
        QTRY_COMPARE(stripAvatars(), 1);
        QCOMPARE(page()->userCountLabel()->text(), QStringLiteral("1人"));
    }

    void peopleAlreadyThereAreCounted()
    {
        // Another player's connection is in room 1013 before this player comes: the count and the strip
        // show both of them, on the first visit and on the next one.
        const QString uuid = m_room.backend.createSession(QStringLiteral("10002")).value("uuid").toString();
        QWebSocket other;
        // The spy is set up before open() so that the connected signal cannot be missed.
        QSignalSpy connected(&other, &QWebSocket::connected);
        other.open(QUrl(DataUtil::socketPath() + QStringLiteral("10002/1013/") + uuid + QStringLiteral("/")));
        QVERIFY(connected.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1013")), 1, 10000);
        for (int visit = 1; visit <= 2; ++visit) {
            // The first pass leaves room 1011, opened by init(); the second leaves 1013 itself,
            // which makes the next opening a real second visit.
            leave();
            m_screen = m_room.openRoom(1013);
            QVERIFY(m_screen);
            // Two connections: the other player's, which stays open throughout, and this player's
            // own.
            QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1013")), 2, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(page()->hasUsersArr(), 10000);
            QVERIFY(m_room.roomCaughtUp(m_screen));
            QTRY_VERIFY2(
                stripAvatars() == 2 && page()->curUserCounts() == 2,
                qPrintable(QStringLiteral("visit %1: %2 shown, count %3, list %4")
                               .arg(visit)
                               .arg(stripAvatars())
                               .arg(page()->curUserCounts())
                               .arg(QString::fromUtf8(
                                   QJsonDocument(page()->usersArr()).toJson(QJsonDocument::Compact)))));
            QCOMPARE(page()->userCountLabel()->text(), QStringLiteral("2人"));
            QVERIFY(RoomScreenHarness::onScreen(page()->userCountLabel()));
        }
        // Closing the socket is the only sign that the other player has left, so the drop to 1 has
        // to come from the back-end noticing the lost connection.
        other.close();
        QTRY_COMPARE(stripAvatars(), 1);
        QCOMPARE(page()->userCountLabel()->text(), QStringLiteral("1人"));
    }

    void machineStateFollowsTheServer()
    {
        // The status values met in this test: 1 is a free machine with the start button, 2 a
        // machine held by somebody else, 5 this player's own game.
        QCOMPARE(m_screen->roomStatus(), 1);
        // Another player takes the machine: the book button and the badge with that player.
        m_room.roomControl("holder", {{"roomId", "1011"}, {"userId", "10003"}});
        QTRY_COMPARE(m_screen->roomStatus(), 2);
        QTRY_VERIFY(stateButton());
        QCOMPARE(stateButton()->currentImage(), QStringLiteral("Appoinment_Normal.png"));
        QVERIFY(RoomScreenHarness::onScreen(page()->curUserView()));
        QCOMPARE(page()->curUserLabel()->text(), QStringLiteral("糖糖"));
        // Guarded so that it serves twice: it must still be the screen's player when the game
        // starts, and must have turned null once the game is over.
        QPointer<LivePlayer> camera = m_screen->player();
        // This player on the machine: the pad, the picture left as it is.
        m_room.roomControl("holder", {{"roomId", "1011"}, {"userId", "10001"}});
        QTRY_COMPARE(m_screen->roomStatus(), 5);
        QPointer<QWidget> pad = page()->controlView();
        QVERIFY(RoomScreenHarness::onScreen(pad));
        QCOMPARE(m_screen->player(), camera.data());
        // The same state again (the server says 2 for a running game) does not rebuild the pad.
        m_room.roomControl("queue", {{"roomId", "1011"}, {"userId", "10005"}});
        QVERIFY(m_room.roomCaughtUp(m_screen));
        // Comparing pointers shows that the pad is the same object and not a rebuilt one. Two null
        // pointers would compare equal as well, hence the check of pad that follows.
        QCOMPARE(page()->controlView(), pad.data());
        QVERIFY(pad);
        // The game over: the streams come back (new players), the video socket is closed, start shows.
        m_room.roomControl("holder", {{"roomId", "1011"}, {"userId", ""}});
        QTRY_COMPARE(m_screen->roomStatus(), 1);
        // Checked without waiting: by the time the status reads 1, the old pad and the old camera
        // player must already be destroyed.
        QVERIFY(!pad);
        QVERIFY(!camera);
        QVERIFY(m_screen->player());
        QCOMPARE(SocketController::share().getConnectStatus(), SocketController::kStatusClosed);
        QTRY_COMPARE(stateButton()->currentTitle(), QStringLiteral("开始抓娃娃"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->player()->view()->picturesShown() > 0, 15000);
    }

    // A row holds the body given to sendToMe and what the screen should show afterwards. The
    // balance starts at 100 after the reset, so a row expecting 100 says that the message leaves
    // it alone.
    void messagesReachTheScreen_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("toast");   // shown, or "" for none
        QTest::addColumn<QString>("balance"); // the balance label afterwards
        const QJsonArray errors{QJsonObject{{"errorMessage", "余额不足"}, {"errorCode", "02-001"}}};
        QTest::newRow("toast") << QJsonObject{{"op", "TOAST"}, {"data", QJsonObject{{"content", "欢迎光临"}}}}
                               << "欢迎光临"
                               << "余额:100币";
        QTest::newRow("toast without content") << QJsonObject{{"op", "TOAST"}, {"data", QJsonObject{}}} << ""
                                               << "余额:100币";
        QTest::newRow("error list") << QJsonObject{{"op", "ROOM_INFO_UPDATE"}, {"error", errors}}
                                    << "余额不足"
                                    << "余额:100币";
        // An error may be a bare number instead of a list. 777 brings up the maintenance text; the
        // 5 in the next row has no text of its own.
        QTest::newRow("maintenance") << QJsonObject{{"op", "TOAST"}, {"error", 777}} << "全服维护，稍后再试"
                                     << "余额:100币";
        QTest::newRow("other error number") << QJsonObject{{"op", "TOAST"}, {"error", 5}} << ""
                                            << "余额:100币";
        QTest::newRow("balance") << QJsonObject{{"op", "USER_INFO_UPDATE"},
                                                {"data", QJsonObject{{"coins", 120}, {"scores", 7}}}}
                                 << ""
                                 << "余额:120币";
        QTest::newRow("balance as text")
            << QJsonObject{{"op", "USER_INFO_UPDATE"}, {"data", QJsonObject{{"coins", "80"}}}} << ""
            << "余额:80币";
        // A null amount must neither clear the label nor count as 0: the 100 already shown stays.
        QTest::newRow("balance missing")
            << QJsonObject{{"op", "USER_INFO_UPDATE"}, {"data", QJsonObject{{"coins", QJsonValue::Null}}}}
            << ""
            << "余额:100币";
        // The screen shows 1011, so a status of 2 for room 1012 must be ignored; the test checks
        // that the status is still 1.
        QTest::newRow("another room")
            << QJsonObject{{"op", "ROOM_INFO_UPDATE"},
                           {"data", QJsonObject{{"roomId", 1012}, {"userRoomStatus", 2}}}}
            << ""
            << "余额:100币";
        QTest::newRow("not an object") << QJsonObject{{"raw", "[1,2,3]"}} << ""
                                       << "余额:100币";
    }
    void messagesReachTheScreen()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, toast);
        QFETCH(QString, balance);
        sendToMe(request);
        if (!toast.isEmpty())
            QTRY_VERIFY(toastShown(toast));
        QTRY_COMPARE(page()->curCoinsLabel()->text(), balance);
        // A status that stays at 1 gives nothing to wait for, so the message has to be handled
        // before the status is compared.
        QVERIFY(m_room.roomCaughtUp(m_screen));
        QCOMPARE(m_screen->roomStatus(), 1); // nothing here changes the room's state
        QVERIFY(!page()->curCoinsLabel()->text().contains(QStringLiteral("null")));
        // Picks out the "balance" row by its expected label, so changing that amount means
        // changing it here too. Coins and scores are sent as the numbers 120 and 7 but are stored
        // as text.
        if (balance == QLatin1String("余额:120币")) {
            QCOMPARE(DataUtil::remainCoins(), QStringLiteral("120"));
            QCOMPARE(DataUtil::scores(), QStringLiteral("7"));
        }
    }

    void chatLinesAreKeptForThisRoom()
    {
        // Six lines: the room keeps the last five, under its own id even when a line names no room.
        for (int i = 1; i <= 6; ++i) {
            QJsonObject data{{"fromNickName", "糖糖"}, {"content", QStringLiteral("第%1句").arg(i)}};
            if (i % 2)
                data.insert("roomId", 999);
            sendToMe({{"op", "CHAT"}, {"data", data}});
        }
        QTRY_COMPARE(m_screen->chatMsgArr().size(), 5);
        const QJsonObject stored = QJsonDocument::fromJson(DataUtil::curFiveMessages().toUtf8()).object();
        // The store is JSON text keyed by room id. A single key 1011 shows that neither 999 nor a
        // missing id was used for filing.
        QCOMPARE(stored.keys(), QStringList{QStringLiteral("1011")});
        const QJsonArray lines = stored.value("1011").toArray();
        QCOMPARE(lines.size(), 5);
        // Lines run from oldest to newest: with six sent and five kept, the first is dropped,
        // leaving 2 to 6.
        QCOMPARE(lines.first()[u"content"].toString(), QStringLiteral("第2句"));
        QCOMPARE(lines.last()[u"content"].toString(), QStringLiteral("第6句"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc has to be included after
// it; without that the meta-object code would be missing at link time.
QTEST_MAIN(TestRoomMessages)
#include "tst_room_messages.moc"
