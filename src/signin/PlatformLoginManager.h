#pragma once

#include <QJsonObject>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

class QQUserModel;
class WXUserModel;

// Signs a player in with a WeChat account (authorisation through the WeChat client, tokens from the
// application delegate, then "user/wxlogin") or a QQ account (profile from the sharing library, then
// "user/qqcheck" and "user/qqlogin"). It knows nothing of the flow above it: an "OK" reply goes to the
// success handler and a failure to the failure handler, both set by whoever starts the sign-in.
// Main thread only.
class PlatformLoginManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformLoginManager)
public:
    // Called with the reply object (QJsonObject) of a "FAIL" answer, with the error text (QString) of a
    // request that failed, or, when the sharing library gave no QQ user, with an object in the reply's
    // shape whose first error carries the library's reason.
    using FailHandler = std::function<void(const QVariant &)>;
    // Called with an "OK" sign-in reply and the fields that were sent; answers whether the reply signed the
    // player in (a reply without a session does not). Without a handler nothing is signed in.
    using SuccessHandler = std::function<bool(const QJsonObject &reply, const QJsonObject &sent)>;

    static constexpr auto kTokenNotice = "getWXToken";
    static constexpr auto kRestartErrorCode = "01-108-128";

    static PlatformLoginManager *shareInstance();

    void wxLogin();
    void getWXTokenAction();
    // Without parameters the request fields are built from the stored WeChat tokens; given ones go as they
    // are.
    void wxLoginReq(const QJsonObject &params = {});
    void qqLogin();
    void checkByQQReq();
    void loginByQQReq(const QJsonObject &params = {});

    void setLoginSuccess(SuccessHandler handler) { m_loginSuccess = std::move(handler); }
    void setLoginFail(FailHandler handler) { m_loginFail = std::move(handler); }

    const WXUserModel *wxUserModel() const { return m_wxUserModel.get(); }
    const QQUserModel *qqUserModel() const { return m_qqUserModel.get(); }
    QString qqOpenId() const { return m_qqOpenId; }

    // The "user/wxlogin" and "user/qqlogin" fields as they would be built now.
    QJsonObject wxLoginParams() const;
    QJsonObject qqLoginParams() const;

    // Whether "getWXToken" is being observed (one registration at most).
    bool isObservingToken() const { return m_tokenObserved; }
    // A new run of the program: no observer, no handlers, the once-only restart not spent.
    void beginRun();

private:
    explicit PlatformLoginManager(QObject *parent = nullptr);
    ~PlatformLoginManager() override;

    void fail(const QVariant &reason);
    void failWithAlert(const QVariant &reason, const QString &title, const QString &message);
    static bool isAutoLogin();

    std::unique_ptr<WXUserModel> m_wxUserModel;
    std::unique_ptr<QQUserModel> m_qqUserModel;
    QString m_qqOpenId;
    // The QQ access token of the current attempt: the back-end checks it against the open id.
    QString m_qqAccessToken;
    SuccessHandler m_loginSuccess;
    FailHandler m_loginFail;
    // One registration for "getWXToken" at a time, however often the player taps.
    bool m_tokenObserved = false;
    bool m_restartGuardSpent = false;
};
