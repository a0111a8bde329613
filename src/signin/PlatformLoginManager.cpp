#include "signin/PlatformLoginManager.h"

#include "platform/core/AppConfig.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "services/TalkingDataManager.h"
#include "signin/QQUserModel.h"
#include "signin/WXUserModel.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/LoadingView.h"

#include <QJsonArray>
#include <QPointer>

using namespace clawplay;

namespace {
QString firstErrorCode(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("error"))
        .toArray()
        .at(0) // Undefined when the list is empty or missing
        .toObject()
        .value(QStringLiteral("errorCode"))
        .toVariant()
        .toString();
}

// The reply's entries for analytics, with the session token taken out of its "data".
QJsonObject withoutSessionToken(QJsonObject reply)
{
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isObject()) {
        QJsonObject object = data.toObject();
        object.remove(QStringLiteral("uuid"));
        reply.insert(QStringLiteral("data"), object);
    }
    return reply;
}

QString api(const char *path)
{
    return RavaveTools::getPrexifURl() + QLatin1String(path);
}

void showOverlay(const QString &text)
{
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(), text);
}

void removeOverlay()
{
    LoadViewAccess::shareInstance()->removeLoadingUI();
}
} // namespace

PlatformLoginManager *PlatformLoginManager::shareInstance()
{
    static PlatformLoginManager *instance = new PlatformLoginManager;
    return instance;
}

PlatformLoginManager::PlatformLoginManager(QObject *parent)
    : QObject(parent), m_wxUserModel(std::make_unique<WXUserModel>()),
      m_qqUserModel(std::make_unique<QQUserModel>())
{
}

PlatformLoginManager::~PlatformLoginManager() = default;

bool PlatformLoginManager::isAutoLogin()
{
    return !RavaveTools::isBlankString(DataUtil::autoLoginMsg()) ||
           !RavaveTools::isBlankString(DataUtil::autoLoginType());
}

void PlatformLoginManager::fail(const QVariant &reason)
{
    if (m_loginFail)
        m_loginFail(reason);
}

void PlatformLoginManager::failWithAlert(const QVariant &reason, const QString &title, const QString &message)
{
    // The sign-in flow's failure handler shows the reason itself (and takes a player whose automatic
    // sign-in failed back to the sign-in choice screen); the alert is only for a caller without one.
    if (m_loginFail)
        m_loginFail(reason);
    else
        RavaveTools::showTipAlert(title, message);
}

void PlatformLoginManager::wxLogin()
{
    // Several taps before WeChat answers must still lead to one "user/wxlogin".
    if (!m_tokenObserved) {
        m_tokenObserved = true;
        NotificationCenter::defaultCenter().addObserver(QLatin1String(kTokenNotice), this,
                                                        [this](const Notification &) { getWXTokenAction(); });
    }
    if (!WeChatApi::instance().isInstalled()) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("设备未安装微信"));
        return;
    }
    WeChatApi::instance().sendAuthRequest(
        {QStringLiteral("snsapi_userinfo"), DeviceInfo::identifierForVendor()});
}

void PlatformLoginManager::getWXTokenAction()
{
    NotificationCenter::defaultCenter().removeObservers(this, QLatin1String(kTokenNotice));
    m_tokenObserved = false;
    wxLoginReq();
}

QJsonObject PlatformLoginManager::wxLoginParams() const
{
    const QString storedAppId = DataUtil::wxAppId();
    return {
        {QStringLiteral("userId"), DataUtil::userID()},
        {QStringLiteral("deviceToken"), DataUtil::pushToken()},
        {QStringLiteral("openid"), m_wxUserModel->openId()},
        {QStringLiteral("accessToken"), m_wxUserModel->accessToken()},
        {QStringLiteral("refreshToken"), m_wxUserModel->refreshToken()},
        {QStringLiteral("wxAppId"), RavaveTools::isBlankString(storedAppId)
                                        ? AppConfig::instance().value(QStringLiteral("wechat/appId"))
                                        : storedAppId},
        {QStringLiteral("osSystem"), RavaveTools::getOSVersion()},
    };
}

void PlatformLoginManager::wxLoginReq(const QJsonObject &params)
{
    m_wxUserModel = std::make_unique<WXUserModel>();
    m_wxUserModel->initWithDataDic(QJsonObject{
        {QStringLiteral("access_token"), DataUtil::wxAccessToken()},
        {QStringLiteral("refresh_token"), DataUtil::wxRefreshToken()},
        {QStringLiteral("openid"), DataUtil::wxOpenID()},
    });
    if (isAutoLogin())
        showOverlay(QStringLiteral("正在登录"));

    const QJsonObject sent = params.isEmpty() ? wxLoginParams() : params;
    QPointer<PlatformLoginManager> guard(this);
    MyDataService::requestAFURL(
        api("user/wxlogin"), QStringLiteral("POST"), sent, std::nullopt,
        [this, guard, sent](const QJsonValue &value) {
            if (!guard)
                return;
            if (isAutoLogin())
                removeOverlay();
            const QJsonObject reply = value.toObject();
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
                // A copy: the handler may start another sign-in, which replaces the member.
                const SuccessHandler signedIn = m_loginSuccess;
                if (!signedIn || !signedIn(reply, sent))
                    return;
                DataUtil::setAutoLoginType(QStringLiteral("1"));
                TalkingDataManager::shareInstance().sendAFNMessage(
                    QStringLiteral("微信登录成功后登录服务器成功"), QStringLiteral("Default"),
                    withoutSessionToken(reply));
                return;
            }
            fail(reply);
            // The first refusal of a run may come from tokens WeChat no longer honours: ask once for a new
            // authorisation, whatever the code of that first refusal was. Without WeChat the restart could
            // only add "not installed" on top of the reason the failure handler shows, so it is left out
            // there; a caller without a handler still gets that one alert.
            if (!m_restartGuardSpent) {
                m_restartGuardSpent = true;
                if (firstErrorCode(reply) == QLatin1String(kRestartErrorCode) &&
                    (WeChatApi::instance().isInstalled() || !m_loginFail))
                    wxLogin();
            }
            TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("微信登录成功后登录服务器失败"),
                                                               QStringLiteral("Default"),
                                                               withoutSessionToken(reply));
        },
        [this, guard](const HttpError &error) {
            if (!guard)
                return;
            TalkingDataManager::shareInstance().sendAFNMessage(
                QStringLiteral("微信登录成功后登录服务器失败"), QStringLiteral("Default"),
                QJsonObject{{QStringLiteral("error"), error.description}});
            if (isAutoLogin())
                removeOverlay();
            fail(error.description);
        });
}

void PlatformLoginManager::qqLogin()
{
    showOverlay(localizedString(QStringLiteral("logging")));
    QPointer<PlatformLoginManager> guard(this);
    ShareInstance::shareInstance().sdk()->getUserInfo(ShareSdk::QQ, [this, guard](ShareSdk::State,
                                                                                  const ShareSdk::User &user,
                                                                                  const QString &error) {
        if (!guard)
            return;
        if (user.rawData.isEmpty()) {
            removeOverlay();
            // Without a profile there is no sign-in: say so, so that an automatic sign-in does not leave
            // the player on the launch page. The reason travels as a refusal's first error, so that the
            // flow's handler shows the library's reason rather than a network failure.
            fail(QJsonObject{
                {QStringLiteral("status"), QStringLiteral("FAIL")},
                {QStringLiteral("error"), QJsonArray{QJsonObject{{QStringLiteral("errorMessage"), error}}}},
            });
            return;
        }
        m_qqUserModel = std::make_unique<QQUserModel>();
        m_qqUserModel->initWithDataDic(user.rawData);
        m_qqOpenId = user.credentialRawData.value(QStringLiteral("openid")).toVariant().toString();
        m_qqAccessToken = user.credentialRawData.value(QStringLiteral("access_token")).toVariant().toString();
        checkByQQReq();
    });
}

void PlatformLoginManager::checkByQQReq()
{
    showOverlay(localizedString(QStringLiteral("logging")));
    const QJsonObject params{{QStringLiteral("openid"), m_qqOpenId},
                             {QStringLiteral("accessToken"), m_qqAccessToken}};
    QPointer<PlatformLoginManager> guard(this);
    MyDataService::requestAFURL(
        api("user/qqcheck"), QStringLiteral("POST"), params, std::nullopt,
        [this, guard](const QJsonValue &value) {
            if (!guard)
                return;
            removeOverlay();
            const QJsonObject reply = value.toObject();
            const QString status = reply.value(QStringLiteral("status")).toVariant().toString();
            const QJsonArray errors = reply.value(QStringLiteral("error")).toArray();
            if (status == QLatin1String("OK")) {
                DataUtil::setUserID(reply.value(QStringLiteral("data")).toVariant().toString());
                loginByQQReq();
            } else if (status == QLatin1String("FAIL") && !errors.isEmpty()) {
                const QString message =
                    errors.first().toObject().value(QStringLiteral("errorMessage")).toString();
                failWithAlert(reply, QStringLiteral("提示"), message);
            } else if (status == QLatin1String("FAIL")) {
                // An empty error list: a QQ account the back-end does not know yet.
                DataUtil::setUserID(QString());
                loginByQQReq();
            } else {
                // No verdict at all (an empty or unknown reply): the sign-in has failed, and the flow
                // must hear it, or an automatic sign-in leaves the player on the launch page.
                failWithAlert(reply, localizedString(QStringLiteral("tip")), MyDataService::failureText());
            }
        },
        [this, guard](const HttpError &error) {
            if (!guard)
                return;
            removeOverlay();
            failWithAlert(error.description, localizedString(QStringLiteral("tip")),
                          MyDataService::failureText());
        });
}

QJsonObject PlatformLoginManager::qqLoginParams() const
{
    const QQUserModel &qq = *m_qqUserModel;
    const QJsonObject userInfo{
        {QStringLiteral("openid"), m_qqOpenId},
        {QStringLiteral("isYellowYearVip"), qq.text("is_yellow_year_vip")},
        {QStringLiteral("figureurlQq1"), qq.text("figureurl_qq_1")},
        {QStringLiteral("figureurlQq2"), qq.text("figureurl_qq_2")},
        {QStringLiteral("nickname"), qq.text("nickname")},
        {QStringLiteral("yellowVipLevel"), qq.text("yellow_vip_level")},
        {QStringLiteral("figureurl1"), qq.text("figureurl_1")},
        {QStringLiteral("figureurl2"), qq.text("figureurl_2")},
        {QStringLiteral("vip"), qq.text("vip")},
        {QStringLiteral("level"), qq.text("level")},
        {QStringLiteral("gender"), qq.text("gender")},
    };
    return {
        {QStringLiteral("userId"), DataUtil::userID()},
        {QStringLiteral("invitationCode"), QString()},
        {QStringLiteral("deviceToken"), DataUtil::pushToken()},
        {QStringLiteral("userInfo"), RavaveTools::jsonStringFromDictionary(userInfo)},
        // The open id alone names an account; the token proves the player holds it.
        {QStringLiteral("accessToken"), m_qqAccessToken},
    };
}

void PlatformLoginManager::loginByQQReq(const QJsonObject &params)
{
    const QJsonObject sent = params.isEmpty() ? qqLoginParams() : params;
    showOverlay(localizedString(QStringLiteral("logging")));
    QPointer<PlatformLoginManager> guard(this);
    MyDataService::requestAFURL(
        api("user/qqlogin"), QStringLiteral("POST"), sent, std::nullopt,
        [this, guard, sent](const QJsonValue &value) {
            if (!guard)
                return;
            removeOverlay();
            const QJsonObject reply = value.toObject();
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
                const SuccessHandler signedIn = m_loginSuccess;
                if (signedIn && signedIn(reply, sent))
                    DataUtil::setAutoLoginType(QStringLiteral("2"));
            } else {
                fail(reply);
            }
        },
        [this, guard](const HttpError &error) {
            if (!guard)
                return;
            removeOverlay();
            failWithAlert(error.description, localizedString(QStringLiteral("tip")),
                          MyDataService::failureText());
        });
}

void PlatformLoginManager::beginRun()
{
    NotificationCenter::defaultCenter().removeObservers(this, QLatin1String(kTokenNotice));
    m_tokenObserved = false;
    m_restartGuardSpent = false;
    m_loginFail = {};
    m_loginSuccess = {};
}
