#pragma once

#include "platform/sdk/AlipayApi.h"

#include <QStringList>

#include <optional>

namespace clawplay {

// The controllable Alipay stand-in: it records every order string and answers with what its owner (a
// test, or the demo through the "alipay/*" settings) chose. Without a set answer a payment stays open
// until answer() is called. A "9000" answer first tells the operator's pay server (PaySandbox
// "pay/notify"); when the pay server does not take the payment the player gets "4000" instead.
class AlipayFake final : public AlipayApi
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlipayFake)
public:
    explicit AlipayFake(QObject *parent = nullptr);
    ~AlipayFake() override;

    bool isAvailable() const override { return m_available; }
    bool payOrder(const QString &orderString, const QString &fromScheme, Completion callback) override;

    void setAvailable(bool available) { m_available = available; }
    // Answer every later payment with `resultStatus` by itself (empty: wait for answer()).
    void setAutoResult(const QString &resultStatus) { m_autoResult = resultStatus; }
    // Answers the open payment with one of the result codes.
    void answer(const QString &resultStatus);

    QStringList orders() const { return m_orders; }
    bool hasOpenPayment() const { return bool(m_open); }

Q_SIGNALS:
    void payRequested(const QString &orderString);

private:
    bool m_available = true;
    QString m_autoResult;
    QStringList m_orders;
    std::optional<Completion> m_open;
};

} // namespace clawplay
