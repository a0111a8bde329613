/*
 * Checks shares against a queue of expectations and answers user requests from a table keyed by
 * platform. Shares use up their expectations in order, while a user answer stays and serves
 * repeated requests.
 */
#include "platform/sdk/FakeShareSdk.h"

#include <QCoreApplication>
#include <QMetaObject>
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
    // Only the oldest expectation is compared, so shares must come in the announced order.
    const Expectation next = m_expected.takeFirst();
    if (next.platform != platform)
        qFatal("FakeShareSdk: share to platform %d, expected platform %d", int(platform), int(next.platform));
    if (!onStateChanged)
        return;
    // The states are reported before share() returns, each with an empty error text.
    for (State state : next.states)
        onStateChanged(state, QString());
}

void FakeShareSdk::setUserInfoAnswer(Platform platform, State state, const User &user, const QString &error)
{
    m_userAnswers.insert(int(platform), {state, user, error});
}

void FakeShareSdk::getUserInfo(Platform platform, UserHandler onResult)
{
    m_userInfoRequests.append(platform);
    const auto answer = m_userAnswers.constFind(int(platform));
    if (answer == m_userAnswers.cend())
        qFatal("FakeShareSdk: unexpected request for the user of platform %d", int(platform));
    if (!onResult)
        return;
    // Queued, so the caller gets its answer only after getUserInfo() has returned. The answer is
    // copied, so a later setUserInfoAnswer() does not alter it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [onResult = std::move(onResult), answer = *answer] {
            onResult(answer.state, answer.user, answer.error);
        },
        Qt::QueuedConnection);
}

} // namespace clawplay
