#pragma once

#include <QJsonObject>
#include <QString>

// What the pieces below the sign-in flow (the outside-account sign-in, the launch advert, the invitation
// gate) need of it, so that they do not depend on the flow itself: LoginManager implements it. The
// object that implements it becomes the current flow while it lives (the one before it comes back after
// it), so a test can put a flow of its own in place. Main thread only.
class SignInFlow
{
public:
    // The flow in charge, or nullptr before one exists.
    static SignInFlow *current();

    // An "OK" sign-in reply: the whole reply and the sign-in fields that were sent. False (and the player
    // told why) when the reply carries no session.
    virtual bool loginServerSuccessCb(const QJsonObject &reply, const QJsonObject &params) = 0;
    // The launch advert has ended: on to the invitation gate or the lobby.
    virtual void gotoInvigationCtrl() = 0;
    // Signed in and through the gate: the lobby.
    virtual void gotoHomeCtrl() = 0;
    // The lobby, then the screen of that name.
    virtual void gotoHomeCtrl2SecondCtrl(const QString &name) = 0;

protected:
    SignInFlow();
    virtual ~SignInFlow();
    SignInFlow(const SignInFlow &) = delete;
    SignInFlow &operator=(const SignInFlow &) = delete;

private:
    SignInFlow *m_previous = nullptr;
};
