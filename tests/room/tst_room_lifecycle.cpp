// The life of a room screen against the back-end: the guides once, the lower page, background and
// foreground, the fallback to the streams once per game, a camera error told once a run, leaving (nothing of
// the room keeps running) and a room opened over a room that was left.
#include "RoomScreenHarness.h"
#include "Screenshots.h"

#include "dolls/MyDollCtrl.h"
#include "platform/core/AppState.h"
#include "platform/media/LivePlayer.h"
#include "platform/ui/AlertController.h"
#include "room/FirstPageView.h"
#include "room/RoomDetailCell.h"
#include "room/RoomImageView.h"
#include "room/RoomPager.h"
#include "room/SecondPageView.h"
#include "room/SocketController.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace clawplay;

class TestRoomLifecycle : public QObject
{
    Q_OBJECT
private:
    RoomScreenHarness m_room;

    void tap(QWidget *widget)
    {
        QVERIFY(RoomScreenHarness::onScreen(widget));
        QWidget *window = widget->window();
        const QPoint at = RoomScreenHarness::centreInWindow(widget);
        QWidget *target = window->childAt(at);
        QVERIFY2(target == widget || widget->isAncestorOf(target), "something covers the widget");
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    }
    RoomDetailCtrl *open(int roomId)
    {
        RoomDetailCtrl *room = m_room.openRoom(roomId);
        return room;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_room.start()); }
    void init()
    {
        m_room.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_room.socketOpen(), 10000);
    }
    void cleanup()
    {
        RoomScreenHarness::closeAlerts();
        AppState::instance().simulate(AppState::State::Active);
    }

    void guidesShowOnce()
    {
        m_room.reset(false);
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        QWidget *guide = room->guideBgView();
        QVERIFY(RoomScreenHarness::onScreen(guide));
        QCOMPARE(guide->objectName(), QStringLiteral("roomGuide"));
        QCOMPARE(guide->geometry(), m_room.window->rect());
        saveScreenshot(m_room.window.get(), QStringLiteral("room_guide_camera"));
        tap(guide->findChild<QWidget *>(QStringLiteral("knowButton")));
        QCOMPARE(DataUtil::isNeedShowGuidePage(), QStringLiteral("0"));
        QTRY_VERIFY(room->guideBgView() && room->guideBgView()->objectName() == QStringLiteral("chatGuide"));
        saveScreenshot(m_room.window.get(), QStringLiteral("room_guide_chat"));
        tap(room->guideBgView()->findChild<QWidget *>(QStringLiteral("knowChatButton")));
        QCOMPARE(DataUtil::isNeedShowChatGuidePage(), QStringLiteral("1"));
        QTRY_VERIFY(!room->guideBgView());
        QTRY_VERIFY(!m_room.window->findChild<QWidget *>(QStringLiteral("chatGuide")));
        // The next room shows none.
        room->backAction();
        RoomDetailCtrl *next = open(1013);
        QVERIFY(next);
        QVERIFY(!next->guideBgView());
    }

    void noGuideWhilePlaying()
    {
        m_room.reset(false);
        m_room.roomControl("holder", {{"roomId", "1011"}, {"userId", "10001"}});
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        QCOMPARE(room->roomStatus(), 5);
        QVERIFY(!room->guideBgView());
        QVERIFY(!room->player());
    }

    void lowerPageShowsTheDollAndItsCatchers()
    {
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        SecondPageView *lower = room->secondPageView();
        room->bgScrollView()->setContentOffset(room->bgScrollView()->maxOffset());
        QVERIFY(RoomScreenHarness::onScreen(lower->secondView()));
        QTRY_COMPARE(lower->dollDetailName(), QStringLiteral("皮卡丘公仔"));
        QTRY_COMPARE(lower->dollDetailScrollView()
                         ->widget()
                         ->findChildren<QWidget *>(QStringLiteral("dollPicture"))
                         .size(),
                     2);
        QCOMPARE(room->picArr().size(), 2);
        QTest::qWait(500);
        saveScreenshot(m_room.window.get(), QStringLiteral("room_lower_doll"));
        // The latest catches, newest first, with when.
        tap(lower->itemBtnArr().at(1));
        QTRY_VERIFY_WITH_TIMEOUT(!lower->cells(SecondPageView::kLatestTableTag).isEmpty(), 10000);
        RoomDetailCell *first = lower->cells(SecondPageView::kLatestTableTag).first();
        QCOMPARE(first->nameLabel()->text(), QStringLiteral("抓娃娃小能手"));
        QCOMPARE(first->stateLabel()->text(), QStringLiteral("2026-12-16 21:14:05"));
        QTRY_VERIFY(RoomScreenHarness::onScreen(first));
        saveScreenshot(m_room.window.get(), QStringLiteral("room_lower_latest"));
        // The top catchers with ranks, crowns for the first three and the count.
        tap(lower->itemBtnArr().at(2));
        QTRY_VERIFY_WITH_TIMEOUT(lower->cells(SecondPageView::kMasterTableTag).size() >= 3, 10000);
        const QList<RoomDetailCell *> top = lower->cells(SecondPageView::kMasterTableTag);
        QCOMPARE(top.first()->rankLabel()->text(), QStringLiteral("1"));
        QCOMPARE(top.first()->crownView()->imageName(), QStringLiteral("avatarCrown1.png"));
        QCOMPARE(top.at(2)->crownView()->imageName(), QStringLiteral("avatarCrown3.png"));
        QVERIFY(top.first()->stateLabel()->text().endsWith(QStringLiteral("次")));
        QTRY_VERIFY(RoomScreenHarness::onScreen(top.first()));
        saveScreenshot(m_room.window.get(), QStringLiteral("room_lower_top"));
        // A row opens that player's dolls.
        tap(top.first());
        auto *dolls = qobject_cast<MyDollCtrl *>(m_room.navigation->topViewController());
        QVERIFY(dolls);
        QVERIFY(dolls->isOther());
        QCOMPARE(dolls->otherUserID(), QStringLiteral("10002"));
    }

    void emptyListShowsTheEmptyView()
    {
        RoomDetailCtrl *room = open(1032);
        QVERIFY(room);
        SecondPageView *lower = room->secondPageView();
        room->bgScrollView()->setContentOffset(room->bgScrollView()->maxOffset());
        lower->exchanePageAction(1);
        QTRY_VERIFY_WITH_TIMEOUT(lower->noDataTipLabel() && lower->noDataTipLabel()->isVisible(), 10000);
        QCOMPARE(lower->noDataTipLabel()->text(), QStringLiteral("暂无数据哦!"));
    }

    void backgroundAndForeground()
    {
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        QPointer<LivePlayer> camera = room->player();
        QTRY_VERIFY_WITH_TIMEOUT(camera->view()->picturesShown() > 0, 15000);
        AppState::instance().simulate(AppState::State::Background);
        AppState::instance().simulate(AppState::State::Active);
        // Watching: the same players go on.
        QTRY_VERIFY(camera && camera->isPlaying());
        QCOMPARE(room->player(), camera.data());
        // Playing without players: back from the background the video socket view comes again.
        m_room.roomControl("holder", {{"roomId", "1013"}, {"userId", "10001"}});
        RoomDetailCtrl *playing = open(1013);
        QVERIFY(playing && playing->roomStatus() == 5);
        playing->setGameId(4711);
        AppState::instance().simulate(AppState::State::Background);
        QTRY_VERIFY(!playing->videoView());
        AppState::instance().simulate(AppState::State::Active);
        QTRY_VERIFY(playing->videoView());
        QVERIFY(RoomScreenHarness::onScreen(playing->videoView()));
        QCOMPARE(playing->videoView()->geometry(), QRect(-1, 0, 363, 481));
    }

    void fallsBackToTheStreamsOncePerGame()
    {
        // A running game of this player: the room resumes it over the video socket, without stream players.
        QVERIFY(m_room.grantGame(1011));
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room && room->roomStatus() == 5);
        QTRY_VERIFY(room->gameId().toInteger() > 0);
        QVERIFY(!room->player());
        room->closeVideoSocket();
        room->setGameId(QJsonValue());
        const QString switchCdn = QString::fromLatin1(SocketController::kSwitchCdnNotification);
        // Without a game nothing happens.
        NotificationCenter::defaultCenter().post(switchCdn);
        QTest::qWait(1300);
        QVERIFY(!room->player());
        room->setGameId(77);
        room->playWsVideo();
        QVERIFY(room->videoView());
        NotificationCenter::defaultCenter().post(switchCdn);
        QTRY_VERIFY(!room->videoView());
        QCOMPARE(SocketController::share().getConnectStatus(), SocketController::kStatusClosed);
        QTRY_VERIFY_WITH_TIMEOUT(room->player(), 5000);
        QPointer<LivePlayer> fallback = room->player();
        QTRY_VERIFY_WITH_TIMEOUT(fallback->view()->picturesShown() > 0, 15000);
        // The same game does not fall back twice; a new game does.
        NotificationCenter::defaultCenter().post(switchCdn);
        QTest::qWait(1300);
        QCOMPARE(room->player(), fallback.data());
        room->setGameId(78);
        NotificationCenter::defaultCenter().post(switchCdn);
        QTRY_VERIFY_WITH_TIMEOUT(!fallback, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(room->player(), 5000);
    }

    void leavingStopsEverything()
    {
        NotificationCenter &center = NotificationCenter::defaultCenter();
        const int before = center.observerCount();
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        QTRY_VERIFY_WITH_TIMEOUT(room->player()->view()->picturesShown() > 0, 15000);
        QVERIFY(center.observerCount() > before);
        QPointer<LivePlayer> first = room->player();
        QPointer<LivePlayer> second = room->player2();
        QPointer<RoomDetailCtrl> guard(room);
        tap(room->firstPageView()->backButton());
        m_room.navigation->finishTransition();
        QCOMPARE(m_room.navigation->viewControllers().size(), 1);
        QTRY_VERIFY(!guard);
        QCOMPARE(center.observerCount(), before);
        QVERIFY(ChatSocketController::share()->delegate() == nullptr);
        // The players are released a moment later, with their threads.
        QTRY_VERIFY_WITH_TIMEOUT(!first && !second, 5000);
        QCOMPARE(SocketController::share().getConnectStatus(), SocketController::kStatusClosed);
    }

    void playerErrorAlertShowsOncePerRun()
    {
        // Every camera of two rooms answers with a server error: each player fails with the unknown error.
        for (const char *machine : {"WWJ-1011", "WWJ-1013"}) {
            for (int camera : {1, 2})
                m_room.backend.setFault(QStringLiteral("/live/%1/%2.flv").arg(machine).arg(camera),
                                        {{"status", 500}});
        }
        // Counted after the room has handled each failure (observers are called later, in order).
        int failures = 0;
        NotificationCenter &center = NotificationCenter::defaultCenter();
        const auto token = center.addObserver(QString::fromLatin1(LivePlayer::kPlaybackErrorNotification),
                                              this, [&failures](const Notification &) { ++failures; });
        const QString alert = QStringLiteral("提示|视频未知错误，请退出房间重试");
        struct Visit
        {
            int roomId;
            QStringList alerts;
        };
        const Visit visits[] = {{1011, {alert}}, {1011, {}}, {1013, {}}};
        for (const Visit &visit : visits) {
            const int before = failures;
            RoomDetailCtrl *room = open(visit.roomId);
            QVERIFY(room);
            QTRY_VERIFY_WITH_TIMEOUT(failures >= before + 2, 15000);
            QCOMPARE(RoomScreenHarness::alertTexts(), visit.alerts);
            if (!visit.alerts.isEmpty()) {
                AlertController *shown = visibleAlerts().constLast();
                QVERIFY(m_room.window->rect().contains(
                    QRect(shown->panel()->mapTo(m_room.window.get(), QPoint()), shown->panel()->size())));
                QVERIFY(tapAlertAction(shown, shown->actionTitles().value(0)));
                QTRY_VERIFY(RoomScreenHarness::alertTexts().isEmpty());
            }
            tap(room->firstPageView()->backButton());
            m_room.navigation->finishTransition();
            QCOMPARE(m_room.navigation->viewControllers().size(), 1);
        }
        center.removeObserver(token);
    }

    void roomOpenedOverALeftRoom()
    {
        RoomDetailCtrl *old = open(1011);
        QVERIFY(old);
        QTRY_VERIFY_WITH_TIMEOUT(old->player()->view()->picturesShown() > 0, 15000);
        // A room that was left (as before a booked turn) stays below the new one and reacts to nothing.
        old->exitRoom();
        RoomDetailCtrl *fresh = open(1013);
        QVERIFY(fresh);
        QCOMPARE(m_room.navigation->viewControllers().size(), 3);
        QCOMPARE(ChatSocketController::share()->delegate(), static_cast<ChatSocketProtocol *>(fresh));
        QTRY_VERIFY_WITH_TIMEOUT(!old->player(), 5000);
        AppState::instance().simulate(AppState::State::Background);
        AppState::instance().simulate(AppState::State::Active);
        old->setGameId(5);
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(SocketController::kSwitchCdnNotification));
        m_room.send({{"userId", "10001"}, {"op", "USER_INFO_UPDATE"}, {"data", QJsonObject{{"coins", 55}}}});
        QTRY_COMPARE(fresh->firstPageView()->curCoinsLabel()->text(), QStringLiteral("余额:55币"));
        QTest::qWait(1300);
        QVERIFY(!old->player());
        QVERIFY(!old->videoView());
        QCOMPARE(old->firstPageView()->curCoinsLabel()->text(), QStringLiteral("余额:100币"));
        QVERIFY(fresh->player());
    }
};

QTEST_MAIN(TestRoomLifecycle)
#include "tst_room_lifecycle.moc"
