#include "app/AppDelegate.h"

#include "dolls/DollScreens.h"
#include "lobby/LobbyScreens.h"
#include "personal/PersonalScreens.h"
#include "personal/SCLoginManager.h"
#include "platform/core/AppConfig.h"
#include "platform/core/AppState.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Reachability.h"
#include "platform/sdk/AlipayFake.h"
#include "platform/sdk/AppStoreFake.h"
#include "platform/sdk/CrashReport.h"
#include "platform/sdk/CustomerServiceClient.h"
#include "platform/sdk/NotificationPermission.h"
#include "platform/sdk/PaySandbox.h"
#include "platform/sdk/PushClient.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/store/SecureStore.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "room/ChatSocketController.h"
#include "room/WebSocketManager.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "services/TalkingDataManager.h"
#include "signin/AdCtrlViewController.h"
#include "signin/GetServerStatus.h"
#include "signin/LoginManager.h"
#include "signin/SelectLoginCtrl.h"
#include "signin/SignInScreens.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/PayMananger.h"
#include "wallet/WalletScreens.h"
#include "widgets/ScreenRotationViewController.h"
#include "widgets/Toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>
#include <QUrlQuery>

#include <cstdlib>
#include <exception>

using namespace clawplay;

namespace {

// Spaces and letter case are ignored, so " TRUE " counts as on. Anything other than the three
// accepted words, including an empty value, "on" or "2", counts as off.
bool settingOn(const QString &key)
{
    const QString value = AppConfig::instance().value(key).trimmed().toLower();
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes");
}

// Alipay and the App Store: the desktop has neither; their stand-ins answer only when a setting turns
// them on (the demo). Every stand-in reaches the pay server handed out by the gateway.
void installPaymentClients()
{
    // The provider is a function rather than a fixed address, so payServerPath() is read when the
    // provider is called and not at launch.
    PaySandbox::setBaseProvider([] { return DataUtil::payServerPath(); });
    AppConfig &config = AppConfig::instance();
    if (settingOn(QStringLiteral("alipay/enabled")) && !qobject_cast<AlipayFake *>(&AlipayApi::instance())) {
        auto fake = std::make_unique<AlipayFake>();
        fake->setAutoResult(config.value(QStringLiteral("alipay/fakeResult"), AlipayApi::Cancelled));
        AlipayApi::setInstance(std::move(fake));
    }
    if (settingOn(QStringLiteral("appstore/enabled")) &&
        !qobject_cast<AppStoreFake *>(&AppStore::instance())) {
        auto fake = std::make_unique<AppStoreFake>();
        fake->setFailureCode(
            config.value(QStringLiteral("appstore/fakeFailure"), QStringLiteral("-1")).toInt());
        AppStore::setInstance(std::move(fake));
    }
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate()
{
    // The handler goes first: its QPointer guard turns null only in the QObject destructor, which
    // runs after this body, so the guard alone would not stop an answer from reaching a
    // half-destroyed delegate.
    WeChatApi::instance().setAnswerHandler({});
    // The run ends: no reply of this run reaches a later one, and its configuration goes with it.
    MyDataService::closeSession();
    ConfigModel::shareInstance()->clear();
}

void AppDelegate::setWindow(std::unique_ptr<Window> window)
{
    // The delegate owns the window from here on, and a window it held before is released by this
    // assignment.
    m_window = std::move(window);
}

// Runs the whole launch in a fixed order and returns true at its end: a step that fails, such as
// the customer-service set-up, reports for itself and does not stop the launch.
bool AppDelegate::didFinishLaunching()
{
    registerSignInScreens();
    registerLobbyScreens();
    registerPersonalScreens();
    LoginManager::shareInstance()->beginRun();
    registerWalletScreens();
    registerDollScreens();
    installWeChatClient();
    installPaymentClients();
    // The secure store chooses its backend (it asks the session bus for a Secret Service) now, before the
    // first screen, rather than in the middle of a screen's first read of a credential.
    SecureStore::instance();

    // The window has to exist before chooseFirstScreen, which puts the root controller into
    // m_window without checking it.
    setWindow(std::make_unique<Window>());
    m_window->makeKeyAndVisible();
    // Booked turns are offered from the first room-socket message on, whatever screen is shown.
    WebSocketManager::shareInstance()->addNotificaton();

    // Music and sound are on at every launch, whatever the player chose last time.
    DataUtil::setCurUserBgmSwitch(QStringLiteral("1"));
    DataUtil::setCurUserVoiceSwitch(QStringLiteral("1"));
    DataUtil::setisAdTurnBack(QString());

    chooseFirstScreen();
    GetServerStatus::getServerStatusReq();
    networkMonitor();
    // Has to follow installWeChatClient: the app id and the answer handler are given to the
    // current WeChat instance, and one installed afterwards would have neither.
    registerOutsideLibraries();
    registerUserNotification();
    TalkingDataManager::shareInstance().initTalkingData();
    easemobApplication();
    catchCrashLogs();
    // Purchase receipts the back-end has not confirmed yet are sent again for as long as the program runs.
    PayMananger::shareInstance()->start();
    return true;
}

// The launch advert is shown only when an advert is cached and a sign-in is stored; either of the
// two sign-in values is enough. With a cached advert but both sign-in values blank, the player
// starts at the sign-in choice.
void AppDelegate::chooseFirstScreen()
{
    const bool advertCached = !RavaveTools::isBlankString(DataUtil::adDic());
    const bool signInStored = !RavaveTools::isBlankString(DataUtil::autoLoginMsg()) ||
                              !RavaveTools::isBlankString(DataUtil::autoLoginType());
    ViewController *first = nullptr;
    if (advertCached && signInStored) {
        auto *launchPage = new AdCtrlViewController;
        launchPage->showLaunchPage();
        first = launchPage;
    } else {
        first = new SelectLoginCtrl;
    }
    auto *navigation = new ScreenRotationViewController(first);
    navigation->setNavigationBarHidden(true);
    m_window->setRootViewController(navigation);
}

void AppDelegate::networkMonitor()
{
    Reachability &reachability = Reachability::instance();
    // Connected before start(), so that a change signalled during the start is not missed. The
    // status start() returns then becomes the one later changes are compared with.
    connect(&reachability, &Reachability::statusChanged, this, &AppDelegate::networkStatusChanged);
    m_networkStatus = reachability.start();
}

void AppDelegate::networkStatusChanged(int status)
{
    // Reconnects the chat socket when the network comes back or changes kind: not reachable to
    // WiFi and WiFi to mobile both do so. A move from NotDetermined to WiFi does not, since that
    // is the first known status and not a change of network.
    if ((status == Reachability::ReachableViaMobile || status == Reachability::ReachableViaWiFi) &&
        m_networkStatus != status && m_networkStatus != Reachability::NotDetermined) {
        ChatSocketController::share()->forceConnect();
    } else if (status == Reachability::NotReachable) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("网络不可用"));
    }
    // Stored last, because the test above needs the previous status.
    m_networkStatus = status;
}

void AppDelegate::installWeChatClient()
{
    // WeChat: the desktop has none; the stand-in answers only when a setting turns it on (the demo, with
    // the authorisation code the local back-end knows). Chosen before the first screen asks whether
    // WeChat is installed.
    AppConfig &config = AppConfig::instance();
    if (settingOn(QStringLiteral("wechat/enabled")) && !qobject_cast<WeChatFake *>(&WeChatApi::instance())) {
        auto fake = std::make_unique<WeChatFake>();
        fake->setAutoAuthAnswer(WeChatAnswer::Success, config.value(QStringLiteral("wechat/fakeCode")));
        // Without a setting the payment answer is -2. onWeChatAnswer has its own messages for 0
        // and -1, so -2 falls to the remaining one, that the user left the payment.
        fake->setAutoPayAnswer(
            config.value(QStringLiteral("wechat/fakePayResult"), QStringLiteral("-2")).toInt());
        WeChatApi::setInstance(std::move(fake));
    }
}

void AppDelegate::registerOutsideLibraries()
{
    AppConfig &config = AppConfig::instance();
    WeChatApi &wechat = WeChatApi::instance();
    wechat.registerApp(config.value(QStringLiteral("wechat/appId")));
    // The handler is held by the WeChat client, which may outlive this object. The QPointer
    // becomes null once the delegate is destroyed, and a late answer is then dropped.
    QPointer<AppDelegate> guard(this);
    wechat.setAnswerHandler([guard](const WeChatAnswer &answer) {
        if (guard)
            guard->onWeChatAnswer(answer);
    });
    registerSharing();

    PushClient &push = PushClient::instance();
    push.start(config.value(QStringLiteral("push/appId")), config.value(QStringLiteral("push/appKey")),
               config.value(QStringLiteral("push/appSecret")));
    // Each payload is acknowledged with its own task and message ids; its content is not looked at
    // here. With the delegate as context object, the connection ends when the delegate does.
    connect(&push, &PushClient::payloadReceived, this,
            [](const QString &taskId, const QString &messageId, const QByteArray &) {
                PushClient::instance().sendFeedbackAction(PushFeedbackActionId, taskId, messageId);
            });
}

void AppDelegate::registerSharing()
{
    // The sharing library for WeChat, QQ and Weibo, each with its own values from the settings.
    const AppConfig &config = AppConfig::instance();
    const QString both = QLatin1String(ShareSdk::kAuthTypeBoth);
    // Each row ends with the redirect address and the authorisation type. Only Weibo has a
    // redirect, and WeChat leaves both empty. The WeChat id comes from the same setting that
    // registerApp was given, so the two stay in step.
    ShareInstance::shareInstance().sdk()->registerPlatforms({
        {ShareSdk::Wechat, config.value(QStringLiteral("wechat/appId")),
         config.value(QStringLiteral("wechat/appSecret")), QString(), QString()},
        {ShareSdk::QQ, config.value(QStringLiteral("qq/appId")), config.value(QStringLiteral("qq/appKey")),
         QString(), both},
        {ShareSdk::SinaWeibo, config.value(QStringLiteral("weibo/appKey")),
         config.value(QStringLiteral("weibo/appSecret")), config.value(QStringLiteral("weibo/redirect")),
         both},
    });
}

void AppDelegate::registerUserNotification()
{
    NotificationPermission &permission = NotificationPermission::instance();
    permission.registerForRemoteNotifications();
    permission.registerUserNotificationSettings(
        NotificationPermission::Alert | NotificationPermission::Badge | NotificationPermission::Sound);
}

// The notifiers are connected even when the initialisation fails: its error is shown inside the
// first call and not passed on. The recording, finance and clean-up handlers therefore work
// without customer service.
void AppDelegate::easemobApplication()
{
    initializeCustomerServiceSdk();
    setupNotifiers();
}

void AppDelegate::initializeCustomerServiceSdk()
{
    CustomerServiceClient::Options options;
    options.appKey = SCLoginManager::shareLoginManager()->appkey();
    options.tenantId = SCLoginManager::shareLoginManager()->tenantId();
    options.enableConsoleLog = true;
    options.apnsCertName = QStringLiteral("customer");
    options.restServer = AppConfig::instance().value(QStringLiteral("kefu/restServer"));
    CustomerServiceClient &client = CustomerServiceClient::instance();
    // A returned value means failure: its text is shown and the method leaves before connecting,
    // so the other-device signal is handled only for an initialised client.
    if (const auto error = client.initialize(options)) {
        RavaveTools::showTipAlert(localizedString(QStringLiteral("initialization_error")), *error);
        return;
    }
    // UniqueConnection keeps a repeated initialisation from adding a second connection, which
    // would show the alert twice. It works because the slot is a member function; Qt cannot apply
    // it to a lambda.
    connect(&client, &CustomerServiceClient::userAccountDidLoginFromOtherDevice, this,
            &AppDelegate::userAccountDidLoginFromOtherDevice, Qt::UniqueConnection);
}

// Logs out under the old key before switching to the one the login manager now holds. The message
// appears only when changeAppKey reports that it took effect.
void AppDelegate::resetCustomerServiceSDK()
{
    CustomerServiceClient &client = CustomerServiceClient::instance();
    client.logout(false);
    if (client.changeAppKey(SCLoginManager::shareLoginManager()->appkey()))
        Toast::toastWithMessage(localizedString(QStringLiteral("appkey_updated")))
            ->showOnView(Window::keyWindow());
}

void AppDelegate::userAccountDidLoginFromOtherDevice()
{
    CustomerServiceClient::instance().logout(true);
    RavaveTools::showTipAlert(localizedString(QStringLiteral("prompta")),
                              localizedString(QStringLiteral("loginAtOtherDevice")));
}

// Call it once per delegate: these connections are not unique, so a second call would make every
// handler run twice per state change.
void AppDelegate::setupNotifiers()
{
    AppState &state = AppState::instance();
    connect(&state, &AppState::didEnterBackground, this,
            [] { CustomerServiceClient::instance().applicationDidEnterBackground(); });
    connect(&state, &AppState::willEnterForeground, this,
            [] { CustomerServiceClient::instance().applicationWillEnterForeground(); });
    connect(&state, &AppState::willResignActive, this,
            [] { NotificationCenter::defaultCenter().post(CloseRecordingNotification); });
    connect(&state, &AppState::didBecomeActive, this, &AppDelegate::applicationDidBecomeActive);
    connect(&state, &AppState::willTerminate, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::applicationDidBecomeActive()
{
    // Only a wallet screen on top is told to refresh. With any other screen, or none, the cast
    // gives null and nothing is posted.
    if (qobject_cast<MyCoinCtrl *>(Window::topViewController()))
        NotificationCenter::defaultCenter().post(UpdateFinanceNotification);
}

// The user id keeps the folders of different users apart: for user 1000 with /tmp as the temporary
// folder, the result is /tmp/clawplay-1000.
QString AppDelegate::temporaryDirectory()
{
    // A folder of our own: the system's temporary folder is shared with every other program.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("clawplay-%1").arg(::getuid()));
}

void AppDelegate::applicationWillTerminate()
{
    // Removes the folder with everything in it, so nothing that must survive the run may be kept
    // there.
    QDir(temporaryDirectory()).removeRecursively();
}

// Hands the link to the WeChat client and returns its verdict. The answer takes the same path as
// one from the handler set at launch, with the same guard against a delegate that is already gone.
bool AppDelegate::openURL(const QUrl &url)
{
    QPointer<AppDelegate> guard(this);
    return WeChatApi::instance().handleOpenUrl(url, [guard](const WeChatAnswer &answer) {
        if (guard)
            guard->onWeChatAnswer(answer);
    });
}

// Success and codes not listed give an empty string, which onWeChatAnswer takes as nothing to
// record.
QString AppDelegate::weChatErrorLabel(int errCode)
{
    switch (errCode) {
    case WeChatAnswer::ErrUnsupport:
        return QStringLiteral("WXErrCodeUnsupport");
    case WeChatAnswer::ErrAuthDenied:
        return QStringLiteral("WX_AUTHORIZE_FAILURE");
    case WeChatAnswer::ErrSentFail:
        return QStringLiteral("WXErrCodeSentFail");
    case WeChatAnswer::ErrUserCancel:
        return QStringLiteral("WX_AUTHORIZE_CANCEL");
    case WeChatAnswer::ErrCommon:
        return QStringLiteral("WXErrCodeCommon");
    default:
        return {};
    }
}

void AppDelegate::onWeChatAnswer(const WeChatAnswer &answer)
{
    const QString label = weChatErrorLabel(answer.errCode);
    if (!label.isEmpty())
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("微信登录失败"), label);

    // Payment answers are finished inside this branch and never reach the code exchange below.
    // Code 0 is a payment made, -1 a failure, and every other code counts as the user leaving.
    if (answer.kind == WeChatAnswer::Kind::Pay) {
        const QString message = answer.errCode == 0    ? QStringLiteral("支付成功！")
                                : answer.errCode == -1 ? QStringLiteral("支付失败")
                                                       : QStringLiteral("用户退出支付");
        RavaveTools::showTipAlert(QStringLiteral("提示"), message);
        // Only payments that did not succeed are recorded, with the same text the player was
        // shown.
        if (answer.errCode != 0) {
            TalkingDataManager::shareInstance().sendAFNMessage(
                QStringLiteral("wechatPayFail"), DataUtil::userID(),
                QJsonObject{{QStringLiteral("payResult"), message}});
        }
        return;
    }

    // An authorisation answer counts only if it carries this device's identifier as its state; an
    // answer to a request made with another state is ignored before its code is used.
    if (answer.state != DeviceInfo::identifierForVendor())
        return;
    // A cancelled or refused authorisation carries no code: there is nothing to exchange, and the tokens
    // of an earlier sign-in stay as they are.
    if (answer.errCode != WeChatAnswer::Success || answer.code.isEmpty())
        return;
    exchangeWeChatCode(answer.code);
}

// Trades the one-time code for tokens with a GET request. The result comes back through a
// notification, not a return value, and a failed request changes nothing and posts nothing.
void AppDelegate::exchangeWeChatCode(const QString &code)
{
    AppConfig &config = AppConfig::instance();
    QUrl url(config.value(QStringLiteral("wechat/tokenEndpoint")));
    // An endpoint that is unset or lacks a scheme, such as "host/path", ends the exchange without
    // a request.
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("appid"), config.value(QStringLiteral("wechat/appId")));
    query.addQueryItem(QStringLiteral("secret"), config.value(QStringLiteral("wechat/appSecret")));
    query.addQueryItem(QStringLiteral("code"), code);
    query.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    // Replaces any query already present in the configured endpoint.
    url.setQuery(query);
    MyDataService::requestAFURL(
        url.toString(), QStringLiteral("GET"),
        [](const QJsonValue &value) {
            // A reply that is not a JSON object becomes an empty object here, so both tokens read
            // as empty and the check below rejects it.
            const QJsonObject reply = value.toObject();
            const QString access = reply.value(QStringLiteral("access_token")).toString();
            const QString openId = reply.value(QStringLiteral("openid")).toString();
            // WeChat's error reply ("errcode", no tokens) is a failed exchange: the stored tokens stay and
            // no sign-in is attempted with empty ones.
            if (reply.contains(QStringLiteral("errcode")) || access.isEmpty() || openId.isEmpty())
                return;
            // All three values are stored before the notification is posted, so that its observers
            // can already read them.
            DataUtil::setWxAccessToken(access);
            DataUtil::setWxRefreshToken(reply.value(QStringLiteral("refresh_token")).toString());
            DataUtil::setWxOpenID(openId);
            NotificationCenter::defaultCenter().post(GetWXTokenNotification);
        },
        [](const HttpError &) {});
}

// Two lower-case hex digits per byte, without separators: the bytes 0A FF give "0aff".
QString AppDelegate::deviceTokenText(const QByteArray &deviceToken)
{
    return QString::fromLatin1(deviceToken.toHex());
}

// The two services take the token in different forms: customer service gets the raw bytes, the
// push client the hex text.
void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken)
{
    CustomerServiceClient::instance().bindDeviceToken(deviceToken);
    PushClient::instance().registerDeviceToken(deviceTokenText(deviceToken));
}

void AppDelegate::didReceiveRemoteNotification(const QJsonObject &payload)
{
    PushClient::instance().handleRemoteNotification(payload);
}

QJsonObject AppDelegate::crashReport(std::exception_ptr exception)
{
    return CrashReport::reportFor(exception);
}

void AppDelegate::catchCrashLogs()
{
    // A crash is written to disk by the dying process; the next launch sends what is there.
    CrashReport::install();
    TalkingDataManager::shareInstance().sendPendingCrashReports(CrashReport::defaultFolder());
}
