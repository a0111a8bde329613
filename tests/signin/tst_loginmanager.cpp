// The sign-in flow: what a successful sign-in stores, the stored sign-in, the advert once per process,
// the invitation gate, the lobby replacing what led to it, and every failure path of phone, WeChat and
// QQ sign-in (automatic or not), against the local back-end.
#include "LaunchHarness.h"

#include "Alerts.h"
#include "Screenshots.h"
#include "StoreTestAccess.h"
#include "app/AppDelegate.h"
#include "lobby/HomeCtrl.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/FakeShareSdk.h"
#include "platform/sdk/PushClient.h"
#include "platform/store/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/ShareInstance.h"
#include "signin/AdCtrlViewController.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/LoginCtrl.h"
#include "signin/LoginManager.h"
#include "signin/PlatformLoginManager.h"
#include "signin/SelectLoginCtrl.h"
#include "signin/SignInFormCheck.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/ScreenRotationViewController.h"
#include "widgets/Toast.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>

using namespace clawplay;

namespace {
const QString kLogin = QStringLiteral("/api/user/login");
const QString kConfig = QStringLiteral("/api/misc/global/config");
const QString kAdvert = QStringLiteral(R"({"adPic":["ad.png"],"duration":30,"type":1,"iosDetails":""})");

// The fields a phone sign-in sends, with the password already encrypted. Tests that compare or
// replay a request work with what was sent or stored and do not call this a second time.
QJsonObject phoneParams(const QString &name, const QString &password)
{
    return {
        {"loginName", name}, {"password", SignInFormCheck::encryptPassword(password)}, {"deviceToken", ""}};
}

// Gives the names of the stored fields as one sorted text, so a single comparison finds both a
// missing and an extra field. With nothing stored the result is empty.
QString storedFields()
{
    QStringList keys = QJsonDocument::fromJson(DataUtil::autoLoginMsg().toUtf8()).object().keys();
    keys.sort();
    return keys.join(QLatin1Char(','));
}
} // namespace

// Covers what happens around a sign-in: the values stored, the screen chosen next and the way back
// after a failure. Some tests send a real request through loginReq(); others hand a made-up reply
// to loginServerSuccessCb(), which allows replies the back-end would not give. Most start with
// launchToChoiceScreen(), while the automatic sign-in tests seed the stored credentials first and
// let the launch use them. LoginManager, DataUtil and ShareInstance are shared by the whole
// process, so resetAll() and cleanup() stand between the tests.
class TestLoginManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void init() { m_harness.resetAll(); }
    // The application is ended first and the sharing library taken away afterwards, so the next
    // test does not meet the fake answers of this one.
    void cleanup()
    {
        m_harness.quit();
        ShareInstance::shareInstance().setSdk(nullptr);
    }

    // Signs in once over the network and compares what the client kept with an account whose
    // figures are all known.
    void phoneSignInStoresSessionAndFigures()
    {
        // The account is the test's own. "invited" is 1, so no invitation screen comes between the
        // sign-in and the lobby, and the figures are sent as numbers although DataUtil returns
        // them as text.
        m_harness.backend().setState({{"users", QJsonArray{QJsonObject{{"userId", "20001"},
                                                                       {"phone", "13900000002"},
                                                                       {"userName", "player2"},
                                                                       {"password", "secret88"},
                                                                       {"nickName", "小明"},
                                                                       {"coins", 42},
                                                                       {"points", 7},
                                                                       {"invited", 1},
                                                                       {"level", 3},
                                                                       {"invitationCode", "820001"},
                                                                       {"loginReward", 5}}}}});
        launchToChoiceScreen();
        // The observer is registered before the sign-in starts, because a notification posted
        // earlier would be missed.
        QObject observer;
        QJsonObject aliasInfo;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("bindAliasNotify"), &observer,
            [&aliasInfo](const Notification &n) { aliasInfo = n.userInfoJson(); });
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("13900000002"), QStringLiteral("secret88")));
        // The lobby opens after the reply has been stored, so the long row of comparisons below
        // needs no further waiting.
        QTRY_VERIFY(m_harness.top<HomeCtrl>());

        // "0" stands for a phone sign-in; the automatic sign-in tests use "1" for WeChat and "2"
        // for QQ.
        QCOMPARE(DataUtil::autoLoginType(), QStringLiteral("0"));
        QCOMPARE(DataUtil::userID(), QStringLiteral("20001"));
        QVERIFY(!DataUtil::uuid().isEmpty());
        // The sign-in was made with the phone number, yet both names hold "player2": they come
        // from the reply and not from what was typed.
        QCOMPARE(DataUtil::userName(), QStringLiteral("player2"));
        QCOMPARE(DataUtil::inputUserName(), QStringLiteral("player2"));
        QCOMPARE(DataUtil::nickName(), QStringLiteral("小明"));
        QCOMPARE(DataUtil::remainCoins(), QStringLiteral("42"));
        QCOMPARE(DataUtil::scores(), QStringLiteral("7"));
        QCOMPARE(DataUtil::wealthLevel(), QStringLiteral("3"));
        QCOMPARE(DataUtil::invitationCode(), QStringLiteral("820001"));
        QCOMPARE(DataUtil::cellPhone(), QStringLiteral("13900000002"));
        QCOMPARE(DataUtil::avatar(), QString()); // no avatar in the reply: nothing stored
        // The reply's "invited" 1 ends up here as the text "1".
        QCOMPARE(DataUtil::curUserIsTurnInvigationCtrl(), QStringLiteral("1"));
        // The stored sign-in holds the three sign-in fields only, not the common parameters.
        QCOMPARE(storedFields(), QStringLiteral("deviceToken,loginName,password"));
        // The session token must not be written along with the credentials, which are kept for the
        // next launch.
        QVERIFY(!DataUtil::autoLoginMsg().contains(DataUtil::uuid()));
        // The profile copy never carries the session token.
        QVERIFY(
            !DataUtil::objectOfKey(QStringLiteral("unityUserInfo")).toString().contains(DataUtil::uuid()));
        // The push alias is the user's id, so messages for this player reach this device.
        QCOMPARE(PushClient::instance().alias(), QStringLiteral("20001"));
        QCOMPARE(PushClient::instance().aliasSequence(), QStringLiteral("seq-1"));
        // The notification can arrive after the lobby is shown, so it is awaited and not simply
        // compared.
        QTRY_COMPARE(aliasInfo.value("name").toString(), QStringLiteral("20001"));
        // The lobby showed the sign-in reward once (with its notices) and marked it shown.
        QTRY_COMPARE(DataUtil::userRewardInfo(), QStringLiteral("0"));
        // The screenshot is taken once a notice is on the window, so the picture includes it.
        QTRY_VERIFY(!Window::current()->findChildren<Toast *>().isEmpty());
        saveScreenshot(m_harness.delegate()->window(), QStringLiteral("HomeCtrl_minimal"));
    }

    // The expected columns hold the stored text. A null reward leaves it empty while a reward of 0
    // gives "0", so the two must not be treated alike.
    void replyFieldsAsStored_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("cellPhone");
        QTest::addColumn<QString>("reward");
        QTest::newRow("no phone, reward null") << QJsonObject{{"userRewardInfo", QJsonValue::Null}} << ""
                                               << "";
        // A phone number made of spaces counts as none.
        QTest::newRow("blank phone") << QJsonObject{{"cellPhone", "  "}, {"userRewardInfo", QJsonValue::Null}}
                                     << ""
                                     << "";
        // The number comes as a JSON number above the 32-bit range (2147483647). It has to become
        // its eleven digits and neither overflow nor turn into exponent form.
        QTest::newRow("reward 0") << QJsonObject{{"cellPhone", 13800000001.0},
                                                 {"userRewardInfo", QJsonObject{{"loginReward", 0}}}}
                                  << "13800000001"
                                  << "0";
    }
    // Passes a made-up reply straight to the success handler, so the fields can be missing, null
    // or blank as the row wants.
    void replyFieldsAsStored()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, cellPhone);
        QFETCH(QString, reward);
        launchToChoiceScreen();
        // These three are the same for each row: "invited" keeps the invitation screen away, and
        // userId is a number so that its conversion to text is checked too.
        data.insert("invited", 1);
        data.insert("userId", 30003);
        data.insert("uuid", "token-1");
        LoginManager::shareInstance()->loginServerSuccessCb({{"status", "OK"}, {"data", data}},
                                                            {{"loginName", "a"}});
        QCOMPARE(DataUtil::userID(), QStringLiteral("30003"));
        QCOMPARE(DataUtil::cellPhone(), cellPhone);
        QCOMPARE(DataUtil::userRewardInfo(), reward);
        QCOMPARE(DataUtil::nickName(), QString()); // missing: nothing stored
    }

    // storedSignInText() has to remove the common parameters but keep a field of the sign-in
    // itself, even one called userId.
    void storedSignInDropsWhatTheClientAdded()
    {
        QJsonObject params{{"openid", "o1"}, {"accessToken", "t"}, {"userId", "10001"}};
        MyDataService::addCommonParams(params);
        // Puts the sign-in's own userId back over whatever addCommonParams() left under that name.
        params.insert("userId", "10001");
        const QJsonObject stored =
            QJsonDocument::fromJson(LoginManager::storedSignInText(params).toUtf8()).object();
        QStringList keys = stored.keys();
        keys.sort();
        // Compares the full list, so a common parameter left behind fails just as a lost sign-in
        // field does.
        QCOMPARE(keys, (QStringList{"accessToken", "openid", "userId"}));
    }

    // "skips" is a JSON object from user id to the number of times that user skipped, as text.
    // "gate" says whether InvigationCodeCtrl is expected instead of the lobby.
    void invitationGate_data()
    {
        QTest::addColumn<QJsonValue>("invited");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("skips");
        QTest::addColumn<bool>("gate");
        // Three skips by user 30003, the user of each reply below. With SKIP_ABLE this is where
        // the screen stops coming: two skips still show it, three do not.
        const QString three = QStringLiteral(R"({"30003":"3"})");
        QTest::newRow("invited, force input") << QJsonValue(1) << "FORCE_INPUT"
                                              << "" << false;
        // A reply without the field counts as invited, so even FORCE_INPUT does not hold the
        // player up.
        QTest::newRow("invited missing") << QJsonValue(QJsonValue::Undefined) << "FORCE_INPUT"
                                         << "" << false;
        QTest::newRow("skip-able, never skipped") << QJsonValue(0) << "SKIP_ABLE"
                                                  << "" << true;
        QTest::newRow("skip-able, skipped twice") << QJsonValue(0) << "SKIP_ABLE"
                                                  << R"({"30003":"2"})" << true;
        QTest::newRow("skip-able, skipped three times") << QJsonValue(0) << "SKIP_ABLE" << three << false;
        // The three skips belong to user 99. User 30003 has none, so the screen is shown.
        QTest::newRow("skip-able, another user skipped") << QJsonValue(0) << "SKIP_ABLE"
                                                         << R"({"99":"3"})" << true;
        // The same three skips that end the SKIP_ABLE case have no effect here.
        QTest::newRow("force input") << QJsonValue(0) << "FORCE_INPUT" << three << true;
        QTest::newRow("force skip") << QJsonValue(0) << "FORCE_SKIP"
                                    << "" << false;
        QTest::newRow("unknown rule opens the lobby") << QJsonValue(0) << "SOMETHING_NEW"
                                                      << "" << false;
        QTest::newRow("no configuration opens the lobby") << QJsonValue(0) << ""
                                                          << "" << false;
    }
    // The rule and the skips are set after the launch and before the reply, since the success
    // handler is what reads them.
    void invitationGate()
    {
        QFETCH(QJsonValue, invited);
        QFETCH(QString, rule);
        QFETCH(QString, skips);
        QFETCH(bool, gate);
        launchToChoiceScreen();
        // The launch has just stored the back-end's configuration, so this has to replace it
        // afterwards. An empty rule stands for no configuration at all, not for an empty rule
        // inside one.
        DataUtil::setConfigMsg(rule.isEmpty()
                                   ? QString()
                                   : QStringLiteral(R"({"invitationInfo":{"available":"%1"}})").arg(rule));
        DataUtil::setUserSkipInvitedMsg(skips);
        QJsonObject data{{"userId", "30003"}, {"uuid", "token-1"}};
        // Undefined marks the row in which the reply lacks the field, so nothing is inserted.
        if (!invited.isUndefined())
            data.insert("invited", invited);
        LoginManager::shareInstance()->loginServerSuccessCb({{"status", "OK"}, {"data", data}}, {});
        if (gate)
            QTRY_VERIFY(m_harness.top<InvigationCodeCtrl>());
        else
            QTRY_VERIFY(m_harness.top<HomeCtrl>());
    }

    // Shows that the advert comes between sign-in and lobby once, and that the lobby becomes the
    // window's root instead of lying on top of the earlier screens.
    void advertOncePerProcessThenLobbyReplacesEverything()
    {
        // An advert without a stored sign-in still leads to the choice screen, so the advert
        // remains unshown until the sign-in below.
        DataUtil::setAdDic(kAdvert);
        launchToChoiceScreen();
        // A QPointer becomes null when its object is destroyed, which is how the test later sees
        // that the screen is gone and not merely hidden.
        QPointer<ViewController> choice = m_harness.topScreen();
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("demo01"), QStringLiteral("demo1234")));
        QTRY_VERIFY(m_harness.top<AdCtrlViewController>());
        QPointer<AdCtrlViewController> advert = m_harness.top<AdCtrlViewController>();
        QVERIFY(LoginManager::shareInstance()->advertShown());

        LoginManager::shareInstance()->gotoInvigationCtrl(); // as the advert's skip does
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        // What led to the lobby is gone: no timer or socket message reaches it any more.
        QTRY_VERIFY(!advert);
        QTRY_VERIFY(!choice);
        // The lobby's navigation controller is itself the root, so no earlier screen is left
        // beneath it.
        QCOMPARE(m_harness.delegate()->window()->rootViewController(),
                 m_harness.top<HomeCtrl>()->navigationController());

        // A second sign-in in the same process goes straight on.
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("demo01"), QStringLiteral("demo1234")));
        // Two requests in all: the first sign-in and this one. The pause that follows gives a
        // second advert time to appear before the top screen is checked.
        QTRY_COMPARE(m_harness.requestCount(kLogin), 2);
        QTest::qWait(200);
        QVERIFY(m_harness.top<HomeCtrl>());
    }

    // The two kinds of failure end differently: a refusal by the server returns the player to the
    // choice screen, while a request that fails on the way leaves the form open for another try.
    void phoneFailureFromTheForm()
    {
        launchToChoiceScreen();
        // The form is presented the way a screen of its own would be, inside a rotation
        // controller, and without animation so that the sign-in can start at once.
        auto *form = new ScreenRotationViewController(new LoginCtrl);
        form->setNavigationBarHidden(true);
        m_harness.topScreen()->presentViewController(form, false);
        QTRY_VERIFY(m_harness.top<LoginCtrl>());
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("demo01"), QStringLiteral("wrong999")));
        QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|用户名或密码错误")));
        QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
        // A refused sign-in must not leave a type behind, or the next launch would try it again.
        QCOMPARE(DataUtil::autoLoginType(), QString());

        // A request that never gets an answer: the alert, and the player stays on the form.
        LaunchHarness::closeAlerts();
        auto *again = new ScreenRotationViewController(new LoginCtrl);
        m_harness.topScreen()->presentViewController(again, false);
        QTRY_VERIFY(m_harness.top<LoginCtrl>());
        // The fault is set only now, because the first attempt needed the server's real refusal.
        m_harness.backend().setFault(kLogin, {{"status", 502}});
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("demo01"), QStringLiteral("demo1234")));
        QTRY_VERIFY(
            LaunchHarness::alertTexts().contains(QStringLiteral("提示|网络连接失败，请检查网络后重试")));
        QVERIFY(m_harness.top<LoginCtrl>());
    }

    // Signs in once, restarts the application and checks that the stored fields alone bring the
    // player back to the lobby.
    void automaticSignInOnTheNextLaunch()
    {
        launchToChoiceScreen();
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("13800000001"), QStringLiteral("demo1234")));
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        // Read before the log is emptied; this body is the standard the replay is measured by.
        const QJsonObject first =
            m_harness.backend().requestsTo(kLogin).first().toObject().value("body").toObject();

        // Passing true empties the log, so that first() further down is the request of the second
        // launch.
        m_harness.backend().requests(true);
        m_harness.restart();
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        const QJsonObject replay =
            m_harness.backend().requestsTo(kLogin).first().toObject().value("body").toObject();
        // The stored fields go again exactly as they were.
        for (const char *key : {"loginName", "password", "deviceToken"})
            QCOMPARE(replay.value(QLatin1String(key)), first.value(QLatin1String(key)));
    }

    // "kind" is the stored sign-in type and "advert" decides between starting on the launch page
    // and on the choice screen. Either way the player must end on the choice screen with the
    // reason shown.
    void failedAutomaticSignInReturnsToTheChoiceScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("advert");
        QTest::addColumn<QString>("reason");
        QTest::newRow("phone, launch page") << "0" << true << "提示|用户名或密码错误";
        QTest::newRow("phone, choice screen") << "0" << false << "提示|用户名或密码错误";
        QTest::newRow("wechat, launch page") << "1" << true << "提示|微信授权已失效，请重新授权";
        QTest::newRow("qq, launch page") << "2" << true << "提示|QQ授权无效";
    }
    // The credentials are seeded before the launch, so the failure comes from the automatic
    // sign-in and not from a form.
    void failedAutomaticSignInReturnsToTheChoiceScreen()
    {
        QFETCH(QString, kind);
        QFETCH(bool, advert);
        QFETCH(QString, reason);
        if (advert)
            DataUtil::setAdDic(kAdvert);
        DataUtil::setAutoLoginType(kind);
        // Phone credentials are the stored request fields. The password differs from the one with
        // which demo01 signs in elsewhere, as if it had been changed since.
        if (kind == QLatin1String("0")) {
            DataUtil::setAutoLoginMsg(QString::fromUtf8(
                QJsonDocument(phoneParams(QStringLiteral("demo01"), QStringLiteral("changed1")))
                    .toJson(QJsonDocument::Compact)));
        } else if (kind == QLatin1String("1")) {
            // For WeChat the test seeds a token and an open id instead of request fields; the
            // token is one the server does not accept.
            DataUtil::setWxAccessToken(QStringLiteral("expired"));
            DataUtil::setWxOpenID(QStringLiteral("oSomeone"));
        }
        // The sharing library hands over a QQ user whose token the back-end never issued.
        auto share = std::make_shared<FakeShareSdk>();
        ShareSdk::User user;
        user.rawData = QJsonObject{{"nickname", "QQ玩家"}};
        user.credentialRawData = QJsonObject{{"openid", "qq-open-1"}, {"access_token", "not-issued"}};
        // The library reports success, so the failure in the QQ row can only come from the
        // back-end's answer.
        share->setUserInfoAnswer(ShareSdk::QQ, ShareSdk::State::Success, user);
        // Has to be in place before launch(), because the automatic sign-in starts from there.
        ShareInstance::shareInstance().setSdk(share);
        m_harness.launch();
        QTRY_VERIFY(LaunchHarness::alertTexts().contains(reason));
        QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
        QVERIFY(!m_harness.top<HomeCtrl>());
        // No session may remain after the failure, otherwise later requests would look signed in.
        QCOMPARE(DataUtil::uuid(), QString());
    }

    // A secure store that cannot be written: the sign-in still holds for this run (every request of the
    // lobby carries the session), the player is told why it will not be kept, and the next launch starts
    // at the sign-in choice.
    void signInThatCannotBeKept()
    {
        const QByteArray folder = qgetenv("CLAWPLAY_SECURE_DIR");
        // The secure store's folder cannot be made: a file stands where its parent should be.
        QTemporaryFile blocker;
        // open() creates the file, and its name is known only from then on.
        QVERIFY(blocker.open());
        // A directory cannot be made below a regular file, so writing to the store fails the same
        // way whatever rights the test runs with.
        qputenv("CLAWPLAY_SECURE_DIR", (blocker.fileName() + QStringLiteral("/secure")).toUtf8());
        // Runs also when a check returns early. The folder is captured by value, and reload()
        // makes the store leave the blocked path again. As the guard is declared after the
        // blocker, it acts before the temporary file is removed.
        const auto restore = qScopeGuard([folder] {
            qputenv("CLAWPLAY_SECURE_DIR", folder);
            DataUtilTestAccess::reload();
        });
        // The store has to be opened again under the new path; changing the environment alone
        // comes too late for one that is already loaded.
        DataUtilTestAccess::reload();
        launchToChoiceScreen();
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("13800000001"), QStringLiteral("demo1234")));
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        QStringList alerts;
        // The assignment inside the condition is repeated at each poll, so the list used
        // afterwards is the one that passed. Exactly one alert is wanted, not one for each value
        // that could not be saved.
        QTRY_VERIFY((alerts = LaunchHarness::alertTexts()).size() == 1);
        QVERIFY2(alerts.first().startsWith(QStringLiteral("提示|本机无法保存登录信息（")),
                 qPrintable(alerts.first()));
        // The message names the path, so the player or support can find the cause.
        QVERIFY2(alerts.first().contains(blocker.fileName()), qPrintable(alerts.first()));
        QVERIFY(alerts.first().endsWith(QStringLiteral("本次登录有效，下次启动需要重新登录")));
        // On the window, uncovered once the lobby has loaded: the player can read it and tap it away.
        QTRY_VERIFY(!LoadViewAccess::shareInstance()->loadingView());
        saveScreenshot(m_harness.delegate()->window(), QStringLiteral("signin_not_kept"));
        QVERIFY(tapAlertAction(visibleAlerts().value(0), QStringLiteral("确定")));
        QTRY_VERIFY(LaunchHarness::alertTexts().isEmpty());

        // The lobby's requests go out with the session of this sign-in.
        const QString token = DataUtil::uuid();
        // With an empty token the comparison below could pass for requests that carry no session.
        QVERIFY(!token.isEmpty());
        int after = 0;
        // Polls the whole log until at least one request after the login is found and all of those
        // carry the token. In a log of configuration, login, A and B, "after" ends at 2. A request
        // with another token stays in the log, so the condition then remains false until the time
        // runs out.
        QTRY_VERIFY([&] {
            const QJsonArray requests = m_harness.backend().requests();
            after = 0;
            bool signedIn = false;
            for (const QJsonValue &request : requests) {
                // signedIn is tested here and updated at the end of the loop, so the login request
                // itself, which has no session yet, is not counted.
                if (signedIn && request["path"].toString().startsWith(QLatin1String("/api/"))) {
                    ++after;
                    if (request["body"]["uuid"].toString() != token)
                        return false;
                }
                signedIn = signedIn || request["path"].toString() == kLogin;
            }
            return after > 0;
        }());

        // Nothing was kept: the next launch starts at the sign-in choice, without a sign-in request.
        LaunchHarness::closeAlerts();
        // Empties the log, so that the counts below belong to the second launch alone.
        m_harness.backend().requests(true);
        m_harness.restart();
        // A stored sign-in would start after the configuration, so the login count means something
        // only once this request has been made.
        QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
        QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
        QCOMPARE(m_harness.requestCount(kLogin), 0);
    }

    // Saved credentials that cannot be read (here a folder where the file should be): the player is told
    // once, at the launch that would have signed in, and lands on the sign-in choice; nothing is replayed.
    void savedSignInThatCannotBeRead()
    {
        // A normal sign-in comes first, so there is a saved file to spoil.
        launchToChoiceScreen();
        LoginManager::shareInstance()->loginReq(
            phoneParams(QStringLiteral("13800000001"), QStringLiteral("demo1234")));
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        const QString file = SecureStore::instance().fileName();
        // Removing the file has to succeed, which also proves that the sign-in was written. Only
        // then is the name free for the folder, which exists but cannot be read as a file.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        m_harness.backend().requests(true);
        m_harness.restart();
        QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
        QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
        QStringList alerts;
        // One alert in total, although several stored values are affected by the unreadable file.
        QTRY_VERIFY((alerts = LaunchHarness::alertTexts()).size() == 1);
        QVERIFY2(alerts.first().startsWith(QStringLiteral("提示|无法读取本机保存的登录信息（")),
                 qPrintable(alerts.first()));
        QVERIFY(alerts.first().contains(file));
        QCOMPARE(m_harness.requestCount(kLogin), 0);
        QVERIFY(tapAlertAction(visibleAlerts().value(0), QStringLiteral("确定")));
        QTRY_VERIFY(LaunchHarness::alertTexts().isEmpty());
        // Takes the folder away so that the store can create its file under this name again;
        // rmdir() removes an empty folder only.
        QDir().rmdir(file);
    }

private:
    // Brings the application to the choice screen with nothing stored to sign in with. It waits
    // for the stored configuration and not just for the request, because a reply arriving later
    // would overwrite the configuration a test sets by hand.
    void launchToChoiceScreen()
    {
        m_harness.launch();
        QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
        QTRY_VERIFY(!DataUtil::configMsg().isEmpty());
        QVERIFY(m_harness.top<SelectLoginCtrl>());
    }

    // One harness for the class, so the back-end process started in initTestCase() serves all the
    // tests.
    LaunchHarness m_harness;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestLoginManager)
#include "tst_loginmanager.moc"
