#pragma once

#include "platform/sdk/WeChatApi.h"

#include <QList>

#include <optional>

namespace clawplay {

// The controllable WeChat stand-in: "installed", it records every request and answers with what its
// owner (a test, or the demo through the "wechat/*" settings) set. Without a set answer a request stays
// unanswered until answerAuth()/answerPay() is called, so a test decides exactly when WeChat "returns".
// Answers are delivered on the main thread after the send call has returned. Payments go through the
// pay sandbox (PaySandbox): the stand-in never reports a payment the operator's side did not record.
class WeChatFake final : public WeChatApi
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeChatFake)
public:
    explicit WeChatFake(QObject *parent = nullptr);
    ~WeChatFake() override;

    bool isInstalled() const override { return m_installed; }
    bool registerApp(const QString &appId) override;
    bool sendAuthRequest(const WeChatAuthRequest &request) override;
    bool sendPayRequest(const WeChatPayRequest &request) override;
    bool handleOpenUrl(const QUrl &url, const AnswerHandler &handler) override;

    void setInstalled(bool installed) { m_installed = installed; }
    // Answer every later authorisation request by itself: with `code` when errCode is 0.
    void setAutoAuthAnswer(int errCode, const QString &code = {});
    void setAutoPayAnswer(int errCode);
    void clearAutoAnswers();

    // Answers the last authorisation request (its state echoed unless `state` is given).
    void answerAuth(int errCode, const QString &code = {}, const std::optional<QString> &state = {});
    // Answers the last payment request as the player's choice in WeChat: 0 paid, -1 failed, -2 cancelled.
    // WeChat Pay first tells the operator's pay server (PaySandbox "pay/notify"); a payment the pay
    // server did not take comes back as a failure (-1), never as paid.
    void answerPay(int errCode);

    QList<WeChatAuthRequest> authRequests() const { return m_authRequests; }
    QList<WeChatPayRequest> payRequests() const { return m_payRequests; }

    // The address form of an answer, as WeChat would open the application with it.
    static QUrl answerUrl(const QString &appId, const WeChatAnswer &answer);

Q_SIGNALS:
    void authRequested(const QString &scope, const QString &state);
    void payRequested(const QString &prepayId);

private:
    void deliverLater(const WeChatAnswer &answer);

    bool m_installed = true;
    QList<WeChatAuthRequest> m_authRequests;
    QList<WeChatPayRequest> m_payRequests;
    std::optional<WeChatAnswer> m_autoAuth;
    std::optional<int> m_autoPay;
};

} // namespace clawplay
