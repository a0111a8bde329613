#pragma once

#include "platform/sdk/ShareSdk.h"

#include <QHash>
#include <QList>

namespace clawplay {

// A controllable sharing library for tests and the demo. A test announces each share it expects (the
// platform and the states to report); a share it did not announce, or to another platform, stops the
// program with a message naming the call. A request for a platform's user gets the answer set for that
// platform; without one it stops the program the same way. Every call and the registration are recorded.
class FakeShareSdk final : public ShareSdk
{
public:
    struct Call
    {
        Platform platform;
        Params params;
    };

    void expectShare(Platform platform, QList<State> states = {State::Success});
    void setInstalled(bool installed) { m_installed = installed; }
    // The answer to every later request for `platform`'s user, delivered on the main thread after the call.
    void setUserInfoAnswer(Platform platform, State state, const User &user, const QString &error = {});
    // The platforms whose user was asked for, in order.
    const QList<Platform> &userInfoRequests() const { return m_userInfoRequests; }
    // Whether every announced share happened.
    bool allExpectedSharesDone() const { return m_expected.isEmpty(); }
    const QList<Call> &calls() const { return m_calls; }

    bool isInstalled(Platform) const override { return m_installed; }
    void share(Platform platform, const Params &params, StateHandler onStateChanged) override;
    void getUserInfo(Platform platform, UserHandler onResult) override;

private:
    struct UserAnswer
    {
        State state;
        User user;
        QString error;
    };
    struct Expectation
    {
        Platform platform;
        QList<State> states;
    };
    QList<Expectation> m_expected;
    QList<Call> m_calls;
    QHash<int, UserAnswer> m_userAnswers;
    QList<Platform> m_userInfoRequests;
    bool m_installed = true;
};

} // namespace clawplay
