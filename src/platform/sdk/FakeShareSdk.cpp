#include "platform/sdk/FakeShareSdk.h"

#include <QtGlobal>

namespace clawplay {

void FakeShareSdk::expectShare(Platform platform, QList<State> states)
{
    m_expected.append({platform, std::move(states)});
}

void FakeShareSdk::share(Platform platform, const Params &params, StateHandler onStateChanged)
{
    m_calls.append({platform, params});
    if (m_expected.isEmpty())
        qFatal("FakeShareSdk: unexpected share to platform %d", int(platform));
    const Expectation next = m_expected.takeFirst();
    if (next.platform != platform)
        qFatal("FakeShareSdk: share to platform %d, expected platform %d", int(platform), int(next.platform));
    if (!onStateChanged)
        return;
    for (State state : next.states)
        onStateChanged(state, QString());
}

} // namespace clawplay
