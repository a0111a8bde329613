#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "signin/PlatformLoginManager.h"

// Drives the signed-in state: automatic sign-in at launch with the stored kind and parameters, the
// phone-and-password request, and the success path of every kind of sign-in (stores, push alias,
// analytics account, launch advert once per process, invitation gate, lobby). The pieces it drives (the
// outside-account sign-in, the advert, the gate) report back through the handlers and signals it connects
// when it starts them; none of them knows this class. Main thread only.
class LoginManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginManager)
public:
    // Sign-in kinds stored under "autoLoginType".
    static inline const QString PhoneKind = QStringLiteral("0");
    static inline const QString WeChatKind = QStringLiteral("1");
    static inline const QString QQKind = QStringLiteral("2");

    static LoginManager *shareInstance();

    clawplay::Window *window() const { return m_window; }

    // Called by the configuration step each time a configuration arrives.
    void initLogin();
    void directLoginReq();
    // Phone and password: "loginName", the encrypted "password", "deviceToken".
    void loginReq(const QJsonObject &params);
    // The success path shared by all kinds: `reply` is the whole "OK" reply, `params` the sign-in fields
    // that were sent (kept for the next automatic sign-in). A reply without a session ("uuid" and
    // "userId") is a failed sign-in: the player is told, nothing is stored, and false comes back.
    bool loginServerSuccessCb(const QJsonObject &reply, const QJsonObject &params);
    void loginSuccessCb();
    // Whether an "OK" sign-in reply carries a session.
    static bool carriesSession(const QJsonObject &reply);

    void gotoAdCtrl();
    void gotoInvigationCtrl();
    void addInvigationCtrl();
    void gotoHomeCtrl();
    void gotoHomeCtrl2SecondCtrl(const QString &name);
    // The sign-in choice screen over whatever is on screen, unless it is already there.
    void gotoSelectLoginCtr();

    void wxLogin();
    void qqLogin();

    bool advertShown() const { return m_advertShown; }
    // The stored-sign-in text of `params`: only the sign-in fields, never the common parameters or
    // anything the HTTP client adds for its own use.
    static QString storedSignInText(const QJsonObject &params);

    // A new run of the program (the application delegate calls it at launch): no advert shown yet, no
    // sign-in under way, here and in the outside-account sign-in.
    void beginRun();

private:
    explicit LoginManager(QObject *parent = nullptr);
    ~LoginManager() override;

    void loginReq(const QJsonObject &params, bool automatic);
    void startWeChat(bool automatic);
    // A failed automatic sign-in: the sign-in choice screen, with the reason shown.
    void automaticSignInFailed(const QString &reason);
    static QString reasonOf(const QVariant &failure);
    // The success handler of an outside-account sign-in: the shared success path, while this lives.
    PlatformLoginManager::SuccessHandler signedInHandler();
    // The first error message of a "FAIL" reply, or the generic one when it names none.
    static QString failureMessage(const QJsonObject &reply);
    // Makes `root` the root of the window's screens; whatever was on screen before goes away with it.
    void showAsRoot(clawplay::ViewController *root);
    // Stores the session and the stored sign-in of a sign-in. What the stores refuse is kept for this run
    // (the player stays signed in) and the player is told that the sign-in cannot be kept, and why.
    void keepSession(const QString &storedSignIn, const QString &token, const QString &userId);

    QPointer<clawplay::Window> m_window;
    // Whether the launch advert was pushed in this process.
    bool m_advertShown = false;
    // Whether the player was told in this run that the saved sign-in cannot be read.
    bool m_unreadableSignInTold = false;
};
