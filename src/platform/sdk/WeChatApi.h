#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace clawplay {

// What the program asks of the WeChat client library: is WeChat there, register the application, ask for
// a sign-in authorisation, hand over a payment, and take WeChat's answers back. On this desktop the real
// library does not exist: the default form (WeChatDesktop) says "not installed"; the controllable stand-in
// (WeChatFake) answers as a test or the demo tells it. Neither invents a sign-in or payment result: an
// authorisation gives a code that only the token endpoint turns into tokens, and a payment answer only
// says what the player did in WeChat; the back-end decides what was paid.
//
// Threads: main thread only; answers are delivered there, never synchronously inside a send call.
struct WeChatAuthRequest
{
    QString scope; // "snsapi_userinfo"
    QString state; // echoed in the answer
};

struct WeChatPayRequest
{
    QString partnerId;
    QString prepayId;
    QString package;
    QString nonceStr;
    quint32 timeStamp = 0;
    QString sign;
};

// One answer of WeChat, as it comes back to the application.
struct WeChatAnswer
{
    enum class Kind { Auth, Pay };
    // WeChat's error codes: 0 success, -1 common, -2 cancelled by the user, -3 sending failed,
    // -4 authorisation refused, -5 unsupported.
    static constexpr int Success = 0;
    static constexpr int ErrCommon = -1;
    static constexpr int ErrUserCancel = -2;
    static constexpr int ErrSentFail = -3;
    static constexpr int ErrAuthDenied = -4;
    static constexpr int ErrUnsupport = -5;

    Kind kind = Kind::Auth;
    int errCode = Success;
    QString errStr;
    QString code;  // Auth: the authorisation code (only with errCode 0)
    QString state; // Auth: the state of the request
};

class WeChatApi : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeChatApi)
public:
    using AnswerHandler = std::function<void(const WeChatAnswer &)>;

    // The program's WeChat client: WeChatDesktop unless setInstance() replaced it.
    static WeChatApi &instance();
    // Replaces the client (tests; the demo when the "wechat/enabled" setting is on). Null restores the
    // desktop form.
    static void setInstance(std::unique_ptr<WeChatApi> api);

    ~WeChatApi() override;

    virtual bool isInstalled() const = 0;
    virtual bool registerApp(const QString &appId) = 0;
    // Returns whether the request was handed to WeChat; the answer follows later.
    virtual bool sendAuthRequest(const WeChatAuthRequest &request) = 0;
    virtual bool sendPayRequest(const WeChatPayRequest &request) = 0;
    // An address WeChat opened the application with; true when it was one of WeChat's answers (which is
    // then delivered to `handler`).
    virtual bool handleOpenUrl(const QUrl &url, const AnswerHandler &handler) = 0;

    QString registeredAppId() const { return m_appId; }
    // Where answers go that arrive without an address (the stand-in's); the application delegate sets it.
    void setAnswerHandler(AnswerHandler handler) { m_answerHandler = std::move(handler); }

protected:
    explicit WeChatApi(QObject *parent = nullptr);
    void deliver(const WeChatAnswer &answer);

    QString m_appId;
    AnswerHandler m_answerHandler;
};

} // namespace clawplay
