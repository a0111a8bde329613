#pragma once

#include "platform/sdk/ShareSdk.h"

#include <QList>

namespace clawplay {

// A controllable sharing library for tests and the demo. A test announces each share it expects (the
// platform and the states to report); a share it did not announce, or to another platform, stops the
// program with a message naming the call. Every call is recorded.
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
    // Whether every announced share happened.
    bool allExpectedSharesDone() const { return m_expected.isEmpty(); }
    const QList<Call> &calls() const { return m_calls; }

    bool isInstalled(Platform) const override { return m_installed; }
    void share(Platform platform, const Params &params, StateHandler onStateChanged) override;

private:
    struct Expectation
    {
        Platform platform;
        QList<State> states;
    };
    QList<Expectation> m_expected;
    QList<Call> m_calls;
    bool m_installed = true;
};

} // namespace clawplay
