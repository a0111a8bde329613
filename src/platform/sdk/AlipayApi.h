#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace clawplay {

// What the program asks of the Alipay client library: hand over a payment by its order string and take
// the result back. On this desktop there is no Alipay: the default form (AlipayDesktop) says so and
// takes no payment; the controllable stand-in (AlipayFake) answers as a test or the demo tells it.
// Neither invents a payment: "9000" only comes back for a payment the operator's pay server recorded.
//
// Threads: main thread only; the result callback runs there, never inside payOrder().
class AlipayApi : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlipayApi)
public:
    // Alipay's result codes ("resultStatus").
    static inline const QString Paid = QStringLiteral("9000");
    static inline const QString Processing = QStringLiteral("8000");
    static inline const QString Failed = QStringLiteral("4000");
    static inline const QString Cancelled = QStringLiteral("6001");
    static inline const QString NetworkError = QStringLiteral("6002");

    // The result object: {"resultStatus", "memo", "result"}.
    using Completion = std::function<void(const QJsonObject &resultDic)>;

    static AlipayApi &instance();
    // Replaces the client (tests; the demo when the "alipay/enabled" setting is on). Null restores the
    // desktop form.
    static void setInstance(std::unique_ptr<AlipayApi> api);

    ~AlipayApi() override;

    // Whether payments can be made at all here.
    virtual bool isAvailable() const = 0;
    // Starts the payment of `orderString`; false when it could not start (the callback will not run).
    virtual bool payOrder(const QString &orderString, const QString &fromScheme, Completion callback) = 0;

protected:
    explicit AlipayApi(QObject *parent = nullptr);
};

} // namespace clawplay
