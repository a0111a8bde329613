/*
 * Plays a payment from order to answer without a real wallet. payOrder() records the order and
 * parks its callback in m_open; answer(), called by the owner or by the queued automatic result,
 * takes the callback out, posts a notice to the pay sandbox and calls back once the reply is in.
 */
#include "platform/sdk/AlipayFake.h"

#include "platform/sdk/PaySandbox.h"

#include <QTimer>

namespace clawplay {

AlipayFake::AlipayFake(QObject *parent) : AlipayApi(parent) {}

AlipayFake::~AlipayFake() = default;

bool AlipayFake::payOrder(const QString &orderString, const QString &fromScheme, Completion callback)
{
    Q_UNUSED(fromScheme);
    if (!m_available)
        return false;
    m_orders.append(orderString);
    m_open = std::move(callback);
    // m_open is set before this signal, so a directly connected slot may already call answer();
    // the queued automatic answer then finds nothing open and does nothing.
    Q_EMIT payRequested(orderString);
    if (!m_autoResult.isEmpty()) {
        const QString result = m_autoResult;
        QTimer::singleShot(0, this, [this, result] { answer(result); });
    }
    return true;
}

void AlipayFake::answer(const QString &resultStatus)
{
    if (!m_open)
        return;
    Completion callback = std::move(*m_open);
    // Emptied before the post, so a second answer() for the same payment returns early.
    m_open.reset();
    const QString result = resultStatus == Paid        ? QStringLiteral("SUCCESS")
                           : resultStatus == Cancelled ? QStringLiteral("CANCEL")
                                                       : QStringLiteral("FAIL");
    const QJsonObject notice{
        {QStringLiteral("channel"), QStringLiteral("ALI_APP")},
        {QStringLiteral("orderString"), m_orders.isEmpty() ? QString() : m_orders.last()},
        {QStringLiteral("result"), result}};
    PaySandbox::post(QStringLiteral("pay/notify"), notice, this,
                     [resultStatus, callback](bool ok, const QJsonObject &reply) {
                         const bool taken =
                             ok && reply.value(QStringLiteral("status")) == QLatin1String("OK");
                         // Only Paid depends on the reply: Cancelled stays Cancelled even when the
                         // post fails, while Paid with ok false becomes Failed.
                         const QString status = resultStatus == Paid && !taken ? Failed : resultStatus;
                         if (callback)
                             callback(QJsonObject{{QStringLiteral("resultStatus"), status},
                                                  {QStringLiteral("memo"), QString()},
                                                  {QStringLiteral("result"), QString()}});
                     });
}

} // namespace clawplay
