/*
 * Puts the permission prompts and the push notice card on a real window and checks what the player
 * sees and what gets stored. A fake media provider stands in for the system: a test writes into
 * m_media the state reported before asking and the answer that asking yields, then triggers a
 * request or taps a prompt. The outcome is read back from callbacks, from values kept by DataUtil
 * and from the alerts on screen. GetAuthManager is one shared object that outlives the tests, so
 * init and cleanup bring it, the provider and the window back to a known start. Prompts close and
 * answers arrive later through the event loop, which is why those checks poll and hold cards and
 * masks in QPointer.
 */
#include "StoreTestAccess.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/SwitchControl.h"
#include "services/DataUtil.h"
#include "widgets/GetAuthManager.h"
#include "widgets/InputAuthView.h"
#include "widgets/MaskView.h"
#include "widgets/MediaAccess.h"
#include "widgets/MicAuthView.h"
#include "widgets/PushAlertView.h"
#include "widgets/QVAuthTool.h"

#include "Alerts.h"
#include "FakeMediaAccess.h"
#include "Screenshots.h"
#include "platform/ui/AlertController.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace clawplay;

using State = MediaAccess::State;
using Source = MediaAccess::Source;
// Test data columns store and fetch their values by meta type, so State has to be declared as one.
// The macro belongs at global scope, hence the fully qualified name.
Q_DECLARE_METATYPE(clawplay::MediaAccess::State)

class TestAuthPrompts : public QObject
{
    Q_OBJECT

private slots:
    // HOME, the choice of store and the test mode are set before the reload, so that the reload
    // already works under them.
    void initTestCase()
    {
        // The stored answers go under this executable's own home: a shared ~/.qttest would let two runs of
        // this test at once (two build trees) see each other's answers.
        const QString home = qEnvironmentVariable("CLAWPLAY_TEST_HOME");
        // The named directory is wiped first, so answers kept from an earlier run cannot leak in;
        // the variable must therefore name a directory that may be thrown away. Without it HOME
        // stays as it is and just the test mode keeps the stored answers apart.
        if (!home.isEmpty()) {
            QDir(home).removeRecursively();
            QVERIFY(QDir().mkpath(home));
            qputenv("HOME", home.toUtf8());
        }
        qputenv("CLAWPLAY_SECURE_STORE", "file");
        QStandardPaths::setTestModeEnabled(true);
        DataUtilTestAccess::reload();
        // With animations off, the geometry and visibility checks made right after a show see the
        // final state.
        Animations::setEnabled(false);
    }
    void init()
    {
        // The provider is shared with MediaAccess: the test keeps its own pointer, so states and
        // answers written to m_media after this are the ones the prompts meet.
        m_media = std::make_shared<FakeMediaAccess>();
        MediaAccess::setProvider(m_media);
        m_window = std::make_unique<Window>();
        auto *screen = new QLabel(QStringLiteral("房间"), m_window->screenLayer());
        screen->setAlignment(Qt::AlignCenter);
        screen->setStyleSheet(QStringLiteral("background: #f3f6f8;"));
        screen->setGeometry(m_window->rect());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Overwrites what the previous test stored, so a later check for the marker proves that
        // this test's own press wrote it.
        DataUtil::storeObjectWithKey(GetAuthManager::kFirstGetAuthKey, QString());
    }
    // Prompts are hidden while their window still exists, and the window goes last.
    void cleanup()
    {
        dismissAlerts();
        auto *manager = GetAuthManager::shareInstance();
        manager->hideMicrAuthView();
        manager->hideInputAuthView();
        // The blocks set by the tests capture a local counter by reference. Left on the shared
        // manager, a block would outlive that counter.
        manager->setGetAuthSuccessBlock({});
        manager->setIsSendNotification(false);
        m_window.reset();
        // Objects given to deleteLater are destroyed here, so they do not linger into the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // `state` is what the system reports at first and `answer` what asking yields; `picker` and
    // `cameraStatus` are the expected results. In these rows 0 stands for granted, 1 for refused,
    // 2 for restricted or unknown and 3 for a source the device lacks.
    void authToolStatus_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<State>("state");
        QTest::addColumn<State>("answer");
        QTest::addColumn<uint>("picker");
        QTest::addColumn<uint>("cameraStatus");
        QTest::newRow("granted") << true << true << State::Granted << State::Granted << 0u << 0u;
        QTest::newRow("refused") << true << true << State::Denied << State::Granted << 1u << 1u;
        QTest::newRow("restricted") << true << true << State::Restricted << State::Granted << 2u << 2u;
        QTest::newRow("not yet asked, then granted")
            << true << true << State::NotDetermined << State::Granted << 0u << 0u;
        // Not yet asked is not granted: the answer to the question decides.
        QTest::newRow("not yet asked, then refused")
            << true << true << State::NotDetermined << State::Denied << 1u << 1u;
        // An answer that settles nothing is reported like a refusal, as 1.
        QTest::newRow("not yet asked, still undecided")
            << true << true << State::NotDetermined << State::NotDetermined << 1u << 1u;
        // An unknown state still gives an answer, never silence.
        QTest::newRow("unknown state") << true << true << State::Unknown << State::Granted << 2u << 2u;
        // The photo library alone is enough for the picker, which still reports 0, while the
        // camera request reports 3. With both sources gone, as in the next row, the picker reports
        // 3 too.
        QTest::newRow("no camera") << false << true << State::Granted << State::Granted << 0u << 3u;
        QTest::newRow("no camera, no photos")
            << false << false << State::Granted << State::Granted << 3u << 3u;
    }
    void authToolStatus()
    {
        QFETCH(bool, camera);
        QFETCH(bool, photos);
        QFETCH(State, state);
        QFETCH(State, answer);
        QFETCH(uint, picker);
        QFETCH(uint, cameraStatus);
        // Both sources get the same state and answer, so just the availability flags can make the
        // two results of a row differ.
        m_media->available[Source::Camera] = camera;
        m_media->available[Source::PhotoLibrary] = photos;
        for (Source source : {Source::Camera, Source::PhotoLibrary}) {
            m_media->states[source] = state;
            m_media->answers[source] = answer;
        }
        // Lists keep each call, so a callback that had already come twice would show as a second
        // entry and fail the comparison.
        QList<uint> pickerAnswers;
        QList<uint> cameraAnswers;
        QVAuthTool::requestImagePickerAuthorization([&](unsigned status) { pickerAnswers << status; });
        QVAuthTool::requestCameraAuthorization([&](unsigned status) { cameraAnswers << status; });
        // Answers come later on the main thread, never inside the call.
        QVERIFY(pickerAnswers.isEmpty() && cameraAnswers.isEmpty());
        QTRY_COMPARE(pickerAnswers, QList<uint>{picker});
        QTRY_COMPARE(cameraAnswers, QList<uint>{cameraStatus});
        QVAuthTool::executeCallback({}, 0); // an empty callback is skipped
    }

    // The figures assume a window of 375 x 667. The card of 287 x 371 is centred on it at (44,
    // 148). The button's place is relative to the card: (287 - 182) / 2 is 52 after integer
    // division.
    void micPromptLayout()
    {
        auto *manager = GetAuthManager::shareInstance();
        manager->showMicrAuthView();
        MicAuthView *card = manager->micAuthView();
        QVERIFY(card && card->isVisible());
        // The card hangs on the window itself, not on the screen layer that holds the room.
        QCOMPARE(card->parentWidget(), m_window.get());
        QCOMPARE(card->geometry(), QRect((375 - 287) / 2, (667 - 371) / 2, 287, 371));
        QCOMPARE(manager->micMaskView()->alpha(), 0.3);
        QCOMPARE(manager->micMaskView()->geometry(), m_window->rect());
        QCOMPARE(card->nextButton()->text(), QStringLiteral("下一步"));
        QCOMPARE(card->nextButton()->geometry(), QRect((287 - 182) / 2, 258, 182, 45));
        QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("MicAuthView")).isEmpty());
    }

    // `tip` expects the alert that sends the player to the settings, `success` a call of the
    // success block. The alert belongs to a permission refused earlier; a refusal given just now
    // closes the prompt without it.
    void micAnswers_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<State>("answer");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<bool>("success");
        QTest::newRow("refused") << State::Denied << State::Granted << true << false;
        // A permission that was there already closes the prompt without calling the block; the
        // block reports one granted through this prompt.
        QTest::newRow("granted") << State::Granted << State::Granted << false << false;
        QTest::newRow("asked, granted") << State::NotDetermined << State::Granted << false << true;
        QTest::newRow("asked, refused") << State::NotDetermined << State::Denied << false << false;
        QTest::newRow("restricted") << State::Restricted << State::Granted << false << false;
        QTest::newRow("unknown") << State::Unknown << State::Granted << false << false;
    }
    void micAnswers()
    {
        QFETCH(State, state);
        QFETCH(State, answer);
        QFETCH(bool, tip);
        QFETCH(bool, success);
        m_media->states[Source::Microphone] = state;
        m_media->answers[Source::Microphone] = answer;
        auto *manager = GetAuthManager::shareInstance();
        int successes = 0;
        manager->setGetAuthSuccessBlock([&successes] { ++successes; });
        manager->showMicrAuthView();
        // The card and its mask are destroyed after the press, so they are watched through
        // QPointer, which turns null then.
        QPointer<MicAuthView> card = manager->micAuthView();
        QPointer<MaskView> mask = manager->micMaskView();
        QTest::mouseClick(card->nextButton(), Qt::LeftButton);

        // Whatever the state, the prompt leaves the screen.
        QTRY_VERIFY(!card && !mask);
        QCOMPARE(successes, success ? 1 : 0);
        // The marker is stored in each row, refusals included: it records that the prompt was
        // answered, not how.
        QCOMPARE(DataUtil::objectOfKey(GetAuthManager::kFirstGetAuthKey).toString(), QStringLiteral("xxxxx"));
        const QList<AlertController *> alerts = visibleAlerts();
        QCOMPARE(!alerts.isEmpty(), tip);
        if (tip) {
            QCOMPARE(alerts.first()->title(), QStringLiteral("提示"));
            QCOMPARE(alerts.first()->message(),
                     QStringLiteral("为了您的用户体验，请前往设置，选择Zendoro，打开麦克风功能！"));
        }
    }

    // The device setting is kept as the string "1" or "0". `flip` presses the switch once before
    // confirming, so a stored "1" with a flip must end as "0".
    void inputPrompt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("sendNotification");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on, kept, notify") << "1" << false << true << "1";
        QTest::newRow("off, switched on") << "0" << true << false << "1";
        QTest::newRow("on, switched off, notify") << "1" << true << true << "0";
    }
    void inputPrompt()
    {
        QFETCH(QString, stored);
        QFETCH(bool, flip);
        QFETCH(bool, sendNotification);
        QFETCH(QString, expected);
        // The setting is stored before the prompt is shown, because the switch must come up in the
        // stored position.
        DataUtil::setHasInputDevice(stored);
        auto *manager = GetAuthManager::shareInstance();
        manager->setIsSendNotification(sendNotification);
        int successes = 0;
        manager->setGetAuthSuccessBlock([&successes] { ++successes; });
        manager->showInputAuthView();
        QPointer<InputAuthView> card = manager->inputAuthView();
        QVERIFY(card);
        QCOMPARE(manager->inputMaskView()->alpha(), 0.5);
        QCOMPARE(card->switchUi()->isOn(), stored == QLatin1String("1"));
        QCOMPARE(card->switchUi()->geometry(), QRect((287 - 60) / 2, 253, 60, 30));
        QCOMPARE(card->btn()->text(), QStringLiteral("确定"));
        // The picture has one fixed name, so a single row takes it and later rows do not overwrite
        // it.
        if (stored == QLatin1String("1") && !flip)
            QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("InputAuthView")).isEmpty());
        if (flip)
            QTest::mouseClick(card->switchUi(), Qt::LeftButton);
        QTest::mouseClick(card->btn(), Qt::LeftButton);
        QTRY_VERIFY(!card);
        QCOMPARE(DataUtil::hasInputDevice(), expected);
        // The block depends on the notification flag, not on the switch: the last row turns the
        // device off and still counts one success.
        QCOMPARE(successes, sendNotification ? 1 : 0);
        QCOMPARE(DataUtil::objectOfKey(GetAuthManager::kFirstGetAuthKey).toString(), QStringLiteral("xxxxx"));
    }

    // Both prompts are up at once and one is hidden; a mask shared between them would vanish under
    // the other prompt or stay behind.
    void eachPromptKeepsItsOwnMask()
    {
        auto *manager = GetAuthManager::shareInstance();
        manager->showMicrAuthView();
        manager->showInputAuthView();
        QPointer<MaskView> micMask = manager->micMaskView();
        QPointer<MaskView> inputMask = manager->inputMaskView();
        QVERIFY(micMask && inputMask && micMask != inputMask);
        manager->hideInputAuthView();
        QTRY_VERIFY(!inputMask);
        // The microphone prompt is still up, over its own mask.
        QVERIFY(micMask && micMask->isVisible());
        QVERIFY(manager->micAuthView()->isVisible());
        // The point (5, 5) lies outside the card, which starts at (44, 148), so the topmost widget
        // there has to be the microphone mask.
        QCOMPARE(m_window->childAt(5, 5), micMask.data());
        manager->hideMicrAuthView();
        QTRY_VERIFY(!micMask);
    }

    // The microphone starts undecided and the answer is a grant, so a second question would show
    // up as a second success.
    void aDoubleTapOnNextAsksOnce()
    {
        m_media->states[Source::Microphone] = State::NotDetermined;
        m_media->answers[Source::Microphone] = State::Granted;
        auto *manager = GetAuthManager::shareInstance();
        int successes = 0;
        manager->setGetAuthSuccessBlock([&successes] { ++successes; });
        manager->showMicrAuthView();
        QPointer<MicAuthView> card = manager->micAuthView();
        QPushButton *next = card->nextButton();
        // The spot is worked out in window coordinates before the first tap, so the second tap
        // lands in the same place whatever the first has done to the card.
        const QPoint point = next->mapTo(m_window.get(), next->rect().center());
        QVERIFY(tapWindow(m_window.get(), point));
        QVERIFY(tapWindow(m_window.get(), point)); // before the answer has come
        QTRY_VERIFY(!card);
        // The card may close before a second answer would arrive; the extra wait gives such an
        // answer time to be counted.
        QTest::qWait(50);
        QCOMPARE(successes, 1);
    }

    void pushAlertNotice()
    {
        // The window is the parent and deletes the card in cleanup. The flag `true` picks the
        // notice form, with two lines of text and no gifts.
        auto *card = new PushAlertView(QRect(45, 150, 285, 330), true, {}, m_window.get());
        card->setTitle(QStringLiteral("系统通知"));
        card->setS1(QStringLiteral("圣诞快乐"));
        card->setS2(QStringLiteral("送您一份节日礼物"));
        int pressed = 0;
        card->setPushEventBlock([&pressed] { ++pressed; });
        card->show();
        QCOMPARE(card->tipLabel()->text(), QStringLiteral("系统通知"));
        QCOMPARE(card->label1()->text(), QStringLiteral("圣诞快乐"));
        QCOMPARE(card->label2()->text(), QStringLiteral("送您一份节日礼物"));
        QCOMPARE(card->button()->text(), QStringLiteral("去送礼物吧"));
        // The button is centred and ends 18 above the card's lower edge: x is 55 and y is 330 - 18
        // - 42 = 270.
        QCOMPARE(card->button()->geometry(), QRect((285 - 175) / 2, 330 - 18 - 42, 175, 42));
        QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("PushAlertView_Notice")).isEmpty());
        QTest::mouseClick(card->button(), Qt::LeftButton);
        QCOMPARE(pressed, 1);
    }

    // The gift form of the card. The count comes once as a string and otherwise as a number, and
    // both kinds must read as "x" and the count.
    void pushAlertGifts()
    {
        // Gift pictures are not reachable here: each keeps its placeholder.
        const QJsonArray gifts{QJsonObject{{"giftImg", "/nowhere/a.png"}, {"giftNum", 2}},
                               QJsonObject{{"giftImg", "/nowhere/b.png"}, {"giftNum", "10"}},
                               QJsonObject{{"giftImg", "/nowhere/c.png"}, {"giftNum", 1}}};
        auto *card = new PushAlertView(QRect(45, 150, 285, 330), false, gifts, m_window.get());
        card->setTitle(QStringLiteral("恭喜获得"));
        card->setS1(QStringLiteral("礼物已放入您的背包"));
        card->show();
        QCOMPARE(card->button()->text(), QStringLiteral("知道了"));
        QCOMPARE(card->giftViews().size(), 3);
        // Three pictures of 53 leave 126 for four gaps, 31 each after integer division, so they
        // start at x 31, 115 and 199.
        const int gap = (285 - 53 * 3) / 4;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(card->giftViews().at(i)->geometry(), QRect(gap + (gap + 53) * i, 130, 53, 53));
        QCOMPARE(card->giftViews().at(0)->findChildren<QLabel *>().last()->text(), QStringLiteral("x2"));
        QCOMPARE(card->giftViews().at(1)->findChildren<QLabel *>().last()->text(), QStringLiteral("x10"));
        QVERIFY(!card->giftViews().at(0)->pixmap().isNull());
        // The second line of text belongs to the notice form and is not created here.
        QVERIFY(!card->label2());
        QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("PushAlertView_Gifts")).isEmpty());
        // No block set: a press does nothing.
        QTest::mouseClick(card->button(), Qt::LeftButton);
    }

private:
    // Also held by MediaAccess; replaced in init, so no state or answer carries over from one test
    // to the next.
    std::shared_ptr<FakeMediaAccess> m_media;
    std::unique_ptr<Window> m_window;
};

QTEST_MAIN(TestAuthPrompts)
#include "tst_authprompts.moc"
