// Entering a room through the room-entry check against the local back-end: what the player sees for each
// room status, both camera streams playing, refusals and transport failures.
#include "RoomScreenHarness.h"
#include "Screenshots.h"

#include "platform/media/LivePlayer.h"
#include "platform/media/VideoSurface.h"
#include "room/FirstPageView.h"
#include "room/RoomButton.h"

#include <QScrollArea>

using namespace clawplay;

// Test fixture that puts the back-end into a state, opens a room through the harness and then
// reads the resulting screen. The harness is started once and shared, while init() and cleanup()
// run around every test function and every data row.
class TestRoomEntry : public QObject
{
    Q_OBJECT
private:
    RoomScreenHarness m_room;

    // Finds the button in the state area by its tag and gives null if the tagged view is not a
    // RoomButton. A playing room has no state area, so the tests ask for the button only for the
    // other statuses.
    static RoomButton *stateButton(RoomDetailCtrl *room)
    {
        return qobject_cast<RoomButton *>(FirstPageView::viewWithTag(room->firstPageView()->userStateView(),
                                                                     FirstPageView::kStateButtonTag));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_room.start()); }
    // Rows leave queue entries, machine holders and faults in the shared back-end, so each one
    // begins with a reset.
    void init() { m_room.reset(); }
    // The refusal test compares the full list of open alerts, so one left over from an earlier row
    // would make it fail.
    void cleanup() { RoomScreenHarness::closeAlerts(); }

    void entryReplyOpensTheRoomWithBothCameras()
    {
        // The socket has to be up before the room is opened, because the test later expects the
        // server to count this player in the room.
        QTRY_VERIFY_WITH_TIMEOUT(m_room.socketOpen(), 10000);
        RoomDetailCtrl *room = m_room.openRoom(1011);
        QVERIFY(room);
        QCOMPARE(m_room.navigation->topViewController(), room);
        QCOMPARE(room->roomId().toInteger(), 1011);
        QCOMPARE(room->cdnArray().size(), 2);
        QCOMPARE(room->wsArray().size(), 2);
        QCOMPARE(room->wawajiId(), QStringLiteral("WWJ-1011"));
        // The room socket names the room and the server has the player there.
        QCOMPARE(ChatSocketController::share()->roomId(), QStringLiteral("1011"));
        QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1011")), 1, 10000);
        // Both cameras decode real pictures into the video area, camera 1 on top.
        QVERIFY(room->player() && room->player2());
        // More than two pictures are required, so a stream that shows a first picture and then
        // stops does not pass.
        QTRY_VERIFY_WITH_TIMEOUT(room->player()->view()->picturesShown() > 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(room->player2()->view()->picturesShown() > 2, 15000);
        QWidget *video = room->firstPageView()->videoControlView();
        QCOMPARE(room->player()->view()->parentWidget(), video);
        QTRY_COMPARE(room->player2()->view()->parentWidget(), video); // half a second after camera 1
        QCOMPARE(room->player()->view()->geometry(), QRect(0, 0, 361, 481));
        QVERIFY(RoomScreenHarness::onScreen(room->player()->view()));
        QVERIFY(!room->player()->view()->picture().isNull());
        // Qt paints sibling widgets in the order of the parent's child list, later ones on top.
        // Camera 2 must therefore have the lower index for camera 1 to cover it.
        const QList<QObject *> order = video->children();
        QVERIFY(order.indexOf(room->player2()->view()) < order.indexOf(room->player()->view()));
        // The start button, the cost and the stored balance.
        RoomButton *button = stateButton(room);
        QVERIFY(RoomScreenHarness::onScreen(button));
        QCOMPARE(button->currentTitle(), QStringLiteral("开始抓娃娃"));
        QCOMPARE(button->currentImage(), QStringLiteral("Begin_Normal.png"));
        QCOMPARE(room->firstPageView()->needCoinsLabel()->text(), QStringLiteral("本次:20币"));
        QCOMPARE(room->firstPageView()->curCoinsLabel()->text(), QStringLiteral("余额:100币"));
        // At least one is expected, not exactly one: the count only has to include this player.
        QTRY_VERIFY_WITH_TIMEOUT(room->firstPageView()->curUserCounts() >= 1, 10000);
        saveScreenshot(m_room.window.get(), QStringLiteral("room_upper_status1"));
    }

    void stateButtonPerStatus_data()
    {
        QTest::addColumn<int>("roomId");
        QTest::addColumn<QString>("setUp"); // "", "queue", "mine"
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("image");
        QTest::newRow("free") << 1013 << "" << 1 << "开始抓娃娃"
                              << "Begin_Normal.png";
        QTest::newRow("another player") << 1012 << "" << 2 << "当前排队1人"
                                        << "Appoinment_Normal.png";
        // Same room as the row above, but this player now stands in its queue, so the button shows
        // the number of players ahead and offers to cancel.
        QTest::newRow("queued") << 1012 << "queue" << 4 << "前面1人"
                                << "CancelAppoinment_Normal.png";
        // Title and image stay empty because the playing branch of the test checks the control pad
        // and never reads them.
        QTest::newRow("playing") << 1013 << "mine" << 5 << ""
                                 << "";
        // Here the empty strings are checked: in maintenance the button is still on screen, but
        // with neither title nor image.
        QTest::newRow("maintenance") << 1032 << "" << 3 << ""
                                     << "";
    }
    void stateButtonPerStatus()
    {
        QFETCH(int, roomId);
        QFETCH(QString, setUp);
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, image);
        const QString id = QString::number(roomId);
        if (setUp == QLatin1String("queue")) {
            // The order of the two calls decides the result. 10003 queues first, so player 10001
            // has one person ahead and the button reads "前面1人".
            m_room.roomControl("queue", {{"roomId", id}, {"userId", "10003"}});
            m_room.roomControl("queue", {{"roomId", id}, {"userId", "10001"}});
        } else if (setUp == QLatin1String("mine")) {
            // Makes this player the one at the machine before entry, which turns the free room
            // 1013 into status 5.
            m_room.roomControl("holder", {{"roomId", id}, {"userId", "10001"}});
        }
        RoomDetailCtrl *room = m_room.openRoom(roomId);
        QVERIFY(room);
        QCOMPARE(room->roomStatus(), status);
        FirstPageView *page = room->firstPageView();
        if (status == RoomDetailCtrl::StatusPlaying) {
            // The control pad instead of the state area, no camera streams, the page the whole height.
            QVERIFY(!page->userStateView());
            QVERIFY(RoomScreenHarness::onScreen(page->controlView()));
            // Relies on the pad's tags being consecutive numbers from kUpTag to kClawTag. A button
            // tagged outside that range would not be checked.
            for (int tag = FirstPageView::kUpTag; tag <= FirstPageView::kClawTag; ++tag)
                QVERIFY(RoomScreenHarness::onScreen(FirstPageView::viewWithTag(page->controlView(), tag)));
            QVERIFY(!room->player());
            QCOMPARE(page->height(), m_room.window->height());
        } else {
            RoomButton *button = stateButton(room);
            QVERIFY(RoomScreenHarness::onScreen(button));
            QCOMPARE(button->currentTitle(), title);
            QCOMPARE(button->currentImage(), image);
            QVERIFY(!page->controlView());
        }
        // The badge of the player at the machine shows unless the machine is free.
        QCOMPARE(page->curUserView()->isVisible(), status != 1);
        if (status == 2)
            QCOMPARE(page->curUserLabel()->text(), QStringLiteral("抓娃娃小能手"));
        if (status != 1) { // the free room's picture is taken with the cameras playing, above
            QTest::qWait(300);
            saveScreenshot(m_room.window.get(), QStringLiteral("room_upper_status%1").arg(status));
        }
    }

    void refusedEntryOpensNothing_data()
    {
        // The id is a JSON value and not an int, so that a row can also send an id of the wrong
        // type, such as the array in the last row.
        QTest::addColumn<QJsonValue>("roomId");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("alert");
        // Alerts are written as title and message joined by "|". An empty fault means the server
        // answers normally and refuses by itself.
        QTest::newRow("unknown room") << QJsonValue(4242) << QJsonObject() << "提示|房间不存在";
        QTest::newRow("dropped") << QJsonValue(1011) << QJsonObject{{"drop", true}}
                                 << "提示|网络连接失败，请检查网络后重试";
        // A reply that came but cannot be read is the server's fault, not the network's.
        QTest::newRow("bad json") << QJsonValue(1011) << QJsonObject{{"badJson", true}}
                                  << "提示|服务器返回的数据无法识别，请稍后重试";
        // The brackets are balanced, so only the depth of the 200,000 character body makes it
        // unreadable. It must end in the same alert as broken JSON.
        QTest::newRow("nested 100,000 deep")
            << QJsonValue(1011) << QJsonObject{{"body", QString(100000, u'[') + QString(100000, u']')}}
            << "提示|服务器返回的数据无法识别，请稍后重试";
        QTest::newRow("id of another type")
            << QJsonValue(QJsonArray{1}) << QJsonObject() << "提示|房间不存在";
    }
    void refusedEntryOpensNothing()
    {
        QFETCH(QJsonValue, roomId);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, alert);
        // The fault has to be in place before openRoom(), which makes the check request. Rows
        // without a fault leave the reply as it is.
        if (!fault.isEmpty())
            m_room.backend.setFault(QStringLiteral("/api/room/enter/check"), fault);
        QVERIFY(!m_room.openRoom(roomId));
        // One controller left on the stack means that no room screen was pushed, not even for a
        // moment that openRoom() failed to report.
        QCOMPARE(m_room.navigation->viewControllers().size(), 1);
        // The whole list is compared, so a second alert for the same failure would fail the row.
        QTRY_COMPARE(RoomScreenHarness::alertTexts(), QStringList{alert});
    }
};

QTEST_MAIN(TestRoomEntry)
#include "tst_room_entry.moc"
