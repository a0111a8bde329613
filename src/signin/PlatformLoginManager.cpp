#include "signin/PlatformLoginManager.h"

#include "platform/core/AppConfig.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/ShareSDK.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "signin/LoginManager.h"
#include "widgets/LoadViewAccess.h"

#include <QJsonArray>

using namespace clawplay;

namespace {
const QString TokenNotice = QStringLiteral("getWXToken");
const QString RestartErrorCode = QStringLiteral("01-108-128");
// The sharing library's identifier of its QQ platform.
constexpr int QQPlatform = 998;

QString firstErrorCode(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("error")).toArray().first().toObject()
        .value(QStringLiteral("errorCode")).toVariant().toString();
}

// The reply's entries for analytics, with the session token taken out of its "data".
QJsonObject withoutSessionToken(QJsonObject reply)
{
    QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isObject()) {
        QJsonObject object = data.toObject();
        object.remove(QStringLiteral("uuid"));
        reply.insert(QStringLiteral("data"), object);
    }
    return reply;
}
} // namespace

PlatformLoginManager *PlatformLoginManager::shareInstance()
{
    static PlatformLoginManager *instance = new PlatformLoginManager;
    return instance;
}

PlatformLoginManager::PlatformLoginManager(QObject *parent)
    : QObject(parent)
{
}

PlatformLoginManager::~PlatformLoginManager() = default;

bool PlatformLoginManager::isAutoLogin()
{
    return !RavaveTools::isBlankString(DataUtil::autoLoginMsg())
        || !RavaveTools::isBlankString(DataUtil::autoLoginType());
}

void PlatformLoginManager::fail(const QVariant &reason)
{
    if (m_loginFail)
        m_loginFail(reason);
}

void PlatformLoginManager::wxLogin()
{
    // Several taps before the answer comes back must still lead to one "user/wxlogin".
    if (!m_tokenObserved) {
        m_tokenObserved = true;
        NotificationCenter::defaultCenter().addObserver(TokenNotice, this,
                                                        [this](const Notification &) { getWXTokenAction(); });
    }
    if (!WeChatApi::instance().isInstalled()) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("设备未安装微信"));
        return;
    }
    WeChatApi::instance().sendAuthRequest({QStringLiteral("snsapi_userinfo"), DeviceInfo::identifierForVendor()});
}

void PlatformLoginManager::getWXTokenAction()
{
    NotificationCenter::defaultCenter().removeObservers(this, TokenNotice);
    m_tokenObserved = false;
    wxLoginReq();
}

QJsonObject PlatformLoginManager::wxLoginParams() const
{
    const QString storedAppId = DataUtil::wxAppId();
    return {
        {QStringLiteral("userId"), DataUtil::userID()},
        {QStringLiteral("deviceToken"), DataUtil::pushToken()},
        {QStringLiteral("openid"), m_wxUserModel.openid},
        {QStringLiteral("accessToken"), m_wxUserModel.access_token},
        {QStringLiteral("refreshToken"), m_wxUserModel.refresh_token},
        {QStringLiteral("wxAppId"), RavaveTools::isBlankString(storedAppId)
                                        ? AppConfig::instance().value(QStringLiteral("wechat/appId"))
                                        : storedAppId},
        {QStringLiteral("osSystem"), RavaveTools::getOSVersion()},
    };
}

void PlatformLoginManager::wxLoginReq(const QJsonObject &params)
{
    m_wxUserModel = WXUserModel::fromJson({
        {QStringLiteral("access_token"), DataUtil::wxAccessToken()},
        {QStringLiteral("refresh_token"), DataUtil::wxRefreshToken()},
        {QStringLiteral("openid"), DataUtil::wxOpenID()},
    });
    if (isAutoLogin())
        LoadViewAccess::shareInstance()->showLoadingUI(nullptr, QStringLiteral("正在登录"));

    const QJsonObject sent = params.isEmpty() ? wxLoginParams() : params;
    QPointer<PlatformLoginManager> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("user/wxlogin"), QStringLiteral("POST"), sent, {},
        [this, guard, sent](const QJsonObject &reply) {
            if (!guard)
                return;
            if (isAutoLogin())
                LoadViewAccess::shareInstance()->removeLoadingUI();
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
                DataUtil::setAutoLoginType(QStringLiteral("1"));
                LoginManager::shareInstance()->loginServerSuccessCb(reply, sent);
                TalkingDataManager::shareInstance()->sendAFNMessage(
                    QStringLiteral("微信登录成功后登录服务器成功"), QStringLiteral("Default"),
                    withoutSessionToken(reply).toVariantMap());
                return;
            }
            fail(reply);
            // The first refused sign-in of a run may come from tokens WeChat no longer honours: ask once
            // for a fresh authorisation, whatever the code of that first refusal was.
            if (!m_restartGuardSpent) {
                m_restartGuardSpent = true;
                if (firstErrorCode(reply) == RestartErrorCode)
                    wxLogin();
            }
            TalkingDataManager::shareInstance()->sendAFNMessage(
                QStringLiteral("微信登录成功后登录服务器失败"), QStringLiteral("Default"),
                withoutSessionToken(reply).toVariantMap());
        },
        [this, guard](const QString &error) {
            if (!guard)
                return;
            TalkingDataManager::shareInstance()->sendAFNMessage(
                QStringLiteral("微信登录成功后登录服务器失败"), QStringLiteral("Default"),
                {{QStringLiteral("error"), error}});
            if (isAutoLogin())
                LoadViewAccess::shareInstance()->removeLoadingUI();
            fail(error);
        });
}

void PlatformLoginManager::qqLogin()
{
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("logging")));
    QPointer<PlatformLoginManager> guard(this);
    ShareSDK::getUserInfo(QQPlatform, [this, guard](int state, const ShareSDKUser &user, const QString &error) {
        Q_UNUSED(state);
        if (!guard)
            return;
        if (user.rawData.isEmpty()) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            // No profile means no sign-in: report it so an automatic sign-in does not leave the player
            // on the launch page.
            fail(error.isEmpty() ? localizedString(QStringLiteral("networt_fail")) : error);
            return;
        }
        m_qqUserModel = QQUserModel::fromJson(user.rawData);
        m_qqOpenId = user.credentialRawData.value(QStringLiteral("openid")).toVariant().toString();
        m_qqAccessToken = user.credentialRawData.value(QStringLiteral("access_token")).toVariant().toString();
        checkByQQReq();
    });
}

void PlatformLoginManager::checkByQQReq()
{
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("logging")));
    const QJsonObject params{{QStringLiteral("openid"), m_qqOpenId},
                             {QStringLiteral("accessToken"), m_qqAccessToken}};
    QPointer<PlatformLoginManager> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("user/qqcheck"), QStringLiteral("POST"), params, {},
        [this, guard](const QJsonObject &reply) {
            if (!guard)
                return;
            LoadViewAccess::shareInstance()->removeLoadingUI();
            const QString status = reply.value(QStringLiteral("status")).toVariant().toString();
            const QJsonArray errors = reply.value(QStringLiteral("error")).toArray();
            if (status == QLatin1String("OK")) {
                DataUtil::setUserID(reply.value(QStringLiteral("data")).toVariant().toString());
                loginByQQReq();
            } else if (status == QLatin1String("FAIL") && !errors.isEmpty()) {
                RavaveTools::showTipAlert(QStringLiteral("提示"),
                                          errors.first().toObject().value(QStringLiteral("errorMessage")).toString());
                fail(reply);
            } else if (status == QLatin1String("FAIL")) {
                // An empty error list: a QQ account the back-end does not know yet.
                DataUtil::setUserID(QString());
                loginByQQReq();
            }
        },
        [this, guard](const QString &error) {
            if (!guard)
                return;
            LoadViewAccess::shareInstance()->removeLoadingUI();
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), localizedString(QStringLiteral("networt_fail")));
            fail(error);
        });
}

QJsonObject PlatformLoginManager::qqLoginParams() const
{
    const QJsonObject userInfo{
        {QStringLiteral("openid"), m_qqOpenId},
        {QStringLiteral("isYellowYearVip"), m_qqUserModel.is_yellow_year_vip},
        {QStringLiteral("figureurlQq1"), m_qqUserModel.figureurl_qq_1},
        {QStringLiteral("figureurlQq2"), m_qqUserModel.figureurl_qq_2},
        {QStringLiteral("nickname"), m_qqUserModel.nickname},
        {QStringLiteral("yellowVipLevel"), m_qqUserModel.yellow_vip_level},
        {QStringLiteral("figureurl1"), m_qqUserModel.figureurl_1},
        {QStringLiteral("figureurl2"), m_qqUserModel.figureurl_2},
        {QStringLiteral("vip"), m_qqUserModel.vip},
        {QStringLiteral("level"), m_qqUserModel.level},
        {QStringLiteral("gender"), m_qqUserModel.gender},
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
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("logging")));
    QPointer<PlatformLoginManager> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("user/qqlogin"), QStringLiteral("POST"), sent, {},
        [this, guard, sent](const QJsonObject &reply) {
            if (!guard)
                return;
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
                DataUtil::setAutoLoginType(QStringLiteral("2"));
                LoginManager::shareInstance()->loginServerSuccessCb(reply, sent);
            } else {
                fail(reply);
            }
        },
        [this, guard](const QString &error) {
            if (!guard)
                return;
            LoadViewAccess::shareInstance()->removeLoadingUI();
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), localizedString(QStringLiteral("networt_fail")));
            fail(error);
        });
}

void PlatformLoginManager::resetForTest()
{
    NotificationCenter::defaultCenter().removeObservers(this, TokenNotice);
    m_tokenObserved = false;
    m_restartGuardSpent = false;
    m_loginFail = {};
    m_loginSuccess = {};
}
