// The life of a room screen against the back-end: the guides once (the chat guide with the stored lines and
// its whole pointer), the lower page and swiping its tabs, background and foreground, the fallback to the
// streams once per game (and the camera button after it), a camera error told once a run, a room socket
// that cannot hold (a lapsed session, a server ending every connection), leaving (nothing of the room keeps
// running) and a room opened over a room that was left.
#include "RoomScreenHarness.h"
#include "Screenshots.h"

#include "dolls/MyDollCtrl.h"
#include "platform/core/AppState.h"
#include "platform/media/LivePlayer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "room/ChatViewController.h"
#include "room/FirstPageView.h"
#include "room/RoomDetailCell.h"
#include "room/RoomImageView.h"
#include "room/RoomPager.h"
#include "room/SecondPageView.h"
#include "room/SocketController.h"
#include "services/ConfigModel.h"

#include <QLabel>
#include <QPainter>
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
        // The first guide is gone before the second is pictured.
        QTRY_VERIFY(!m_room.window->findChild<QWidget *>(QStringLiteral("roomGuide")));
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

    void chatGuideShowsTheStoredLinesAndItsWholePointer()
    {
        m_room.reset(false);
        DataUtil::setIsNeedShowGuidePage(
            QStringLiteral("0")); // the camera guide was seen on an earlier visit
        const QJsonArray stored{QJsonObject{{"fromNickName", "糖糖"}, {"content", "第一句"}},
                                QJsonObject{{"fromNickName", "阿福"}, {"content", "第二句"}}};
        DataUtil::setCurFiveMessages(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"1011", stored}, {"1013", QJsonArray{stored.first()}}})
                .toJson(QJsonDocument::Compact)));
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        QWidget *guide = room->guideBgView();
        QVERIFY(RoomScreenHarness::onScreen(guide));
        QCOMPARE(guide->objectName(), QStringLiteral("chatGuide"));
        // The room's stored lines come into the guide's overlay, in their order.
        ChatViewController *chat = ChatViewController::of(room);
        QVERIFY(chat);
        QTRY_COMPARE(chat->messageArr(), (QStringList{"糖糖: 第一句", "阿福: 第二句"}));
        QVERIFY(guide->isAncestorOf(chat->chatTable()));
        // The pointer is drawn whole: every pixel of the turned picture lies inside its view.
        QWidget *pointer = guide->findChild<QWidget *>(QStringLiteral("chatGuidePointer"));
        QVERIFY(RoomScreenHarness::onScreen(pointer));
        const QSize picture(qRound(250.0 / 1080 * 375), qRound(326.0 / 1920 * 667));
        QImage whole(2 * (picture.width() + picture.height()), 2 * (picture.width() + picture.height()),
                     QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            painter.translate(whole.width() / 2.0, whole.height() / 2.0);
            painter.rotate(252);
            painter.scale(-1, 1);
            painter.drawPixmap(
                QRect(-picture.width() / 2, -picture.height() / 2, picture.width(), picture.height()),
                NamedImage::pixmap(QStringLiteral("GuideBtn.png"), picture));
        }
        auto inked = [](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += qAlpha(image.pixel(x, y)) > 128;
            return n;
        };
        QImage drawn(pointer->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        pointer->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const int expected = inked(whole);
        QVERIFY(expected > 100);
        QVERIFY2(qAbs(inked(drawn) - expected) <= expected / 20,
                 qPrintable(QStringLiteral("%1 of %2").arg(inked(drawn)).arg(expected)));
        // Dismissed: the overlay in its place over the video, refilled with the same lines.
        tap(guide->findChild<QWidget *>(QStringLiteral("knowChatButton")));
        QTRY_VERIFY(!room->guideBgView());
        QTRY_COMPARE(chat->messageArr(), (QStringList{"糖糖: 第一句", "阿福: 第二句"}));
        QCOMPARE(chat->chatTable()->parentWidget(), room->firstPageView()->videoControlView());
    }

    void noGuideWhilePlaying()
    {
        m_room.reset(false);
        QVERIFY(m_room.grantGame(1011));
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
        // The doll's pictures arrive over their placeholders.
        for (RoomImageView *picture : lower->dollDetailScrollView()->widget()->findChildren<RoomImageView *>(
                 QStringLiteral("dollPicture")))
            QTRY_VERIFY_WITH_TIMEOUT(picture->hasLoadedImage(), 10000);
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

    void swipingTurnsTheTabs()
    {
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        SecondPageView *lower = room->secondPageView();
        room->bgScrollView()->setContentOffset(room->bgScrollView()->maxOffset());
        QVERIFY(RoomScreenHarness::onScreen(lower->secondView()));
        QWidget *window = m_room.window.get();
        const QPoint middle = RoomScreenHarness::centreInWindow(lower->tabViewScrollView());
        // A drag as a finger makes it: down, a few moves, up, all to the view it came down on (which may
        // move with the pages under the finger).
        auto dragFrom = [window](QPoint from, QPoint by) {
            QWidget *target = window->childAt(from);
            QVERIFY(target);
            QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(window, from));
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(target, target->mapFrom(window, from + by * step / 4));
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(window, from + by));
        };
        auto drag = [&dragFrom, middle](QPoint by) { dragFrom(middle, by); };
        auto shown = [&](int tab) {
            // The tab's page stands in the card, its button is the disabled one, the underline under it.
            const int card = lower->secondView()->mapTo(window, QPoint()).x();
            QWidget *page = tab == 0 ? static_cast<QWidget *>(lower->dollDetailScrollView())
                                     : lower->table(tab == 1 ? SecondPageView::kLatestTableTag
                                                             : SecondPageView::kMasterTableTag);
            return lower->selectedIndex() == tab && page->mapTo(window, QPoint()).x() == card &&
                   !lower->itemBtnArr().at(tab)->isEnabled() &&
                   lower->selectScrollView()->x() == lower->itemBtnArr().at(tab)->x();
        };
        auto asked = [this](const char *path) {
            return m_room.backend.requestsTo(QStringLiteral("/api/") + QLatin1String(path)).size();
        };
        const qsizetype latest = asked("room/last/clawed/record");
        const qsizetype masters = asked("room/clawed/master/record");
        // To the left: the latest catches, loaded as their tab comes.
        drag(QPoint(-150, 8));
        QTRY_VERIFY(shown(1));
        QTRY_COMPARE(asked("room/last/clawed/record"), latest + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!lower->cells(SecondPageView::kLatestTableTag).isEmpty(), 10000);
        // A short drag falls back to the tab it started on, and a vertical one turns nothing.
        drag(QPoint(-40, 0));
        QTRY_VERIFY(shown(1));
        drag(QPoint(0, 150));
        room->bgScrollView()->setContentOffset(room->bgScrollView()->maxOffset());
        QVERIFY(shown(1));
        // On to the top catchers, and no further than the last tab.
        drag(QPoint(-150, 0));
        QTRY_VERIFY(shown(2));
        QTRY_COMPARE(asked("room/clawed/master/record"), masters + 1);
        drag(QPoint(-150, 0));
        QTRY_VERIFY(shown(2));
        // Back to the doll's own tab, which loads nothing.
        drag(QPoint(150, 0));
        QTRY_VERIFY(shown(1));
        drag(QPoint(150, 0));
        QTRY_VERIFY(shown(0));
        QTRY_COMPARE(asked("room/last/clawed/record"), latest + 2);
        QCOMPARE(asked("room/clawed/master/record"), masters + 1);
        // A swipe that starts on a row opens nobody's dolls; a tap on it still does.
        drag(QPoint(-150, 0));
        QTRY_VERIFY(shown(1));
        QTRY_VERIFY_WITH_TIMEOUT(!lower->cells(SecondPageView::kLatestTableTag).isEmpty(), 10000);
        RoomDetailCell *row = lower->cells(SecondPageView::kLatestTableTag).first();
        dragFrom(RoomScreenHarness::centreInWindow(row), QPoint(-160, 0));
        QTRY_VERIFY(shown(2));
        QCOMPARE(m_room.navigation->topViewController(), room);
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

    void roomSocketThatCannotHold_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("told"); // the player is told the connection is lost
        // Signed in elsewhere: the server refuses this session, which no retry changes.
        QTest::newRow("session lapsed") << "session" << false;
        QTest::newRow("server ends every connection at once") << "closeOnOpen" << true;
        QTest::newRow("a 64 MB frame at every open") << "oversizedOnOpen" << true;
    }
    void roomSocketThatCannotHold()
    {
        QFETCH(QString, fault);
        QFETCH(bool, told);
        ConfigModel::shareInstance()->initWithData(
            QJsonObject{{"otherInfo", QJsonObject{{"socketRetryTimes", 2}, {"socketRetryInterval", 0}}}});
        ChatSocketController *socket = ChatSocketController::share();
        socket->reloadConfig();
        RoomDetailCtrl *room = open(1011);
        QVERIFY(room);
        QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1011")), 1, 10000);
        auto attempts = [this](int status) {
            int n = 0;
            for (const QJsonValue &attempt : m_room.backend.control(QStringLiteral("roomsocket/log"))
                                                 .value(QStringLiteral("data"))
                                                 .toObject()
                                                 .value(QStringLiteral("attempts"))
                                                 .toArray())
                n += attempt[u"status"].toInt() == status;
            return n;
        };
        const int opened = attempts(101);
        if (fault == "session")
            m_room.backend.createSession(QStringLiteral("10001"));
        else
            m_room.backend.control("roomsocket/" + fault, {{"ms", 60000}});
        m_room.backend.control("roomsocket/drop", {{"userId", "10001"}});
        // The attempts come to an end by themselves.
        QTRY_VERIFY_WITH_TIMEOUT(
            !socket->isReconnectScheduled() && socket->getConnectStatus() == QStringLiteral("closed"), 20000);
        if (told) {
            QCOMPARE(attempts(101), opened + 3);
            QTRY_COMPARE(
                RoomScreenHarness::alertTexts(),
                QStringList{QStringLiteral("提示|") + localizedString(QStringLiteral("networt_fail"))});
            QCOMPARE(visibleAlerts().constLast()->actionTitles(),
                     QStringList{ChatSocketController::ReconnectTitle});
        } else {
            // No retry with the dead session, and no network failure to tell over the sign-in to come.
            QCOMPARE(attempts(403), 1);
            QVERIFY(RoomScreenHarness::alertTexts().isEmpty());
        }
        if (fault != "session")
            m_room.backend.control("roomsocket/" + fault, {{"ms", 0}});
        ConfigModel::shareInstance()->initWithData(QJsonValue());
        socket->reloadConfig();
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
        QVERIFY(m_room.grantGame(1013));
        RoomDetailCtrl *playing = open(1013);
        QVERIFY(playing && playing->roomStatus() == 5);
        QTRY_VERIFY_WITH_TIMEOUT(playing->gameId().toInteger() > 0 && playing->videoView(), 10000);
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
        const QString switchCdn = QString::fromLatin1(SocketController::kSwitchCdnNotification);
        // A notice goes to its observers in posting order: once a later observer has it, the room has too.
        int delivered = 0;
        NotificationCenter::defaultCenter().addObserver(switchCdn, this,
                                                        [&delivered](const Notification &) { ++delivered; });
        // Without a game nothing happens: the game camera's view stays.
        const QJsonValue game = room->gameId();
        room->setGameId(QJsonValue());
        NotificationCenter::defaultCenter().post(switchCdn);
        QTRY_COMPARE(delivered, 1);
        QVERIFY(room->videoView());
        QVERIFY(!room->player());
        room->setGameId(game);
        NotificationCenter::defaultCenter().post(switchCdn);
        QTRY_VERIFY(!room->videoView());
        QCOMPARE(SocketController::share().getConnectStatus(), SocketController::kStatusClosed);
        QTRY_VERIFY_WITH_TIMEOUT(room->player(), 5000);
        QPointer<LivePlayer> fallback = room->player();
        QTRY_VERIFY_WITH_TIMEOUT(fallback->view()->picturesShown() > 0, 15000);
        // The camera button now switches the streams, as while watching: no video socket opens (its
        // reopening would already be on its way once the queued work has run).
        QVERIFY(!fallback->view()->isHidden());
        tap(room->firstPageView()->changeImgView());
        QVERIFY(fallback->view()->isHidden());
        QCoreApplication::processEvents();
        QCOMPARE(SocketController::share().getConnectStatus(), SocketController::kStatusClosed);
        QVERIFY(!room->videoView());
        tap(room->firstPageView()->changeImgView());
        QVERIFY(!fallback->view()->isHidden());
        // The same game does not fall back twice (the streams it went back to stay); a new game does.
        NotificationCenter::defaultCenter().post(switchCdn);
        QTRY_COMPARE(delivered, 3);
        QCOMPARE(room->player(), fallback.data());
        room->setGameId(room->gameId().toInteger() + 1);
        NotificationCenter::defaultCenter().post(switchCdn);
        QTRY_VERIFY_WITH_TIMEOUT(!fallback, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(room->player(), 5000);
        NotificationCenter::defaultCenter().removeObservers(this);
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
        // Observers added now hear each notice after the rooms do.
        NotificationCenter &center = NotificationCenter::defaultCenter();
        int delivered = 0;
        const auto count = [&delivered](const Notification &) { ++delivered; };
        const QString switchCdn = QString::fromLatin1(SocketController::kSwitchCdnNotification);
        center.addObserver(AppState::WillEnterForegroundNotification, this, count);
        center.addObserver(switchCdn, this, count);
        // With a game and a game-camera view, the old room would take the view away at once on a fallback,
        // and start new players at once on coming back to the foreground.
        old->setGameId(5);
        old->addWsVideoView();
        AppState::instance().simulate(AppState::State::Background);
        AppState::instance().simulate(AppState::State::Active);
        center.post(switchCdn);
        QTRY_COMPARE(delivered, 2);
        m_room.send({{"userId", "10001"}, {"op", "USER_INFO_UPDATE"}, {"data", QJsonObject{{"coins", 55}}}});
        QTRY_COMPARE(fresh->firstPageView()->curCoinsLabel()->text(), QStringLiteral("余额:55币"));
        QVERIFY(!old->player());
        QVERIFY(old->videoView());
        QCOMPARE(old->firstPageView()->curCoinsLabel()->text(), QStringLiteral("余额:100币"));
        QVERIFY(fresh->player());
        center.removeObservers(this);
    }
};

QTEST_MAIN(TestRoomLifecycle)
#include "tst_room_lifecycle.moc"
