// Whole games in a room against the real back-end: start with enough coins, steer and see the claw move
// in the decoded video, switch the game camera, drop, win and lose (the won doll's picture), play again
// and decline, results replayed or arriving after the answer, the countdowns running out, queueing behind
// another player and getting the turn, cancelling, not enough coins, a game running in another room,
// resuming after a restart of the client and a failed resume, the game requests' failures, rooms with
// fewer camera addresses, and the camera streams' errors after a game.
#include "GameHarness.h"
#include "ReplyWatch.h"

#include "platform/media/LivePlayer.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenRegistry.h"
#include "room/ChatSocketController.h"
#include "room/RoomImageView.h"
#include "services/ConfigModel.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "signin/SignInScreens.h"

#include <QLabel>

using namespace clawplay;

class TestRoomGame : public QObject
{
    Q_OBJECT
private:
    GameHarness h;

    RoomDetailCtrl *openAndStart(const QString &roomId = QStringLiteral("1011"))
    {
        RoomDetailCtrl *r = h.room.openRoom(roomId);
        if (!r)
            return nullptr;
        if (!QTest::qWaitFor([&] { return h.tap(GameHarness::stateButton(r)); }, 10000))
            return nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return r->gameId().toInteger() > 0 && GameHarness::padButton(r, FirstPageView::kClawTag);
                },
                10000))
            return nullptr;
        return r;
    }
    // Drops the claw through the pad and waits for this player's result to show.
    void drop(RoomDetailCtrl *r, const QString &result)
    {
        h.forceResult(result);
        QWidget *claw = h.press(r, FirstPageView::kClawTag);
        QVERIFY(claw);
        GameHarness::release(claw);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(h.room.start());
        registerSignInScreens(); // a lapsed session presents the sign-in choice
    }
    void init()
    {
        h.room.reset();
        QTRY_VERIFY_WITH_TIMEOUT(h.room.socketOpen(), 10000);
        h.config({{"dropMs", 300}});
    }
    void cleanup() { h.room.closeAlerts(); }

    void startSteerAndSeeTheClawMove()
    {
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        QCOMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusPlaying));
        QCOMPARE(h.coins(), 80);
        // The balance the server pushed is what the player sees.
        QTRY_COMPARE(DataUtil::remainCoins(), QStringLiteral("80"));
        // The game countdown runs from the server's time-out.
        QLabel *countdown = r->firstPageView()->thirtySecLabel();
        QTRY_VERIFY(RoomScreenHarness::onScreen(countdown) && countdown->text().endsWith(QLatin1Char('s')));
        const int left = countdown->text().chopped(1).toInt();
        QVERIFY2(left >= 25 && left <= 30, qPrintable(countdown->text()));
        // The game camera arrives over the video socket and shows the claw where the server has it.
        QTRY_VERIFY_WITH_TIMEOUT(GameHarness::clawInPicture(GameHarness::gamePicture()) >= 0, 15000);
        const double before = GameHarness::clawInPicture(GameHarness::gamePicture());
        QVERIFY2(qAbs(before - 0.5) < 0.08, qPrintable(QString::number(before)));
        QWidget *right = h.press(r, FirstPageView::kRightTag);
        QVERIFY(right);
        QTRY_VERIFY(h.game()["clawX"].toDouble() > 0.75);
        GameHarness::release(right);
        QTRY_COMPARE(h.game()["held"].toInt(), 0);
        const double x = h.game()["clawX"].toDouble();
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(GameHarness::clawInPicture(GameHarness::gamePicture()) - x) < 0.06,
                                 5000);
        QCOMPARE(h.controlsReceived(), (QStringList{"RIGHT_KEYDOWN", "RIGHT_KEYUP"}));
    }

    void winThenPlayAgain()
    {
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        const qint64 firstGame = r->gameId().toInteger();
        drop(r, "win");
        // The banner for everybody, the win overlay and the offer of another game for this player.
        QTRY_VERIFY(r->successAlert() && RoomScreenHarness::onScreen(r->successAlert()));
        QVERIFY(r->successAlert()->text().contains(QStringLiteral("测试玩家")));
        QTRY_VERIFY(RoomScreenHarness::onScreen(r->firstPageView()->successBgView()));
        RoomButton *again = GameHarness::againButton(r);
        QVERIFY(RoomScreenHarness::onScreen(again));
        QVERIFY(!RoomScreenHarness::onScreen(r->firstPageView()->thirtySecLabel()));
        QTRY_COMPARE_WITH_TIMEOUT(again->title(RoomButton::State::Normal), QStringLiteral("再来一局(9)"),
                                  5000);
        QTRY_VERIFY(!r->firstPageView()->dollNameLabel()->text().isEmpty());
        QCOMPARE(r->firstPageView()->dollNameLabel()->text(), QStringLiteral("皮卡丘公仔"));
        // The banner slides in from the right, above the win overlay.
        QTRY_VERIFY_WITH_TIMEOUT(
            r->successAlert()->x() < r->firstPageView()->videoControlView()->width() - 200, 10000);
        const QObjectList stack = r->firstPageView()->videoControlView()->children();
        QVERIFY(stack.indexOf(r->successAlert()) > stack.indexOf(r->firstPageView()->successBgView()));
        QVERIFY(!saveScreenshot(window(), "room_game_win_banner").isEmpty());
        QVERIFY(h.tap(again));
        // A new game in the same room, its countdown on screen (stopping the offer's countdown leaves it).
        QTRY_VERIFY(r->gameId().toInteger() > firstGame);
        QTRY_VERIFY(GameHarness::padButton(r, FirstPageView::kClawTag));
        QCOMPARE(h.coins(), 60);
        QLabel *countdown = r->firstPageView()->thirtySecLabel();
        QTRY_VERIFY_WITH_TIMEOUT(countdown->text().endsWith(QLatin1Char('s')), 5000);
        // It goes on ticking on screen: the offer's countdown, stopped after the game began, hid nothing.
        const QString shown = countdown->text();
        QTRY_VERIFY_WITH_TIMEOUT(countdown->text() != shown, 5000);
        QVERIFY(RoomScreenHarness::onScreen(countdown));
        QVERIFY(countdown->text().endsWith(QLatin1Char('s')));
        QVERIFY(!r->tenSecTimer() || !r->tenSecTimer()->isActive());
    }

    void lossThenDecline()
    {
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        drop(r, "lose");
        QTRY_VERIFY(RoomScreenHarness::onScreen(r->failView()));
        QVERIFY(RoomScreenHarness::onScreen(r->maskView()));
        // Centred on the screen, above the mask.
        const QRect dialog(r->failView()->mapTo(window(), QPoint()), r->failView()->size());
        QVERIFY((dialog.center() - window()->rect().center()).manhattanLength() <= 2);
        QCOMPARE(window()->childAt(dialog.center() + QPoint(0, 60))->window(), window());
        QVERIFY(r->failView()->isAncestorOf(window()->childAt(
            r->failView()->againButton()->mapTo(window(), r->failView()->againButton()->rect().center()))));
        QTRY_COMPARE_WITH_TIMEOUT(r->failView()->againButton()->text(), QStringLiteral("再来一局(9)"), 5000);
        QVERIFY(r->successAlert() && r->successAlert()->text().contains(QStringLiteral("没有抓中娃娃")));
        QVERIFY(!saveScreenshot(window(), "room_game_fail_dialog").isEmpty());
        QVERIFY(h.tap(r->failView()->cancelButton()));
        // The machine is released: the streams come back and the start button with them.
        QTRY_VERIFY(!h.game().contains("userId"));
        QTRY_VERIFY(RoomScreenHarness::onScreen(GameHarness::stateButton(r)));
        QCOMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusFree));
        QTRY_VERIFY(!r->failView() && !r->maskView());
        QTRY_VERIFY_WITH_TIMEOUT(r->player() && r->player()->view()->picturesShown() > 0, 15000);
        QCOMPARE(h.coins(), 80);
    }

    void offerRunsOut_data()
    {
        QTest::addColumn<QString>("result");
        QTest::newRow("after a win") << "win";
        QTest::newRow("after a loss") << "lose";
    }
    void offerRunsOut()
    {
        QFETCH(QString, result);
        h.config({{"dropMs", 300}, {"waitingForUserTimeout", 3}});
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        drop(r, result);
        if (result == "win") {
            QTRY_VERIFY(GameHarness::againButton(r));
            QTRY_COMPARE_WITH_TIMEOUT(GameHarness::againButton(r)->title(RoomButton::State::Normal),
                                      QStringLiteral("再来一局(2)"), 5000);
            QVERIFY(!saveScreenshot(window(), "room_game_play_again_offer").isEmpty());
        } else {
            QTRY_VERIFY(r->failView());
        }
        // At 0 the offer is declined by itself: one answer, the machine free, the views gone.
        QTRY_VERIFY_WITH_TIMEOUT(!h.game().contains("userId"), 10000);
        QCOMPARE(h.requestsTo("room/keep/on/playing"), 1);
        QTRY_VERIFY(!r->failView());
        QTRY_VERIFY(!r->firstPageView()->successBgView());
        QTRY_COMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusFree));
        if (result == "win") {
            QTRY_VERIFY(GameHarness::againButton(r) == nullptr || GameHarness::againButton(r)->isSelected());
        }
    }

    void gameTimeOutDropsTheClaw()
    {
        h.config({{"dropMs", 300}, {"gameTimeout", 3}});
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        // The countdown ends with the game: the label goes, then the result comes.
        QTRY_VERIFY_WITH_TIMEOUT(RoomScreenHarness::onScreen(r->failView()), 10000);
        QVERIFY(!RoomScreenHarness::onScreen(r->firstPageView()->thirtySecLabel()));
        QVERIFY(h.controlsReceived().isEmpty());
    }

    void queueBehindAnotherPlayerAndGetTheTurn()
    {
        // 10002 plays on 1011; this player books it from the room.
        QVERIFY(h.postAs("10002", "room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool());
        DataUtil::setIsNeedShowAppointmentTip(QStringLiteral("0"));
        RoomDetailCtrl *r = h.room.openRoom(1011);
        QVERIFY(r);
        QCOMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusOtherPlays));
        QVERIFY(QTest::qWaitFor([&] { return h.tap(GameHarness::stateButton(r)); }, 5000));
        QTRY_COMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusQueued));
        QCOMPARE(h.game()["queue"].toArray(), (QJsonArray{"10001"}));
        QCOMPARE(DataUtil::curAppointmentCost(), QStringLiteral("20"));
        // 10002's game ends and the offer lapses: the turn is offered to this player, who takes it the way
        // the booking notice does (the entry check asking the new room to start).
        QList<QJsonObject> notices;
        NotificationCenter::defaultCenter().addObserver(
            ChatSocketController::RecieveMsgFromServer, this, [&notices](const Notification &n) {
                const QJsonObject m = n.userInfoJson();
                if (m[u"op"].toString() == "USER_APPOINTMENT_NOTICE")
                    notices.append(m);
            });
        QCOMPARE(h.postAs("10002", "room/keep/on/playing", {{"roomId", 1011}, {"respond", false}})["status"]
                     .toString(),
                 QStringLiteral("FAIL")); // no result yet: nothing to decline
        h.room.backend.control("game/end", {{"roomId", "1011"}});
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 10000);
        NotificationCenter::defaultCenter().removeObservers(this);
        RoomDetailCtrl *turn = h.room.openRoom(1011, RoomEnterOptions{true, false, {}});
        QVERIFY(turn);
        QTRY_VERIFY_WITH_TIMEOUT(GameHarness::padButton(turn, FirstPageView::kClawTag), 10000);
        QCOMPARE(h.game()["userId"].toString(), QStringLiteral("10001"));
        QCOMPARE(h.coins(), 80);
    }

    void cancelBooking()
    {
        QVERIFY(h.postAs("10002", "room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool());
        QVERIFY(h.postAs("10001", "room/intend/play", {{"roomId", 1011}})["status"].toString() == "OK");
        RoomDetailCtrl *r = h.room.openRoom(1011);
        QVERIFY(r);
        QCOMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusQueued));
        QVERIFY(h.tap(GameHarness::stateButton(r)));
        QTRY_VERIFY(h.game()["queue"].toArray().isEmpty());
        // The room hears its own new state from the server.
        QTRY_COMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusOtherPlays));
        QCOMPARE(h.requestsTo("appointment/cancel"), 1);
    }

    void notEnoughCoins()
    {
        DataUtil::setRemainCoins(QStringLiteral("19"));
        RoomDetailCtrl *r = h.room.openRoom(1011);
        QVERIFY(r);
        QVERIFY(h.tap(GameHarness::stateButton(r)));
        QTRY_VERIFY(h.customAlert());
        QVERIFY(h.customAlert()->findChildren<QLabel *>().size() > 0);
        bool titled = false;
        for (QLabel *label : h.customAlert()->findChildren<QLabel *>())
            titled |= label->text() == QStringLiteral("啊哦，娃娃币不够");
        QVERIFY(titled);
        QCOMPARE(h.requestsTo("room/intend/play"), 0);
        // "去充值" opens the recharge screen.
        QVERIFY(h.tap(h.customAlert()->okButton()));
        QTRY_VERIFY(QByteArray(h.room.navigation->topViewController()->metaObject()->className())
                        .endsWith("MyCoinCtrl"));
        // The server refuses too when the stored balance was wrong: shown to the player.
        h.room.navigation->popViewControllerAnimated(false);
        h.room.navigation->finishTransition();
        DataUtil::setRemainCoins(QStringLiteral("100"));
        h.room.backend.setState({{"users", QJsonArray{QJsonObject{{"userId", "10001"}, {"coins", 5}}}}});
        QVERIFY(QTest::qWaitFor([&] { return h.tap(GameHarness::stateButton(r)); }, 5000));
        QTRY_COMPARE(RoomScreenHarness::alertTexts(), QStringList{QStringLiteral("提示|娃娃币不足")});
        QCOMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusFree));
    }

    void gameRunningInAnotherRoom_data()
    {
        QTest::addColumn<bool>("entryRefused");
        QTest::newRow("the other room opens") << false;
        QTest::newRow("its entry check is refused") << true;
    }
    void gameRunningInAnotherRoom()
    {
        QFETCH(bool, entryRefused);
        QVERIFY(h.postAs("10001", "room/intend/play", {{"roomId", 1013}})["data"][u"playing"].toBool());
        RoomDetailCtrl *r = h.room.openRoom(1011);
        QVERIFY(r);
        QVERIFY(h.tap(GameHarness::stateButton(r)));
        QTRY_VERIFY(h.customAlert());
        if (entryRefused) {
            h.room.backend.setFault(
                "/api/room/enter/check",
                {{"body", R"({"status":"FAIL","error":[{"errorMessage":"维护中","errorCode":"1"}]})"}}, 1);
        }
        QVERIFY(h.tap(h.customAlert()->okButton()));
        if (entryRefused) {
            QTRY_COMPARE(RoomScreenHarness::alertTexts(), QStringList{QStringLiteral("提示|维护中")});
            // Still in this room, which still works.
            QVERIFY(!r->hasExited());
            QCOMPARE(h.room.navigation->topViewController(), r);
            return;
        }
        QTRY_VERIFY(h.room.navigation->topViewController() != r);
        auto *other = qobject_cast<RoomDetailCtrl *>(h.room.navigation->topViewController());
        QVERIFY(other);
        QCOMPARE(other->roomId().toInt(), 1013);
        QVERIFY(r->hasExited());
        // The running game is resumed there.
        h.room.navigation->finishTransition();
        QTRY_VERIFY_WITH_TIMEOUT(GameHarness::padButton(other, FirstPageView::kClawTag), 10000);
        QTRY_VERIFY(other->gameId().toInteger() > 0);
    }

    void resumeAfterRestart()
    {
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        const qint64 game = r->gameId().toInteger();
        // The client goes away mid-game and comes back into the room: the same game goes on.
        h.restartClient();
        QTRY_VERIFY_WITH_TIMEOUT(h.room.socketOpen(), 10000);
        RoomDetailCtrl *back = h.room.openRoom(1011);
        QVERIFY(back);
        QCOMPARE(back->roomStatus(), int(RoomDetailCtrl::StatusPlaying));
        QTRY_COMPARE(back->gameId().toInteger(), game);
        QTRY_VERIFY(back->firstPageView()->thirtySecLabel()->text().endsWith(QLatin1Char('s')));
        QVERIFY(GameHarness::padButton(back, FirstPageView::kClawTag));
        QTRY_VERIFY_WITH_TIMEOUT(GameHarness::clawInPicture(GameHarness::gamePicture()) >= 0, 15000);
        // And it plays on to its result.
        drop(back, "lose");
        QTRY_VERIFY(RoomScreenHarness::onScreen(back->failView()));
    }

    void failedResume_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no game") << QJsonObject{{"body", R"({"status":"OK","data":null})"}} << QString();
        QTest::newRow("refused")
            << QJsonObject{{"body",
                            R"({"status":"FAIL","error":[{"errorMessage":"出错了","errorCode":"9"}]})"}}
            << QStringLiteral("提示|出错了");
        QTest::newRow("transport") << QJsonObject{{"drop", true}} << QString();
        QTest::newRow("not an object") << QJsonObject{{"body", R"([1,2])"}} << QString();
    }
    void failedResume()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, alert);
        QVERIFY(h.postAs("10001", "room/intend/play", {{"roomId", 1011}})["data"][u"playing"].toBool());
        h.room.backend.setFault("/api/room/playing/game/info", fault, 1);
        RoomDetailCtrl *r = h.room.openRoom(1011);
        QVERIFY(r);
        // Watching again: the camera streams play and the state button replaces the pad.
        QTRY_VERIFY_WITH_TIMEOUT(r->player() && r->player()->view()->picturesShown() > 0, 15000);
        QVERIFY(RoomScreenHarness::onScreen(r->player()->view()));
        QVERIFY(!GameHarness::padButton(r, FirstPageView::kClawTag));
        QVERIFY(RoomScreenHarness::onScreen(GameHarness::stateButton(r)));
        if (!alert.isEmpty())
            QTRY_COMPARE(RoomScreenHarness::alertTexts(), QStringList{alert});
    }

    void requestFailuresAreShown_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("alert");
        const QJsonObject refused{
            {"body", R"({"status":"FAIL","error":[{"errorMessage":"机器故障","errorCode":"7"}]})"}};
        const QJsonObject lapsed{
            {"body", R"({"status":"FAIL","error":[{"errorMessage":"登录失效","errorCode":"01-006-002"}]})"}};
        const QJsonObject dropped{{"drop", true}};
        QTest::newRow("start refused") << "room/intend/play" << refused << "提示|机器故障";
        QTest::newRow("start, session lapsed") << "room/intend/play" << lapsed << "";
        QTest::newRow("start, transport") << "room/intend/play" << dropped << "提示|网络连接失败";
        QTest::newRow("again refused") << "room/keep/on/playing" << refused << "提示|机器故障";
        QTest::newRow("again, session lapsed") << "room/keep/on/playing" << lapsed << "";
    }
    void requestFailuresAreShown()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, alert);
        RoomDetailCtrl *r = nullptr;
        if (path == "room/intend/play") {
            h.room.backend.setFault("/api/" + path, fault, 1);
            r = h.room.openRoom(1011);
            QVERIFY(r);
            QVERIFY(h.tap(GameHarness::stateButton(r)));
        } else {
            r = openAndStart();
            QVERIFY(r);
            drop(r, "lose");
            QTRY_VERIFY(r->failView());
            h.room.backend.setFault("/api/" + path, fault, 1);
            QVERIFY(h.tap(r->failView()->cancelButton()));
            QTRY_VERIFY(!r->tenSecTimer() || !r->tenSecTimer()->isActive());
        }
        if (alert.isEmpty()) {
            // A lapsed session leads to the sign-in choice.
            QTRY_VERIFY(QByteArray(Window::topViewController()->metaObject()->className()) ==
                        "SelectLoginCtrl");
        } else {
            QString expected = alert;
            expected.replace("网络连接失败", localizedString("networt_fail"));
            QTRY_COMPARE(RoomScreenHarness::alertTexts(), QStringList{expected});
        }
    }

    void resultsOfOtherGamesOpenNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("gameOffset");
        QTest::newRow("my loss of an old game") << "USER_CLAW_FAILURE"
                                                << "10001" << -1;
        QTest::newRow("my win of an old game") << "USER_CLAW_SUCCESS"
                                               << "10001" << -1;
        QTest::newRow("another player's win") << "USER_CLAW_SUCCESS"
                                              << "10002" << 0;
    }
    void resultsOfOtherGamesOpenNothing()
    {
        QFETCH(QString, op);
        QFETCH(QString, userId);
        QFETCH(int, gameOffset);
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        const qint64 game = r->gameId().toInteger() + gameOffset;
        h.room.send({{"roomId", "1011"},
                     {"op", op},
                     {"data", QJsonObject{{"userId", userId},
                                          {"nickName", "一二三四五六七八"},
                                          {"gameId", game},
                                          {"dollName", "皮卡丘"}}}});
        QTRY_VERIFY(r->successAlert());
        QVERIFY(r->successAlert()->text().contains(op.contains("SUCCESS") ? QStringLiteral("一二三四五..")
                                                                          : QStringLiteral("一二三..")));
        QVERIFY(h.room.roomCaughtUp(r));
        QVERIFY(!r->failView());
        QVERIFY(!r->firstPageView()->successBgView());
        QVERIFY(GameHarness::padButton(r, FirstPageView::kClawTag));
    }

    void winShowsTheDollsPicture_data()
    {
        QTest::addColumn<QJsonArray>("pictures");
        QTest::addColumn<QString>("sharePic");
        QTest::addColumn<QString>("shown"); // the picture loaded over the placeholder, or "" for none
        const QJsonArray both{"dolls/pikachu-1.svg", "dolls/pikachu-2.svg"};
        QTest::newRow("the share picture") << both << "dolls/pikachu-share.svg"
                                           << "dolls/pikachu-share.svg";
        QTest::newRow("no share picture: the first doll picture") << both << ""
                                                                  << "dolls/pikachu-1.svg";
        QTest::newRow("no picture at all") << QJsonArray{} << ""
                                           << "";
    }
    void winShowsTheDollsPicture()
    {
        QFETCH(QJsonArray, pictures);
        QFETCH(QString, sharePic);
        QFETCH(QString, shown);
        QJsonObject dolls = h.room.backend.state()["roomDolls"].toObject();
        dolls.insert("101",
                     QJsonObject{{"dollName", "皮卡丘公仔"}, {"pictures", pictures}, {"sharePic", sharePic}});
        h.room.backend.setState({{"roomDolls", dolls}});
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        QTRY_COMPARE(r->picArr().size(), pictures.size());
        h.room.backend.requests(true);
        drop(r, "win");
        QTRY_VERIFY(RoomScreenHarness::onScreen(r->firstPageView()->successBgView()));
        RoomImageView *doll = r->firstPageView()->dollImgView();
        QVERIFY(RoomScreenHarness::onScreen(doll));
        QTRY_COMPARE(r->firstPageView()->dollNameLabel()->text(), QStringLiteral("皮卡丘公仔"));
        if (!shown.isEmpty()) {
            QCOMPARE(doll->imageUrl().toString(), RavaveTools::getAvatarPrexifURl() + shown);
            QTRY_VERIFY_WITH_TIMEOUT(doll->hasLoadedImage(), 10000);
            return;
        }
        // Nothing to load: the placeholder stays, and the picture base itself is never asked for.
        QVERIFY(doll->imageUrl().isEmpty());
        QCOMPARE(doll->imageName(), QStringLiteral("HomeCellDefaultImg.png"));
        QVERIFY(h.room.roomCaughtUp(r));
        QCOMPARE(h.room.backend.requestsTo(QStringLiteral("/images/")).size(), 0);
    }

    void resultsAreTakenOncePerGame_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("late"); // after the offer was answered, rather than a replay before it
        QTest::newRow("win replayed") << "USER_CLAW_SUCCESS" << false;
        QTest::newRow("loss replayed") << "USER_CLAW_FAILURE" << false;
        QTest::newRow("win arriving after the decline") << "USER_CLAW_SUCCESS" << true;
        QTest::newRow("loss arriving after the decline") << "USER_CLAW_FAILURE" << true;
    }
    void resultsAreTakenOncePerGame()
    {
        QFETCH(QString, op);
        QFETCH(bool, late);
        const bool win = op == QLatin1String("USER_CLAW_SUCCESS");
        h.config({{"dropMs", 300}, {"waitingForUserTimeout", 2}});
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        const qint64 game = r->gameId().toInteger();
        drop(r, win ? "win" : "lose");
        if (win)
            QTRY_VERIFY(RoomScreenHarness::onScreen(r->firstPageView()->successBgView()));
        else
            QTRY_VERIFY(RoomScreenHarness::onScreen(r->failView()));
        const QJsonObject again{{"roomId", "1011"},
                                {"op", op},
                                {"data", QJsonObject{{"userId", "10001"},
                                                     {"nickName", "测试玩家"},
                                                     {"gameId", game},
                                                     {"dollName", "皮卡丘公仔"}}}};
        QWidget *video = r->firstPageView()->videoControlView();
        auto overlays = [video] { return video->findChildren<QWidget *>("successBgView").size(); };
        auto dialogs = [r] { return r->findChildren<FailView *>().size(); };
        if (!late) {
            // The same result again is not taken a second time: the views on show stay as they are.
            QPointer<QWidget> shown = win ? r->firstPageView()->successBgView() : r->failView();
            h.room.send(again);
            QVERIFY(h.room.roomCaughtUp(r));
            QVERIFY(shown);
            QCOMPARE(win ? r->firstPageView()->successBgView() : r->failView(), shown.data());
            QCOMPARE(overlays(), win ? 1 : 0);
            QCOMPARE(dialogs(), win ? 0 : 1);
            if (win) {
                // A win overlay made anew replaces the one on show.
                r->firstPageView()->showSuccessView();
                QCOMPARE(overlays(), 1);
            }
        }
        // The offer lapses and is declined: the machine is free, nothing of the result is left.
        QTRY_VERIFY_WITH_TIMEOUT(r->roomStatus() == RoomDetailCtrl::StatusFree &&
                                     RoomScreenHarness::onScreen(GameHarness::stateButton(r)),
                                 10000);
        QTRY_COMPARE(overlays(), 0);
        QTRY_COMPARE(dialogs(), 0);
        if (late) {
            // The result comes once more for the declined game: everybody's banner, nothing more.
            QPointer<SuccessAlert> banner = r->successAlert();
            h.room.send(again);
            QTRY_VERIFY(r->successAlert() && r->successAlert() != banner.data());
            QVERIFY(h.room.roomCaughtUp(r));
            QCOMPARE(overlays(), 0);
            QCOMPARE(dialogs(), 0);
            QVERIFY(!r->maskView());
            QVERIFY(!r->tenSecTimer() || !r->tenSecTimer()->isActive());
            QVERIFY(RoomScreenHarness::onScreen(GameHarness::stateButton(r)));
        }
        QCOMPARE(h.requestsTo("room/keep/on/playing"), 1);
    }

    void startAskedWhileTheGameResumesSetsItUpOnce_data()
    {
        QTest::addColumn<QString>("later"); // the request whose reply is held back
        QTest::newRow("the resume answers first") << "room/intend/play";
        QTest::newRow("the start answers first") << "room/playing/game/info";
    }
    void startAskedWhileTheGameResumesSetsItUpOnce()
    {
        QFETCH(QString, later);
        // This player's game runs on the machine, and the room is opened asking to start one (as the
        // machine list's start button does): the resume and the start reply name the same game, whichever
        // comes first.
        auto analytics = std::make_shared<FakeAnalyticsSdk>();
        TalkingDataManager::shareInstance().setSdk(analytics);
        QVERIFY(h.room.grantGame(1011));
        const int asked = h.requestsTo("room/intend/play");
        h.room.backend.setFault("/api/" + later, {{"delayMs", 1000}}, 1);
        ReplyWatch laterReply(MyDataService::shareInstance(), later);
        RoomDetailCtrl *r = h.room.openRoom(1011, RoomEnterOptions{true, false, {}});
        QVERIFY(r);
        QTRY_COMPARE(h.requestsTo("room/intend/play"), asked + 1);
        QTRY_COMPARE(h.requestsTo("room/playing/game/info"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!GameHarness::gamePicture().isNull(), 15000);
        QVERIFY(laterReply.waitFor(1));
        QVERIFY(h.room.roomCaughtUp(r));
        // One game camera view, one video connection.
        QCOMPARE(r->firstPageView()->videoControlView()->findChildren<QWidget *>("wsVideoView").size(), 1);
        int videoOpens = 0;
        for (const FakeAnalyticsSdk::Event &event : analytics->events())
            videoOpens += event.name == QLatin1String("videoSocketOpen");
        QCOMPARE(videoOpens, 1);
        TalkingDataManager::shareInstance().setSdk(nullptr);
    }

    void cameraSwitchWhilePlaying()
    {
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        auto camera = [this] {
            return h.room.backend.control("video", {{"action", "greeting"}}).value("cam_id").toString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!GameHarness::gamePicture().isNull(), 15000);
        QCOMPARE(camera(), QStringLiteral("1"));
        // The camera button switches the video socket to the other camera's address; the picture goes on.
        QVERIFY(h.tap(r->firstPageView()->changeImgView()));
        QCOMPARE(r->currentWSUrlIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(camera(), QStringLiteral("2"), 10000);
        QSignalSpy pictures(&SocketController::share(), &SocketController::pictureShown);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 0, 15000);
        QVERIFY(RoomScreenHarness::onScreen(r->videoView()));
        QVERIFY(h.tap(r->firstPageView()->changeImgView()));
        QCOMPARE(r->currentWSUrlIndex(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(camera(), QStringLiteral("1"), 10000);
    }

    void fewerThanTwoCameraAddresses_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::newRow("one of each") << 1;
        QTest::newRow("none") << 0;
    }
    void fewerThanTwoCameraAddresses()
    {
        QFETCH(int, addresses);
        // The back-end's entry reply with its address lists cut short.
        QJsonObject reply = h.postAs("10001", "room/enter/check", {{"roomId", "1011"}});
        QJsonObject data = reply["data"].toObject();
        QJsonObject machine = data["machineInfo"].toObject();
        for (const char *key : {"cdnPullAddress", "mediaPullAddress"})
            machine.insert(
                key, QJsonArray::fromStringList(machine[key].toVariant().toStringList().mid(0, addresses)));
        data.insert("machineInfo", machine);
        reply.insert("data", data);
        h.room.backend.setFault(
            "/api/room/enter/check",
            {{"body", QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))}}, 1);
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        if (addresses == 0) {
            // No camera to watch or to play over: the video area says so, and no video socket opens.
            QLabel *none = r->firstPageView()->videoControlView()->findChild<QLabel *>("noVideoLabel");
            QTRY_VERIFY(RoomScreenHarness::onScreen(none));
            QVERIFY(!r->player() && !r->videoView());
            QVERIFY(h.tap(r->firstPageView()->changeImgView()));
            QCOMPARE(SocketController::share().getConnectStatus(), SocketController::kStatusClosed);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!GameHarness::gamePicture().isNull(), 15000);
            // One camera: the button has nothing to switch to.
            QVERIFY(h.tap(r->firstPageView()->changeImgView()));
            QCOMPARE(r->currentWSUrlIndex(), 0);
            QVERIFY(RoomScreenHarness::onScreen(r->videoView()));
        }
        QCOMPARE(r->roomStatus(), int(RoomDetailCtrl::StatusPlaying));
        // The game plays on to its result.
        drop(r, "lose");
        QTRY_VERIFY(RoomScreenHarness::onScreen(r->failView()));
    }

    void cameraErrorsOfTheStreamsAfterAGame()
    {
        auto analytics = std::make_shared<FakeAnalyticsSdk>();
        TalkingDataManager::shareInstance().setSdk(analytics);
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        // The players of the room's entry go once the game camera plays; the streams fail from now on.
        QTRY_VERIFY_WITH_TIMEOUT(!r->player() && !r->player2(), 10000);
        for (int camera : {1, 2})
            h.room.backend.setFault(QStringLiteral("/live/WWJ-1011/%1.flv").arg(camera), {{"status", 500}});
        drop(r, "lose");
        QTRY_VERIFY(r->failView());
        QVERIFY(h.tap(r->failView()->cancelButton()));
        // The streams come back with new players; their errors are the room's as well.
        QTRY_VERIFY_WITH_TIMEOUT(r->player(), 10000);
        auto errors = [&analytics] {
            int n = 0;
            for (const FakeAnalyticsSdk::Event &event : analytics->events())
                n += event.name == QLatin1String("livePlayerError");
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(errors() >= 2, 15000);
        QTRY_COMPARE(RoomScreenHarness::alertTexts(),
                     QStringList{QStringLiteral("提示|视频未知错误，请退出房间重试")});
        TalkingDataManager::shareInstance().setSdk(nullptr);
    }

    void countdownWaitsForTheAnswer()
    {
        h.config({{"dropMs", 300}, {"waitingForUserTimeout", 3}});
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        drop(r, "lose");
        QTRY_VERIFY(r->failView());
        // The answer takes longer than the countdown has left: no automatic decline crosses it.
        h.room.backend.setFault("/api/room/keep/on/playing", {{"delayMs", 3500}}, 1);
        QVERIFY(h.tap(r->failView()->againButton()));
        QTRY_VERIFY_WITH_TIMEOUT(r->gameId().toInteger() > 0 &&
                                     GameHarness::padButton(r, FirstPageView::kClawTag) &&
                                     r->roomStatus() == RoomDetailCtrl::StatusPlaying && !r->failView(),
                                 10000);
        // The countdown would have run out while the answer was on its way: it was held, and it is gone.
        QVERIFY(!r->tenSecTimer() || !r->tenSecTimer()->isActive());
        QCOMPARE(h.requestsTo("room/keep/on/playing"), 1);
        QCOMPARE(h.game()["phase"].toString(), QStringLiteral("playing"));
    }

    void notEnoughCoinsInvitesFriends()
    {
        // With sharing on, the alert's second button opens the invitation page.
        ConfigModel::shareInstance()->initWithData(
            QJsonObject{{"otherInfo", QJsonObject{{"shareEnable", 1}}}});
        DataUtil::setRemainCoins(QStringLiteral("19"));
        RoomDetailCtrl *r = h.room.openRoom(1011);
        QVERIFY(r);
        QVERIFY(h.tap(GameHarness::stateButton(r)));
        QTRY_VERIFY(h.customAlert() && h.customAlert()->cancelButton());
        QVERIFY(h.tap(h.customAlert()->cancelButton()));
        QTRY_VERIFY(QByteArray(h.room.navigation->topViewController()->metaObject()->className())
                        .endsWith("MyInvigationCodeCtrl"));
        ConfigModel::shareInstance()->initWithData(
            QJsonObject{{"otherInfo", QJsonObject{{"shareEnable", 0}}}});
    }

private:
    QWidget *window() const { return h.window(); }
};

QTEST_MAIN(TestRoomGame)
#include "tst_room_game.moc"
