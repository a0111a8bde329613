#include "signin/LoginManager.h"

#include "lobby/HomeCtrl.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/PushClient.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "signin/AdCtrlViewController.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/PlatformLoginManager.h"
#include "signin/SignInScreens.h"
#include "widgets/ScreenRotationViewController.h"

#include <QJsonDocument>

using namespace clawplay;

namespace {

const QString kSkipAble = QStringLiteral("SKIP_ABLE");
const QString kForceInput = QStringLiteral("FORCE_INPUT");
const QString kForceSkip = QStringLiteral("FORCE_SKIP");
constexpr int kMaxSkips = 3;

ScreenRotationViewController *stackWithHiddenBar(ViewController *root)
{
    auto *navigation = new ScreenRotationViewController(root);
    navigation->setNavigationBarHidden(true);
    return navigation;
}

const char *const kChoiceScreen = "SelectLoginCtrl";

// A profile value of the sign-in reply as stored: text and numbers as they are; a missing, null or
// structured value is stored as nothing, never as its "(null)" or "<null>" text form.
QString profileText(const QJsonValue &value)
{
    return value.isString() || value.isDouble() || value.isBool() ? textForm(value) : QString();
}

// Whether `vc` is the sign-in choice screen or a stack holding it.
bool holdsChoiceScreen(ViewController *vc)
{
    if (vc->inherits(kChoiceScreen))
        return true;
    if (auto *navigation = qobject_cast<NavigationController *>(vc)) {
        for (ViewController *screen : navigation->viewControllers()) {
            if (screen->inherits(kChoiceScreen))
                return true;
        }
    }
    return false;
}

// The screen that presents: the top screen's navigation stack, or the top screen itself.
ViewController *presenter()
{
    ViewController *top = Window::topViewController();
    if (!top)
        return nullptr;
    if (NavigationController *navigation = top->navigationController())
        return navigation;
    return top;
}

} // namespace

LoginManager::LoginManager(QObject *parent) : QObject(parent)
{
    // The choice screen is made by name: the flow does not depend on the screens that call it.
    registerSignInScreens();
}

LoginManager::~LoginManager() = default;

LoginManager *LoginManager::shareInstance()
{
    static LoginManager *instance = new LoginManager;
    return instance;
}

void LoginManager::beginRun()
{
    m_advertShown = false;
    m_unreadableSignInTold = false;
    m_window = nullptr;
    PlatformLoginManager::shareInstance()->beginRun();
}

void LoginManager::initLogin()
{
    m_window = Window::current();
    directLoginReq();
}

void LoginManager::directLoginReq()
{
    // Credentials that cannot be read hold no sign-in to replay: the player hears why, once, and signs in
    // again from the choice screen.
    const QString unreadable = DataUtil::credentialsLoadError();
    if (!unreadable.isEmpty()) {
        if (!m_unreadableSignInTold) {
            m_unreadableSignInTold = true;
            RavaveTools::showTipAlert(
                localizedString(QStringLiteral("tip")),
                localizedString(QStringLiteral("saved_signin_unreadable")).arg(unreadable));
        }
        gotoSelectLoginCtr();
        return;
    }
    const QString kind = DataUtil::autoLoginType();
    const QString stored = DataUtil::autoLoginMsg();
    if (RavaveTools::isBlankString(stored) && RavaveTools::isBlankString(kind))
        return;
    if (kind == PhoneKind) {
        // A phone sign-in whose parameters could not be kept has nothing to replay.
        if (RavaveTools::isBlankString(stored))
            return;
        loginReq(RavaveTools::dicFromjsonStr(stored).toObject(), true);
    } else if (kind == WeChatKind) {
        startWeChat(true);
    } else if (kind == QQKind) {
        qqLogin();
    }
}

void LoginManager::wxLogin()
{
    startWeChat(false);
}

void LoginManager::qqLogin()
{
    // QQ sign-in only ever runs as the automatic sign-in of a stored QQ account.
    PlatformLoginManager *platform = PlatformLoginManager::shareInstance();
    platform->setLoginSuccess(signedInHandler());
    QPointer<LoginManager> guard(this);
    platform->setLoginFail([guard](const QVariant &failure) {
        if (guard)
            guard->automaticSignInFailed(reasonOf(failure));
    });
    platform->qqLogin();
}

void LoginManager::startWeChat(bool automatic)
{
    PlatformLoginManager *platform = PlatformLoginManager::shareInstance();
    // Handlers first: a WeChat answer may come back before this returns in a test's event loop.
    platform->setLoginSuccess(signedInHandler());
    QPointer<LoginManager> guard(this);
    platform->setLoginFail([guard, automatic](const QVariant &failure) {
        // A sign-in the player started from the choice screen leaves the player there; an automatic one
        // must not leave a signed-out player on the launch page.
        if (guard && automatic)
            guard->automaticSignInFailed(reasonOf(failure));
    });
    if (RavaveTools::isBlankString(DataUtil::autoLoginMsg()) &&
        RavaveTools::isBlankString(DataUtil::autoLoginType()))
        platform->wxLogin();
    else
        platform->wxLoginReq();
}

PlatformLoginManager::SuccessHandler LoginManager::signedInHandler()
{
    QPointer<LoginManager> guard(this);
    return [guard](const QJsonObject &reply, const QJsonObject &sent) {
        return guard && guard->loginServerSuccessCb(reply, sent);
    };
}

QString LoginManager::reasonOf(const QVariant &failure)
{
    // A "FAIL" reply carries the server's reason; anything else is a request that got no usable answer.
    QJsonObject reply;
    if (failure.metaType() == QMetaType::fromType<QJsonObject>())
        reply = failure.toJsonObject();
    else if (failure.typeId() == QMetaType::QVariantMap)
        reply = QJsonObject::fromVariantMap(failure.toMap());
    if (reply.isEmpty())
        return MyDataService::failureText();
    const QString message = MyDataService::firstErrorMessage(reply);
    return message.isEmpty() ? localizedString(QStringLiteral("loginFail")) : message;
}

QString LoginManager::failureMessage(const QJsonObject &reply)
{
    const QString message = MyDataService::firstErrorMessage(reply);
    return RavaveTools::isBlankString(message) ? localizedString(QStringLiteral("loginFail")) : message;
}

void LoginManager::automaticSignInFailed(const QString &reason)
{
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), reason);
    // Launched on the sign-in choice screen already, the alert is all that is needed.
    gotoSelectLoginCtr();
}

void LoginManager::loginReq(const QJsonObject &params)
{
    loginReq(params, false);
}

void LoginManager::loginReq(const QJsonObject &params, bool automatic)
{
    QPointer<LoginManager> guard(this);
    // The phone form's own stack, presented over the choice screen: a refusal closes that form and
    // nothing else (the player may have closed it already while the request ran).
    QPointer<ViewController> form;
    if (!automatic) {
        ViewController *top = Window::topViewController();
        NavigationController *stack = top ? top->navigationController() : nullptr;
        if (stack && stack->presentingViewController())
            form = stack;
    }
    // The HTTP client gets its own copy: what it adds never reaches the stored sign-in.
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("user/login"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard, params, automatic, form](const QJsonValue &value) {
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
                if (guard->loginServerSuccessCb(reply, params))
                    DataUtil::setAutoLoginType(PhoneKind);
                return;
            }
            if (automatic) {
                guard->automaticSignInFailed(failureMessage(reply));
                return;
            }
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), failureMessage(reply));
            // Back from the phone form to the sign-in choice screen.
            if (form && form->presentingViewController() && !form->presentedViewController())
                form->dismissViewControllerAnimated(true);
        },
        [guard, automatic](const HttpError &) {
            if (!guard)
                return;
            if (automatic) {
                guard->automaticSignInFailed(MyDataService::failureText());
                return;
            }
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
        });
}

QString LoginManager::storedSignInText(const QJsonObject &params)
{
    QJsonObject fields = params;
    // The common parameters describe the device and the session of the moment, not the sign-in; the
    // session token in particular must not outlive the session inside the stored sign-in.
    QJsonObject common;
    MyDataService::addCommonParams(common);
    for (auto it = common.constBegin(); it != common.constEnd(); ++it) {
        if (it.key() != QLatin1String("userId"))
            fields.remove(it.key());
    }
    return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

bool LoginManager::carriesSession(const QJsonObject &reply)
{
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    for (const char *key : {"uuid", "userId"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (!(value.isString() || value.isDouble()) || RavaveTools::isBlankString(textForm(value)))
            return false;
    }
    return true;
}

bool LoginManager::loginServerSuccessCb(const QJsonObject &reply, const QJsonObject &params)
{
    if (!carriesSession(reply)) {
        // Nothing to sign in with: nothing is stored and the player stays (or goes back) on the sign-in
        // screens, told that it failed.
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  localizedString(QStringLiteral("loginFail")));
        const ViewController *top = Window::topViewController();
        if (!top || !top->inherits("LoginCtrl"))
            gotoSelectLoginCtr();
        return false;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    auto field = [&data](const char *name) { return profileText(data.value(QLatin1String(name))); };

    // Only "0" (no invitation code entered yet) leads to the invitation gate, so a missing value keeps its
    // text form.
    DataUtil::setCurUserIsTurnInvigationCtrl(textForm(data.value(QStringLiteral("invited"))));
    keepSession(storedSignInText(params), field("uuid"), field("userId"));
    DataUtil::setUserName(field("userName"));
    DataUtil::setIsUserWeekStar(field("isUserWeekStar"));
    DataUtil::setInputUserName(field("userName"));
    DataUtil::setScores(field("scores"));
    // The profile copy leaves the session token out: that lives in the secure store only.
    QJsonObject profile = data;
    profile.remove(QStringLiteral("uuid"));
    DataUtil::storeObjectWithKey(QStringLiteral("unityUserInfo"),
                                 RavaveTools::jsonStringFromDictionary(profile));

    NotificationCenter::defaultCenter().post(
        QStringLiteral("bindAliasNotify"), this,
        QJsonObject{{QStringLiteral("name"), data.value(QStringLiteral("userId"))}});
    PushClient::instance().bindAlias(field("userId"), QStringLiteral("seq-1"));

    DataUtil::setAvatar(field("avatar"));
    DataUtil::setNickName(field("nickName"));
    DataUtil::setWealthLevel(field("newLevel"));
    DataUtil::setRemainCoins(field("coins"));
    DataUtil::setNeedWealth(field("needWealth"));
    DataUtil::setInvitationCode(field("invitationCode"));
    const QJsonValue cellPhone = data.value(QStringLiteral("cellPhone"));
    DataUtil::setCellPhone(RavaveTools::isBlankString(cellPhone) ? QString() : textForm(cellPhone));
    DataUtil::setUserRewardInfo(profileText(
        data.value(QStringLiteral("userRewardInfo")).toObject().value(QStringLiteral("loginReward"))));

    RavaveTools::SetTalkingDataGA(1);
    RavaveTools::initPushBalckName();
    loginSuccessCb();
    return true;
}

void LoginManager::keepSession(const QString &storedSignIn, const QString &token, const QString &userId)
{
    QString refused;
    const auto store = [&refused](bool (*setter)(const QString &), const QString &key, const QString &value,
                                  bool forThisRun) {
        if (setter(value))
            return;
        if (refused.isEmpty())
            refused = DataUtil::lastStoreError();
        if (forThisRun)
            DataUtil::keepForThisRun(key, value);
    };
    // The stored sign-in only serves the next launch; the session serves every request of this run.
    store(&DataUtil::setAutoLoginMsg, QStringLiteral("autoLoginMsg"), storedSignIn, false);
    store(&DataUtil::setUuid, QStringLiteral("uuid"), token, true);
    store(&DataUtil::setUserID, QStringLiteral("userID"), userId, true);
    if (!refused.isEmpty())
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  localizedString(QStringLiteral("signin_not_kept")).arg(refused));
}

void LoginManager::loginSuccessCb()
{
    if (!RavaveTools::isBlankString(DataUtil::adDic()) && !m_advertShown) {
        gotoAdCtrl();
        return;
    }
    gotoInvigationCtrl();
}

void LoginManager::gotoAdCtrl()
{
    if (RavaveTools::isBlankString(DataUtil::adDic()) || m_advertShown)
        return;
    ViewController *top = Window::topViewController();
    NavigationController *navigation = top ? top->navigationController() : nullptr;
    if (!navigation)
        return;
    auto *advert = new AdCtrlViewController;
    connect(advert, &AdCtrlViewController::advertEnded, this, &LoginManager::gotoInvigationCtrl);
    connect(advert, &AdCtrlViewController::screenTargetChosen, this, &LoginManager::gotoHomeCtrl2SecondCtrl);
    advert->showADPage();
    navigation->pushViewController(advert, true);
    m_advertShown = true;
}

void LoginManager::gotoInvigationCtrl()
{
    if (DataUtil::curUserIsTurnInvigationCtrl() != QLatin1String("0")) {
        gotoHomeCtrl();
        return;
    }
    const QJsonObject config = RavaveTools::dicFromjsonStr(DataUtil::configMsg()).toObject();
    const QString rule = textForm(
        config.value(QStringLiteral("invitationInfo")).toObject().value(QStringLiteral("available")));
    if (rule == kSkipAble) {
        const QString stored = DataUtil::userSkipInvitedMsg();
        if (RavaveTools::isBlankString(stored)) {
            addInvigationCtrl();
            return;
        }
        const QJsonObject counts = RavaveTools::dicFromjsonStr(stored).toObject();
        if (textForm(counts.value(DataUtil::userID())).toInt() == kMaxSkips)
            gotoHomeCtrl();
        else
            addInvigationCtrl();
    } else if (rule == kForceInput) {
        addInvigationCtrl();
    } else {
        // "FORCE_SKIP", and also a rule this client does not know (or no configuration at all): the
        // player is signed in and must not be left without a way on.
        gotoHomeCtrl();
    }
}

void LoginManager::addInvigationCtrl()
{
    ViewController *from = presenter();
    if (!from)
        return;
    auto *gate = new InvigationCodeCtrl;
    connect(gate, &InvigationCodeCtrl::gatePassed, this, &LoginManager::gotoHomeCtrl);
    from->presentViewController(gate, true);
}

void LoginManager::showAsRoot(ViewController *root)
{
    Window *window = Window::current();
    if (!window) {
        delete root;
        return;
    }
    // The lobby replaces whatever led to it (launch page, sign-in screens, advert, gate): left underneath,
    // those screens would go on reacting to socket messages and timers. They are deleted once control has
    // returned to the event loop, so a screen that called us is still alive when we return to it.
    window->setRootViewController(root);
}

void LoginManager::gotoHomeCtrl()
{
    showAsRoot(stackWithHiddenBar(new HomeCtrl));
}

void LoginManager::gotoHomeCtrl2SecondCtrl(const QString &name)
{
    auto *home = new HomeCtrl;
    showAsRoot(stackWithHiddenBar(home));
    home->gotoCtrByName(name);
}

void LoginManager::gotoSelectLoginCtr()
{
    Window *window = Window::current();
    if (!window || !window->rootViewController())
        return;
    // Two failures of the launch chain in a row both ask for the choice screen. The second must neither
    // present it over itself nor present from a screen still sliding in (its frame would be off-screen):
    // running transitions end first, and a choice screen already shown is enough.
    for (ViewController *vc = window->rootViewController(); vc; vc = vc->presentedViewController()) {
        vc->finishTransition();
        if (holdsChoiceScreen(vc))
            return;
    }
    ViewController *top = Window::topViewController();
    ViewController *choice = ScreenRegistry::instance().create(QLatin1String(kChoiceScreen));
    if (!top || !choice) {
        delete choice;
        return;
    }
    top->presentViewController(stackWithHiddenBar(choice), true);
}
