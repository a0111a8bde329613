// The room's page actions against the real back-end: the control pad's presses and releases (also
// released away from the button and cancelled by the system), the keyboard standing in for the pad (and
// released whenever the system takes the key away), the claw stopping when the socket drops while
// steering, the share panel after a win with the win's snapshot, the background music and the sound
// effects.
#include "GameHarness.h"

#include "platform/media/AudioPlayer.h"
#include "platform/sdk/FakeShareSdk.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/ui/AlertController.h"
#include "services/ConfigModel.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "widgets/SharePanelView.h"

#include <QApplication>

using namespace clawplay;

namespace {

// WeChat present, so the win offers its share button.
class InstalledWeChat final : public WeChatApi
{
public:
    bool isInstalled() const override { return true; }
    bool registerApp(const QString &) override { return true; }
    bool sendAuthRequest(const WeChatAuthRequest &) override { return false; }
    bool sendPayRequest(const WeChatPayRequest &) override { return false; }
    bool handleOpenUrl(const QUrl &, const AnswerHandler &) override { return false; }
};

} // namespace

class TestRoomPad : public QObject
{
    Q_OBJECT
private:
    GameHarness h;

    RoomDetailCtrl *openAndStart(const QJsonValue &roomId = 1011)
    {
        RoomDetailCtrl *r = h.room.openRoom(roomId);
        if (!r || !QTest::qWaitFor([&] { return h.tap(GameHarness::stateButton(r)); }, 10000))
            return nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return r->gameId().toInteger() > 0 && GameHarness::padButton(r, FirstPageView::kClawTag);
                },
                10000))
            return nullptr;
        return r;
    }
    QStringList soundsPlaying(RoomDetailCtrl *r) const
    {
        QStringList out;
        for (AudioPlayer *player : r->findChildren<AudioPlayer *>()) {
            if (player->objectName().startsWith(QLatin1String("soundEffect:")) && player->isPlaying())
                out.append(player->objectName().mid(12));
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(h.room.start()); }
    void init()
    {
        h.room.reset();
        DataUtil::setCurUserVoiceSwitch(QStringLiteral("1"));
        DataUtil::setCurUserBgmSwitch(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(h.room.socketOpen(), 10000);
    }
    void cleanup() { h.room.closeAlerts(); }

    void pressAndRelease_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("up") << int(FirstPageView::kUpTag) << QStringList{"UP_KEYDOWN", "UP_KEYUP"};
        QTest::newRow("down") << int(FirstPageView::kDownTag) << QStringList{"DOWN_KEYDOWN", "DOWN_KEYUP"};
        QTest::newRow("left") << int(FirstPageView::kLeftTag) << QStringList{"LEFT_KEYDOWN", "LEFT_KEYUP"};
        QTest::newRow("right") << int(FirstPageView::kRightTag)
                               << QStringList{"RIGHT_KEYDOWN", "RIGHT_KEYUP"};
        QTest::newRow("claw") << int(FirstPageView::kClawTag) << QStringList{"CLAW_KEYDOWN"};
    }
    void pressAndRelease()
    {
        QFETCH(int, tag);
        QFETCH(QStringList, sent);
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        QWidget *button = h.press(r, tag);
        QVERIFY(button);
        // The press plays its sound at once; a room update that crosses the game reply may rebuild the pad
        // (and its players) later, so the sound is checked before anything else runs.
        QVERIFY(soundsPlaying(r).contains(tag == FirstPageView::kClawTag ? "claw" : "button"));
        QTRY_COMPARE(h.controlsReceived(), sent.mid(0, 1));
        GameHarness::release(button);
        QTRY_COMPARE(h.controlsReceived(), sent);
        if (tag == FirstPageView::kClawTag) // the countdown goes as soon as the claw drops
            QVERIFY(!RoomScreenHarness::onScreen(r->firstPageView()->thirtySecLabel()));
    }

    void releaseAwayOrCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("released away from the button") << "away";
        QTest::newRow("window loses focus") << "deactivate";
        QTest::newRow("touch cancelled") << "cancel";
    }
    void releaseAwayOrCancelled()
    {
        QFETCH(QString, how);
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        QWidget *button = h.press(r, FirstPageView::kLeftTag);
        QVERIFY(button);
        QTRY_VERIFY(h.game()["held"].toInt() != 0);
        if (how == "away") {
            GameHarness::release(button, QPoint(5, 5));
        } else if (how == "deactivate") {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(window(), &deactivate);
        } else {
            QTouchEvent cancel(QEvent::TouchCancel);
            QApplication::sendEvent(button, &cancel);
        }
        // The claw stops: the key-up reached the server, once.
        QTRY_COMPARE(h.controlsReceived(), (QStringList{"LEFT_KEYDOWN", "LEFT_KEYUP"}));
        QTRY_COMPARE(h.game()["held"].toInt(), 0);
        GameHarness::release(button);
        QVERIFY(h.room.serverCaughtUp());
        QCOMPARE(h.controlsReceived().size(), 2);
    }

    void padWithoutGameSendsNothing()
    {
        RoomDetailCtrl *r = h.room.openRoom(1011);
        QVERIFY(r);
        r->setGameId(QJsonValue(0));
        r->firstPageView()->creatControlView();
        QWidget *up = GameHarness::padButton(r, FirstPageView::kUpTag);
        QVERIFY(up);
        QTest::mousePress(up, Qt::LeftButton);
        QTest::mouseRelease(up, Qt::LeftButton);
        QVERIFY(soundsPlaying(r).isEmpty());
        QVERIFY(h.room.serverCaughtUp());
        QVERIFY(h.controlsReceived().isEmpty());
    }

    void keyboardSteersAndDrops()
    {
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        QWindow *handle = window()->windowHandle();
        QVERIFY(handle);
        QTest::keyPress(handle, Qt::Key_Up);
        QTRY_COMPARE(h.controlsReceived(), QStringList{"UP_KEYDOWN"});
        QVERIFY(static_cast<QAbstractButton *>(GameHarness::padButton(r, FirstPageView::kUpTag))->isDown());
        // A held key repeats on a desktop; the claw gets one press.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(window(), &repeat);
        QTest::keyRelease(handle, Qt::Key_Up);
        QTRY_COMPARE(h.controlsReceived(), (QStringList{"UP_KEYDOWN", "UP_KEYUP"}));
        QTest::keyClick(handle, Qt::Key_Space);
        QTRY_COMPARE(h.controlsReceived(), (QStringList{"UP_KEYDOWN", "UP_KEYUP", "CLAW_KEYDOWN"}));
    }

    void keyboardReleasesWhenTheKeyIsTakenAway_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window loses focus") << "deactivate";
        QTest::newRow("alert comes up") << "alert";
        // A notice takes no focus: only its coming up over the room ends the key.
        QTest::newRow("notice comes up") << "notice";
        QTest::newRow("room left") << "leave";
        QTest::newRow("another screen comes over the room") << "cover";
        QTest::newRow("game over") << "drop";
    }
    void keyboardReleasesWhenTheKeyIsTakenAway()
    {
        QFETCH(QString, how);
        h.config({{"dropMs", 100}});
        QPointer<RoomDetailCtrl> r = openAndStart();
        QVERIFY(r);
        QWindow *handle = window()->windowHandle();
        QTest::keyPress(handle, Qt::Key_Left);
        QTRY_VERIFY(h.game()["held"].toInt() != 0);
        QStringList sent{"LEFT_KEYDOWN", "LEFT_KEYUP"};
        QPointer<CustomAlert> notice;
        if (how == "deactivate") {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(window(), &deactivate);
        } else if (how == "alert") {
            RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("网络不可用"));
        } else if (how == "notice") {
            notice = CustomAlert::showNotice(QSize(285, 174), QStringLiteral("提示"),
                                             QStringLiteral("网络不可用"), QStringLiteral("确定"));
        } else if (how == "leave") {
            r->backAction();
        } else if (how == "cover") {
            h.room.navigation->pushViewController(new ViewController, false);
            h.room.navigation->finishTransition();
        } else {
            // Space drops the claw while the arrow is still down; the win takes the pad away under it.
            h.forceResult("win");
            QTest::keyPress(handle, Qt::Key_Space);
            QTest::keyRelease(handle, Qt::Key_Space);
            sent = QStringList{"LEFT_KEYDOWN", "CLAW_KEYDOWN", "LEFT_KEYUP"};
            QTRY_VERIFY_WITH_TIMEOUT(GameHarness::againButton(r), 10000);
        }
        // The claw stops: the key-up reached the server, and the pad's button is up again.
        QTRY_COMPARE(h.controlsReceived(), sent);
        QTRY_COMPARE(h.game()["held"].toInt(), 0);
        if (r) {
            QVERIFY(r->keysHeld().isEmpty());
            if (QWidget *left = GameHarness::padButton(r, FirstPageView::kLeftTag))
                QVERIFY(!static_cast<QAbstractButton *>(left)->isDown());
        }
        // Letting the key go afterwards sends nothing more; under the alert no other key steers either.
        QTest::keyRelease(handle, Qt::Key_Left);
        if (how == "alert" || how == "notice") {
            QTest::keyPress(handle, Qt::Key_Right);
            QTest::keyRelease(handle, Qt::Key_Right);
        }
        QVERIFY(h.room.serverCaughtUp());
        QCOMPARE(h.controlsReceived(), sent);
        if (notice)
            notice->hideCustomAlert();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window(), &activate);
    }

    void keyHeldToTheEndOfAGameDoesNotSwallowTheNextPress()
    {
        h.config({{"dropMs", 100}});
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        const qint64 firstGame = r->gameId().toInteger();
        QWindow *handle = window()->windowHandle();
        // The arrow held through a win: the pad goes away under it, then the key comes up.
        QTest::keyPress(handle, Qt::Key_Left);
        QTRY_VERIFY(h.game()["held"].toInt() != 0);
        h.forceResult("win");
        QTest::keyClick(handle, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(GameHarness::againButton(r), 10000);
        QTest::keyRelease(handle, Qt::Key_Left);
        QVERIFY(h.tap(GameHarness::againButton(r)));
        QTRY_VERIFY_WITH_TIMEOUT(
            r->gameId().toInteger() > firstGame && GameHarness::padButton(r, FirstPageView::kLeftTag), 10000);
        // The next game's first press of that key steers.
        QTest::keyPress(handle, Qt::Key_Left);
        QTRY_COMPARE(h.controlsReceived().count("LEFT_KEYDOWN"), 2);
        QTRY_VERIFY(h.game()["held"].toInt() != 0);
        QTest::keyRelease(handle, Qt::Key_Left);
        QTRY_COMPARE(h.game()["held"].toInt(), 0);
    }

    void socketDropWhileSteeringStopsTheClaw()
    {
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        QWidget *right = h.press(r, FirstPageView::kRightTag);
        QVERIFY(right);
        QTRY_VERIFY(h.game()["held"].toInt() != 0);
        // The room socket drops with the button still held; the client connects again by itself.
        auto attempts = [this] {
            return h.room.backend.control(QStringLiteral("roomsocket/log"))
                .value(QStringLiteral("data"))
                .toObject()
                .value(QStringLiteral("attempts"))
                .toArray()
                .size();
        };
        const qsizetype before = attempts();
        h.room.backend.control("roomsocket/drop", {{"userId", "10001"}});
        QTRY_VERIFY_WITH_TIMEOUT(attempts() > before, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h.room.socketOpen() && h.room.connectionsIn("1011") == 1, 10000);
        // The server let go of the keys with the connection: the claw stands still.
        QCOMPARE(h.game()["held"].toInt(), 0);
        const double x = h.game()["clawX"].toDouble();
        QVERIFY(h.room.serverCaughtUp());
        QCOMPARE(h.game()["clawX"].toDouble(), x);
        GameHarness::release(right);
    }

    void cameraButtonPlaysItsSound_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("watching") << false;
        QTest::newRow("playing") << true;
    }
    void cameraButtonPlaysItsSound()
    {
        QFETCH(bool, playing);
        RoomDetailCtrl *r = playing ? openAndStart() : h.room.openRoom(1011);
        QVERIFY(r);
        QTRY_VERIFY(soundsPlaying(r).isEmpty()); // the start button's own sound is over
        QVERIFY(h.tap(r->firstPageView()->changeImgView()));
        QVERIFY(soundsPlaying(r).contains("button"));
        DataUtil::setCurUserVoiceSwitch(QStringLiteral("0"));
        for (AudioPlayer *player : r->findChildren<AudioPlayer *>()) {
            if (player->objectName().startsWith(QLatin1String("soundEffect:")))
                delete player;
        }
        QVERIFY(h.tap(r->firstPageView()->changeImgView()));
        QVERIFY(soundsPlaying(r).isEmpty());
    }

    void sharePanelSharesTheWin()
    {
        WeChatApi::setInstance(std::make_unique<InstalledWeChat>());
        ConfigModel::shareInstance()->initWithData(
            QJsonObject{{"otherInfo", QJsonObject{{"successShare", 1}, {"shareEnable", 1}}}});
        auto fake = std::make_shared<FakeShareSdk>();
        ShareInstance::shareInstance().setSdk(fake);
        h.config({{"dropMs", 100}});
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        h.forceResult("win");
        QWidget *claw = h.press(r, FirstPageView::kClawTag);
        QVERIFY(claw);
        GameHarness::release(claw);
        QWidget *share = nullptr;
        QTRY_VERIFY((share = r->firstPageView()->againView()
                                 ? r->firstPageView()->againView()->findChild<QWidget *>("shareButton")
                                 : nullptr));
        // Tapped at once, before the delayed snapshot would have been taken.
        QVERIFY(h.tap(share));
        QTRY_VERIFY(r->shareCtrlView() && RoomScreenHarness::onScreen(r->shareCtrlView()));
        QTRY_COMPARE(r->shareCtrlView()->y() + r->shareCtrlView()->height(), window()->height());
        QVERIFY(!r->snapImg().isNull());
        // Sharing declines the next game.
        QTRY_VERIFY_WITH_TIMEOUT(!h.game().contains("userId"), 10000);
        fake->expectShare(ShareSdk::WechatSession);
        QVERIFY(h.tap(r->shareCtrlView()->buttonWithTag(SharePanelView::WeChatTag)));
        QTRY_COMPARE(fake->calls().size(), 1);
        QVERIFY(!fake->calls().first().params.images.value<QImage>().isNull());
        QTRY_VERIFY(!r->shareCtrlView());
        QVERIFY(!r->firstPageView()->successBgView());
        ShareInstance::shareInstance().setSdk(nullptr);
        WeChatApi::setInstance(nullptr);
        ConfigModel::shareInstance()->initWithData(QJsonValue());
    }

    void soundSwitches_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("music");
        QTest::newRow("both on") << "1"
                                 << "1";
        QTest::newRow("sounds off") << "0"
                                    << "1";
        QTest::newRow("music off") << "1"
                                   << "0";
    }
    void soundSwitches()
    {
        QFETCH(QString, voice);
        QFETCH(QString, music);
        DataUtil::setCurUserVoiceSwitch(voice);
        DataUtil::setCurUserBgmSwitch(music);
        RoomDetailCtrl *r = openAndStart();
        QVERIFY(r);
        AudioPlayer *player = r->musicPlayer();
        QCOMPARE(player != nullptr, music != "0");
        if (player) {
            // Room 1011 plays the fourth tune (1011 mod 4 + 1), and it is one of ours.
            QCOMPARE(player->source(), QUrl("qrc:/sounds/room04.wav"));
            QVERIFY(player->isPlaying());
        }
        QWidget *claw = h.press(r, FirstPageView::kClawTag);
        QVERIFY(claw);
        QCOMPARE(soundsPlaying(r).contains("claw"), voice != "0");
        QVERIFY(soundsPlaying(r).size() <= 2);
        GameHarness::release(claw);
        // The music is switched off in the settings while it plays; leaving the room still stops it.
        DataUtil::setCurUserBgmSwitch(QStringLiteral("0"));
        r->exitRoom();
        QVERIFY(!player || !player->isPlaying());
    }

    void everySoundIsShipped_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"button", "claw", "success", "failure", "room01", "room02", "room03", "room04"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everySoundIsShipped()
    {
        QFETCH(QString, name);
        QVERIFY(!AudioPlayer::resourceFor(name, "mp3").isEmpty());
        QVERIFY(AudioPlayer::resourceFor("../" + name, "mp3").isEmpty());
    }

private:
    QWidget *window() const { return h.window(); }
};

QTEST_MAIN(TestRoomPad)
#include "tst_room_pad.moc"
