#pragma once

#include "signin/QQUserModel.h"
#include "signin/WXUserModel.h"

#include <QJsonObject>
#include <QObject>
#include <QVariant>

#include <functional>

// Signs a player in with a WeChat account (authorisation through the WeChat client, tokens from the
// application delegate, then "user/wxlogin") or a QQ account (profile from the sharing library, then
// "user/qqcheck" and "user/qqlogin"). Success goes straight to LoginManager::loginServerSuccessCb.
class PlatformLoginManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformLoginManager)
public:
    // Called with the reply object of a "FAIL" answer, or with the error text of a failed request.
    using FailHandler = std::function<void(const QVariant &)>;

    static PlatformLoginManager *shareInstance();

    void wxLogin();
    void getWXTokenAction();
    // Without parameters the request fields are built from the stored WeChat tokens; given ones go as they are.
    void wxLoginReq(const QJsonObject &params = {});
    void qqLogin();
    void checkByQQReq();
    void loginByQQReq(const QJsonObject &params = {});

    void setLoginSuccess(std::function<void()> handler) { m_loginSuccess = std::move(handler); }
    void setLoginFail(FailHandler handler) { m_loginFail = std::move(handler); }

    const WXUserModel &wxUserModel() const { return m_wxUserModel; }
    const QQUserModel &qqUserModel() const { return m_qqUserModel; }
    QString qqOpenId() const { return m_qqOpenId; }

    // The "user/wxlogin" and "user/qqlogin" fields as they would be sent now.
    QJsonObject wxLoginParams() const;
    QJsonObject qqLoginParams() const;

    // Test hook: forget the observer registration and the once-only restart guard of this process run.
    void resetForTest();

private:
    explicit PlatformLoginManager(QObject *parent = nullptr);
    ~PlatformLoginManager() override;

    void fail(const QVariant &reason);
    static bool isAutoLogin();

    WXUserModel m_wxUserModel;
    QQUserModel m_qqUserModel;
    QString m_qqOpenId;
    // The QQ access token of the current attempt: the back-end checks it against the open id.
    QString m_qqAccessToken;
    std::function<void()> m_loginSuccess;
    FailHandler m_loginFail;
    // One registration for "getWXToken" at a time, however often the player taps.
    bool m_tokenObserved = false;
    bool m_restartGuardSpent = false;
};
