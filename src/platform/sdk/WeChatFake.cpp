/*
 * Plays WeChat's side of sign-in and payment: a send call records the request and emits a signal,
 * and the answer comes later, from a preset or from answerAuth() and answerPay(). Sign-in answers
 * pass through a zero timer, while payment answers first wait for the pay sandbox. Both end in
 * deliver(); handleOpenUrl() instead parses an address and calls the handler it was given.
 */
#include "platform/sdk/WeChatFake.h"

#include "platform/core/AppState.h"
#include "platform/sdk/PaySandbox.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace clawplay {

WeChatFake::WeChatFake(QObject *parent) : WeChatApi(parent) {}

WeChatFake::~WeChatFake() = default;

bool WeChatFake::registerApp(const QString &appId)
{
    m_appId = appId;
    return true;
}

bool WeChatFake::sendAuthRequest(const WeChatAuthRequest &request)
{
    // A refused request is neither recorded nor signalled.
    if (!m_installed)
        return false;
    // Recorded before the signal, so a slot may call answerAuth() at once and have this request's
    // state echoed.
    m_authRequests.append(request);
    Q_EMIT authRequested(request.scope, request.state);
    if (m_autoAuth) {
        // A copy, so the preset itself stays free of any request's state and serves later requests
        // too.
        WeChatAnswer answer = *m_autoAuth;
        answer.state = request.state;
        deliverLater(answer);
    }
    return true;
}

bool WeChatFake::sendPayRequest(const WeChatPayRequest &request)
{
    if (!m_installed)
        return false;
    m_payRequests.append(request);
    Q_EMIT payRequested(request.prepayId);
    if (m_autoPay)
        answerPay(*m_autoPay);
    return true;
}

void WeChatFake::setAutoAuthAnswer(int errCode, const QString &code)
{
    WeChatAnswer answer;
    answer.kind = WeChatAnswer::Kind::Auth;
    answer.errCode = errCode;
    // The code is kept only with success: errCode -2 with code "abc" stores an empty code.
    answer.code = errCode == WeChatAnswer::Success ? code : QString();
    m_autoAuth = answer;
}

void WeChatFake::setAutoPayAnswer(int errCode)
{
    m_autoPay = errCode;
}

void WeChatFake::clearAutoAnswers()
{
    m_autoAuth.reset();
    m_autoPay.reset();
}

void WeChatFake::answerAuth(int errCode, const QString &code, const std::optional<QString> &state)
{
    WeChatAnswer answer;
    answer.kind = WeChatAnswer::Kind::Auth;
    answer.errCode = errCode;
    answer.code = errCode == WeChatAnswer::Success ? code : QString();
    // A given state is used even when empty; without one the last request's state is echoed, or an
    // empty one if nothing was requested.
    answer.state = state ? *state : (m_authRequests.isEmpty() ? QString() : m_authRequests.last().state);
    deliverLater(answer);
}

void WeChatFake::answerPay(int errCode)
{
    // Read now rather than in the callback, so a payment requested meanwhile cannot change which
    // one is reported.
    const QString prepayId = m_payRequests.isEmpty() ? QString() : m_payRequests.last().prepayId;
    // 0 gives SUCCESS and -2 gives CANCEL; anything else, such as -1 or -3, gives FAIL.
    const QString result = errCode == WeChatAnswer::Success         ? QStringLiteral("SUCCESS")
                           : errCode == WeChatAnswer::ErrUserCancel ? QStringLiteral("CANCEL")
                                                                    : QStringLiteral("FAIL");
    const QJsonObject notice{{QStringLiteral("channel"), QStringLiteral("WX_APP")},
                             {QStringLiteral("prepayId"), prepayId},
                             {QStringLiteral("result"), result}};
    // Passing `this` as the context keeps the callback from running on a deleted object.
    PaySandbox::post(
        QStringLiteral("pay/notify"), notice, this, [this, errCode](bool ok, const QJsonObject &reply) {
            const bool taken = ok && reply.value(QStringLiteral("status")) == QLatin1String("OK");
            WeChatAnswer answer;
            answer.kind = WeChatAnswer::Kind::Pay;
            // Only a success can be overruled: 0 with a status other than "OK" becomes -1, while
            // -2 stays -2 even when the sandbox gave no answer.
            answer.errCode = errCode == WeChatAnswer::Success && !taken ? WeChatAnswer::ErrCommon : errCode;
            // Paying takes the player into WeChat, and its answer brings the application back to the
            // front: on a phone the application went to the background and becomes active again, which
            // is what makes the screen on top read what changed (the recharge screen its balance). This
            // window never left, so the round trip is announced here, before the answer arrives.
            AppState &state = AppState::instance();
            if (state.isActive()) {
                state.simulate(AppState::State::Background);
                state.simulate(AppState::State::Active);
            }
            deliver(answer);
        });
}

void WeChatFake::deliverLater(const WeChatAnswer &answer)
{
    // WeChat answers by opening the application again, never inside the call that asked.
    QPointer<WeChatFake> guard(this);
    // The answer is copied into the lambda because the callers pass a local variable.
    QTimer::singleShot(0, this, [guard, answer] {
        if (guard)
            guard->deliver(answer);
    });
}

QUrl WeChatFake::answerUrl(const QString &appId, const WeChatAnswer &answer)
{
    QUrl url;
    url.setScheme(appId);
    url.setHost(answer.kind == WeChatAnswer::Kind::Auth ? QStringLiteral("oauth") : QStringLiteral("pay"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ret"), QString::number(answer.errCode));
    // A payment address carries only "ret"; code and state belong to sign-in.
    if (answer.kind == WeChatAnswer::Kind::Auth) {
        query.addQueryItem(QStringLiteral("code"), answer.code);
        query.addQueryItem(QStringLiteral("state"), answer.state);
    }
    url.setQuery(query);
    return url;
}

bool WeChatFake::handleOpenUrl(const QUrl &url, const AnswerHandler &handler)
{
    if (m_appId.isEmpty() || url.scheme() != m_appId.toLower())
        return false;
    const QUrlQuery query(url);
    WeChatAnswer answer;
    // Any host other than "pay" is read as a sign-in answer.
    answer.kind = url.host() == QLatin1String("pay") ? WeChatAnswer::Kind::Pay : WeChatAnswer::Kind::Auth;
    // An answer without a readable result is a failure, never a success.
    bool readable = false;
    const int ret = query.queryItemValue(QStringLiteral("ret")).toInt(&readable);
    // "ret=-2" gives -2; a missing "ret" or "ret=abc" gives -1.
    answer.errCode = readable ? ret : WeChatAnswer::ErrCommon;
    answer.code = query.queryItemValue(QStringLiteral("code"));
    answer.state = query.queryItemValue(QStringLiteral("state"));
    if (handler)
        handler(answer);
    // True even without a handler: the address was recognised, though its answer is then dropped.
    return true;
}

} // namespace clawplay
