// The application delegate: first screen, network monitor, WeChat answers and the code-for-token
// exchange, push registration and payloads, lifecycle hooks.
#include "LaunchHarness.h"

#include "ReachabilityTestAccess.h"
#include "app/AppDelegate.h"
#include "platform/core/AppState.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Reachability.h"
#include "platform/sdk/CustomerServiceClient.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/NotificationPermission.h"
#include "platform/sdk/PushClient.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "room/ChatSocketController.h"
#include "services/DataUtil.h"
#include "signin/AdCtrlViewController.h"
#include "signin/SelectLoginCtrl.h"
#include "wallet/MyCoinCtrl.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"
#include "widgets/ScreenRotationViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <QTest>
#include <stdexcept>

using namespace clawplay;

// Drives the delegate through real launches against one back-end process shared by the whole
// class. QtTest calls init() and cleanup() around each data row, so every row starts with empty
// stores and no running client. Results that arrive through the event loop are awaited with the
// QTRY macros; a plain QCOMPARE is for what must hold at that moment.
class TestAppDelegate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes QtTest skip the test functions, which could not run without the
        // back-end.
        QVERIFY(m_harness.startBackend());
        // Gives the tests a known network state to start from; processEvents() delivers what the
        // report queued.
        ReachabilityTestAccess::report(Reachability::ReachableViaWiFi);
        QCoreApplication::processEvents();
    }
    void init() { m_harness.resetAll(); }
    // Runs after a failed row too, so a check that returned early leaves no client behind.
    void cleanup() { m_harness.quit(); }

    // The launch page is expected only when an advert is stored together with a trace of an
    // earlier sign-in, either the message or the kind. An advert alone or a sign-in alone leads to
    // the login choice.
    void firstScreen_data()
    {
        QTest::addColumn<QString>("adDic");
        QTest::addColumn<QString>("autoLoginMsg");
        QTest::addColumn<QString>("autoLoginType");
        QTest::addColumn<bool>("launchPage");
        const QString ad = QStringLiteral(R"({"adPic":["ad.png"],"duration":3,"type":1})");
        QTest::newRow("nothing stored") << QString() << QString() << QString() << false;
        QTest::newRow("advert, no sign-in") << ad << QString() << QString() << false;
        QTest::newRow("sign-in, no advert")
            << QString() << QStringLiteral(R"({"loginName":"x"})") << QStringLiteral("0") << false;
        QTest::newRow("advert and phone sign-in")
            << ad << QStringLiteral(R"({"loginName":"x"})") << QStringLiteral("0") << true;
        // The kind is enough without a stored message.
        QTest::newRow("advert and WeChat kind only") << ad << QString() << QStringLiteral("1") << true;
    }
    void firstScreen()
    {
        QFETCH(QString, adDic);
        QFETCH(QString, autoLoginMsg);
        QFETCH(QString, autoLoginType);
        QFETCH(bool, launchPage);
        // The gateway is held back so that the chain does not move on while we look.
        m_harness.backend().setFault(QStringLiteral("/gateway/rest/notice"), {{"delayMs", 3000}});
        // Written before launch(), because the delegate chooses the first screen from these values
        // while it starts.
        DataUtil::setAdDic(adDic);
        DataUtil::setAutoLoginMsg(autoLoginMsg);
        DataUtil::setAutoLoginType(autoLoginType);
        // Stored as "0" so that the "1" expected below can only come from the launch.
        DataUtil::setCurUserBgmSwitch(QStringLiteral("0"));
        DataUtil::setisAdTurnBack(QStringLiteral("TURN"));
        m_harness.launch();

        auto *root =
            qobject_cast<NavigationController *>(m_harness.delegate()->window()->rootViewController());
        // Stops the test here if the root is of another type, before the pointer is used.
        QVERIFY(root);
        QVERIFY(root->isNavigationBarHidden());
        // The two checks mirror each other: with `launchPage` true the top screen must be the
        // advert and must not be the login choice, and the other way round.
        QCOMPARE(qobject_cast<AdCtrlViewController *>(root->topViewController()) != nullptr, launchPage);
        QCOMPARE(qobject_cast<SelectLoginCtrl *>(root->topViewController()) != nullptr, !launchPage);
        // Music and sound are switched on at every launch; the advert's return mark is cleared.
        QCOMPARE(DataUtil::curUserBgmSwitch(), QStringLiteral("1"));
        QCOMPARE(DataUtil::curUserVoiceSwitch(), QStringLiteral("1"));
        QCOMPARE(DataUtil::isAdTurnBack(), QString());
        m_harness.backend().clearFaults();
    }

    // Posts the server's message straight to the notification centre, as if the socket had
    // received it, so no connection or room screen is needed.
    void bookedTurnsAreOfferedFromLaunchOn()
    {
        m_harness.launch();
        NotificationCenter::defaultCenter().post(ChatSocketController::RecieveMsgFromServer, nullptr,
                                                 QJsonObject{{"op", "USER_APPOINTMENT_NOTICE"},
                                                             {"status", "OK"},
                                                             {"data", QJsonObject{{"roomId", 1012}}}});
        CustomAlert *offer = nullptr;
        // The assignment sits inside the retried condition: each try searches again, and `offer`
        // holds the alert once the wait succeeds.
        QTRY_VERIFY(
            (offer = Window::current()->findChild<CustomAlert *>(QStringLiteral("appointmentAlert"))));
        QVERIFY(offer->isVisible());
        offer->hideCustomAlert();
    }

    // Checks what one launch hands to the outside libraries. The expected ids must match the test
    // settings file that the harness loads.
    void outsideLibrariesRegistered()
    {
        m_harness.launch();
        QCOMPARE(WeChatApi::instance().registeredAppId(), QStringLiteral("wx0123456789abcdef"));
        QVERIFY(!WeChatApi::instance().isInstalled()); // the desktop has no WeChat unless a setting says so
        QVERIFY(PushClient::instance().isStarted());
        QCOMPARE(PushClient::instance().appId(), QStringLiteral("TestPushAppId000000001"));
        QVERIFY(NotificationPermission::instance().remoteRegistrationRequested());
        // Compares the whole set of options, so one too many fails as well as one too few.
        QCOMPARE(int(NotificationPermission::instance().requestedOptions()),
                 int(NotificationPermission::Alert | NotificationPermission::Badge |
                     NotificationPermission::Sound));
        // Customer service: at the first launch no configuration is there yet, so the settings' account.
        QVERIFY(CustomerServiceClient::instance().isInitialized());
        QCOMPARE(CustomerServiceClient::instance().options().appKey, QStringLiteral("test#clawplay"));
        QCOMPARE(CustomerServiceClient::instance().options().tenantId, QStringLiteral("20000"));
        QCOMPARE(CustomerServiceClient::instance().options().apnsCertName, QStringLiteral("customer"));
    }

    // Each row is a run of network states: -1 undetermined, 0 unreachable, 1 mobile, 2 wifi.
    // `forced` says whether the run must make the room socket reconnect, and `alerts` equals the
    // number of zeros in it. Repeating a state does not reconnect, and neither does the first real
    // state after -1.
    void networkReports_data()
    {
        QTest::addColumn<QList<int>>("reports");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("alerts");
        QTest::newRow("undetermined -> wifi") << QList<int>{-1, 2} << false << 0;
        QTest::newRow("wifi -> mobile") << QList<int>{2, 1} << true << 0;
        QTest::newRow("unreachable -> wifi") << QList<int>{0, 2} << true << 1;
        // Being unreachable is announced at each report, not only when the state changes, hence
        // two alerts.
        QTest::newRow("unreachable twice") << QList<int>{0, 0} << false << 2;
        QTest::newRow("wifi -> wifi") << QList<int>{2, 2} << false << 0;
    }
    void networkReports()
    {
        QFETCH(QList<int>, reports);
        QFETCH(bool, forced);
        QFETCH(int, alerts);
        // Holds the start-up request back for three seconds, so that the launch chain stays put
        // during the reports.
        m_harness.backend().setFault(QStringLiteral("/gateway/rest/notice"), {{"delayMs", 3000}});
        m_harness.launch();
        // A signed-in player, so that a forced reconnection really opens the room socket.
        const QJsonObject session = m_harness.backend().createSession(QStringLiteral("10001"));
        DataUtil::setUserID(session.value("userId").toString());
        DataUtil::setUuid(session.value("uuid").toString());
        DataUtil::setSocketPath(m_harness.backend().httpBase()); // no socket server there: it only tries
        // Starts from "closed", so that any other status at the end must come from the reports.
        ChatSocketController::share()->disConnect();

        int alertCount = 0;
        for (int status : reports) {
            ReachabilityTestAccess::report(status);
            QCoreApplication::processEvents();
            if (status == 0) {
                // Alerts are left open, so the number on show grows with each unreachable report:
                // for {0, 0} the loop waits for one and then for two.
                ++alertCount;
                QTRY_COMPARE(LaunchHarness::alertTexts().count(QStringLiteral("提示|网络不可用")),
                             alertCount);
            }
        }
        // Holds the row's own figure against the zeros met in the loop.
        QCOMPARE(alertCount, alerts);
        QCOMPARE(m_harness.delegate()->networkStatus(), reports.last());
        // Any status but "closed" counts as an attempt. The address has no socket server behind
        // it, so a finished connection cannot be asked for.
        QCOMPARE(ChatSocketController::share()->getConnectStatus() != QLatin1String("closed"), forced);
        ChatSocketController::share()->disConnect();
        // The network state is not among the things the harness resets, so wifi is put back for
        // the tests that follow.
        ReachabilityTestAccess::report(Reachability::ReachableViaWiFi);
        QCoreApplication::processEvents();
        m_harness.backend().clearFaults();
    }

    // A payment that does not go through records two events in this order: a general WeChat one
    // that names the error, then the payment failure labelled with the user id. A paid one records
    // neither.
    void weChatPaymentAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("paid") << 0 << QStringLiteral("支付成功！") << QStringList{};
        QTest::newRow("failed") << -1 << QStringLiteral("支付失败")
                                << QStringList{"微信登录失败|WXErrCodeCommon", "wechatPayFail|10001"};
        QTest::newRow("cancelled") << -2 << QStringLiteral("用户退出支付")
                                   << QStringList{"微信登录失败|WX_AUTHORIZE_CANCEL", "wechatPayFail|10001"};
    }
    void weChatPaymentAnswers()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QStringList, events);
        m_harness.launch();
        // This id is the label expected after "wechatPayFail|".
        DataUtil::setUserID(QStringLiteral("10001"));
        // Drops what the launch itself recorded, so that only events caused by the answer are
        // left.
        m_harness.analytics().clear();
        WeChatAnswer answer;
        answer.kind = WeChatAnswer::Kind::Pay;
        answer.errCode = code;
        m_harness.delegate()->onWeChatAnswer(answer);
        QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|") + message));
        QStringList seen;
        // Keeps only the two kinds of event under test; others may be recorded along the way
        // without failing the row.
        for (const QString &name : m_harness.eventNames()) {
            if (name.startsWith(QStringLiteral("微信登录失败")) ||
                name.startsWith(QLatin1String("wechatPayFail")))
                seen.append(name);
        }
        // Prints the unfiltered list first, because QCOMPARE ends the function when it fails.
        if (seen != events)
            qWarning() << m_harness.eventNames();
        QCOMPARE(seen, events);
    }

    // `exchanged` is true only for a zero error code, a matching state and a code the back-end
    // knows. Each other row breaks just one of these steps.
    void weChatAuthorisationAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("authCode");
        QTest::addColumn<bool>("ownState");
        QTest::addColumn<bool>("exchanged");
        QTest::newRow("granted") << 0 << QStringLiteral("code-ok") << true << true;
        QTest::newRow("other state") << 0 << QStringLiteral("code-ok") << false << false;
        QTest::newRow("cancelled") << -2 << QString() << true << false;
        QTest::newRow("refused") << -4 << QString() << true << false;
        QTest::newRow("code WeChat's server does not know")
            << 0 << QStringLiteral("code-unknown") << true << false;
    }
    void weChatAuthorisationAnswers()
    {
        QFETCH(int, code);
        QFETCH(QString, authCode);
        QFETCH(bool, ownState);
        QFETCH(bool, exchanged);
        // Teaches the back-end one valid code and the open id it stands for, along with the app id
        // and secret that the request checked below has to carry.
        m_harness.backend().setState(
            {{"wxCodes", QJsonObject{{"code-ok", "oOpenId-1"}}},
             {"wechat", QJsonObject{{"appId", "wx0123456789abcdef"},
                                    {"appSecret", "fedcba9876543210fedcba9876543210"}}}});
        m_harness.launch();
        // Tokens of an earlier sign-in.
        DataUtil::setWxAccessToken(QStringLiteral("old-access"));
        // Known old values let the failing rows show that nothing was overwritten, which empty
        // ones could not.
        DataUtil::setWxRefreshToken(QStringLiteral("old-refresh"));
        DataUtil::setWxOpenID(QStringLiteral("old-openid"));
        QObject observer;
        int notices = 0;
        // The lambda refers to the local counter; `observer`, declared in the same function, is
        // the object it is registered under.
        NotificationCenter::defaultCenter().addObserver(AppDelegate::GetWXTokenNotification, &observer,
                                                        [&notices](const Notification &) { ++notices; });
        m_harness.backend().requests(true);

        WeChatAnswer answer;
        answer.kind = WeChatAnswer::Kind::Auth;
        answer.errCode = code;
        answer.code = authCode;
        // The state has to be this device's own identifier. With any other the answer is dropped
        // before a request is made.
        answer.state = ownState ? DeviceInfo::identifierForVendor() : QStringLiteral("someone-else");
        m_harness.delegate()->onWeChatAnswer(answer);

        const QString endpoint = QStringLiteral("/sns/oauth2/access_token");
        if (exchanged) {
            // The notice is awaited first, and the tokens are then read without waiting: they must
            // be stored by the time it is posted.
            QTRY_COMPARE(notices, 1);
            QCOMPARE(DataUtil::wxOpenID(), QStringLiteral("oOpenId-1"));
            // Only the start of each token is checked, while the open id must match the seeded one
            // in full.
            QVERIFY(DataUtil::wxAccessToken().startsWith(QLatin1String("wxat-")));
            QVERIFY(DataUtil::wxRefreshToken().startsWith(QLatin1String("wxrt-")));
            const QString query =
                m_harness.backend().requestsTo(endpoint).first().toObject().value("query").toString();
            // Compared as one string, so the order of the parameters matters as well as their
            // values.
            QCOMPARE(query, QStringLiteral("appid=wx0123456789abcdef&secret=fedcba9876543210fedcba9876543210"
                                           "&code=code-ok&grant_type=authorization_code"));
            return;
        }
        // Give a wrongly started exchange time to arrive.
        QTest::qWait(300);
        QCOMPARE(notices, 0);
        QCOMPARE(DataUtil::wxAccessToken(), QStringLiteral("old-access"));
        QCOMPARE(DataUtil::wxRefreshToken(), QStringLiteral("old-refresh"));
        QCOMPARE(DataUtil::wxOpenID(), QStringLiteral("old-openid"));
        // Tells the two kinds of failure apart: an unknown code reaches the server once and is
        // turned down there, while a cancelled, refused or foreign answer sends nothing.
        QCOMPARE(m_harness.requestCount(endpoint), authCode == QLatin1String("code-unknown") ? 1 : 0);
    }

    // Sends answers as addresses through openURL(), where the tests above call onWeChatAnswer()
    // directly, so the parsing of the address is covered too.
    void answersComeBackThroughTheAddress()
    {
        m_harness.launch();
        auto fake = std::make_unique<WeChatFake>();
        // Taken before the move below, after which `fake` is empty.
        WeChatFake *wechat = fake.get();
        WeChatApi::setInstance(std::move(fake));
        // The launch registered the app with the instance that was there before, so the new one
        // has to be told the id again.
        wechat->registerApp(QStringLiteral("wx0123456789abcdef"));
        WeChatAnswer pay;
        pay.kind = WeChatAnswer::Kind::Pay;
        pay.errCode = 0;
        QVERIFY(
            m_harness.delegate()->openURL(WeChatFake::answerUrl(QStringLiteral("wx0123456789abcdef"), pay)));
        QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|支付成功！")));
        // An address with a foreign scheme is refused with false and left to others.
        QVERIFY(!m_harness.delegate()->openURL(QUrl(QStringLiteral("https://example.invalid/"))));
        // An address without a readable result never reads as a payment that went through.
        m_harness.closeAlerts();
        // One address has no result at all, the other has one that is not a number. Both carry the
        // app's own scheme, so openURL() still accepts them, and they must read as failed.
        for (const char *address : {"wx0123456789abcdef://pay", "wx0123456789abcdef://pay?ret=ok"}) {
            QVERIFY(m_harness.delegate()->openURL(QUrl(QLatin1String(address))));
            QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|支付失败")));
            QVERIFY(!LaunchHarness::alertTexts().contains(QStringLiteral("提示|支付成功！")));
            // Without this the second address would find the first one's alert and pass without
            // raising its own.
            m_harness.closeAlerts();
        }
    }

    void pushRegistrationAndPayloads()
    {
        m_harness.launch();
        QByteArray token;
        // The bytes run from 0xA0 to 0xBF. All have the high bit set, so a conversion that treats
        // them as signed would not give two clean hex digits for each.
        for (int i = 0; i < 32; ++i)
            token.append(char(0xA0 + i));
        m_harness.delegate()->didRegisterForRemoteNotificationsWithDeviceToken(token);
        const QString text = PushClient::instance().deviceToken();
        // Two hex digits for each of the 32 bytes.
        QCOMPARE(text.size(), 64);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(text).hasMatch());
        // Customer service gets the raw bytes, the push client the hex text.
        QCOMPARE(CustomerServiceClient::instance().deviceToken(), token);
        QCOMPARE(DataUtil::pushToken(), QString()); // not kept in the settings

        PushClient::instance().receivePayload(QStringLiteral("task-7"), QStringLiteral("msg-9"), "{}");
        // The count is checked before first(), which needs a list that is not empty.
        QCOMPARE(PushClient::instance().acknowledgements().size(), 1);
        QCOMPARE(PushClient::instance().acknowledgements().first().actionId, 90001);
        QCOMPARE(PushClient::instance().acknowledgements().first().taskId, QStringLiteral("task-7"));
        QCOMPARE(PushClient::instance().acknowledgements().first().messageId, QStringLiteral("msg-9"));
    }

    void becomingActiveOnTheRechargeScreen()
    {
        m_harness.backend().setFault(QStringLiteral("/gateway/rest/notice"), {{"delayMs", 3000}});
        m_harness.launch();
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(AppDelegate::UpdateFinanceNotification, &observer,
                                                        [&posts](const Notification &) { ++posts; });
        // The negative case: with no recharge screen on top, becoming active must post nothing.
        m_harness.delegate()->applicationDidBecomeActive();
        QCoreApplication::processEvents();
        QCOMPARE(posts, 0);

        // The recharge screen on top of a presented stack.
        auto *recharge = new MyCoinCtrl;
        auto *stack = new ScreenRotationViewController(recharge);
        stack->setNavigationBarHidden(true);
        m_harness.topScreen()->presentViewController(stack, false);
        // Waits until the top screen is the recharge page inside the presented stack, not the
        // stack itself, as the delegate's answer depends on it.
        QTRY_VERIFY(qobject_cast<MyCoinCtrl *>(m_harness.topScreen()));
        // Goes to the background first, so that the return to active is a real change of state.
        AppState::instance().simulate(AppState::State::Background);
        AppState::instance().simulate(AppState::State::Active);
        // At least one post is asked for, so a second one does not fail the test.
        QTRY_VERIFY(posts >= 1);
        m_harness.backend().clearFaults();
    }

    void closeRecordingWhenResigningActive()
    {
        m_harness.launch();
        QObject observer;
        int posts = 0;
        NotificationCenter::defaultCenter().addObserver(AppDelegate::CloseRecordingNotification, &observer,
                                                        [&posts](const Notification &) { ++posts; });
        AppState::instance().simulate(AppState::State::Background);
        // Exactly one post for one move to the background; a second would fail if it had arrived
        // by then.
        QTRY_COMPARE(posts, 1);
        QVERIFY(CustomerServiceClient::instance().isInBackground());
        AppState::instance().simulate(AppState::State::Active);
        // Coming back must also undo the background mark that customer service was given above.
        QTRY_VERIFY(!CustomerServiceClient::instance().isInBackground());
    }

    void terminationRemovesOurTemporaryFolderOnly()
    {
        m_harness.launch();
        const QString ours = AppDelegate::temporaryDirectory();
        // A folder with a file in it shows that the removal goes all the way down, since a plain
        // rmdir would fail on it.
        QVERIFY(QDir().mkpath(ours + QStringLiteral("/nested")));
        QFile file(ours + QStringLiteral("/nested/x.tmp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_harness.delegate()->applicationWillTerminate();
        QVERIFY(!QDir(ours).exists());
        // The system's temporary folder, shared with other programs, must still be there.
        QVERIFY(QDir(QDir::tempPath()).exists());
    }

    void signedInOnAnotherDevice()
    {
        m_harness.launch();
        // Binds a token first, so that the empty one checked at the end shows it was taken away.
        CustomerServiceClient::instance().bindDeviceToken("token");
        CustomerServiceClient::instance().simulateLoginFromOtherDevice();
        QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|您的账号已在其他设备登录")));
        QVERIFY(CustomerServiceClient::instance().deviceToken().isEmpty());
    }

    // crashReport() is static and takes the exception as an argument, so this needs no launch and
    // does not end the process.
    void uncaughtExceptionReport()
    {
        std::exception_ptr caught;
        try {
            throw std::runtime_error("lost the claw");
        } catch (...) {
            // The exception_ptr keeps the exception alive after the catch block, so the report can
            // be made outside it.
            caught = std::current_exception();
        }
        const QJsonObject report = AppDelegate::crashReport(caught).value("appException").toObject();
        // The readable type name is expected, not the mangled one that typeid gives with GCC and
        // Clang.
        QCOMPARE(report.value("exceptionname").toString(), QStringLiteral("std::runtime_error"));
        QCOMPARE(report.value("exceptionreason").toString(), QStringLiteral("lost the claw"));
        QVERIFY(!report.value("exceptioncallStachSymbols").toArray().isEmpty());
    }

private:
    // Built with the test object, which the main below creates after the environment and the
    // application are ready. One harness serves all rows, so the back-end is started only once.
    LaunchHarness m_harness;
};

// Supplies main(): a temporary folder for the stores is set up before the application exists and
// is removed when main() returns.
CLAWPLAY_LAUNCH_TEST_MAIN(TestAppDelegate)
#include "tst_app_delegate.moc"
