#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;

namespace clawplay {

// Where the payment stand-ins (WeChat Pay, Alipay, the App Store) reach the payment side of the operator's
// sandbox: the providers' result callbacks and the App Store's charge. On a phone these are the
// providers' own servers talking to the operator's pay server; here the stand-in in the client calls the
// local back-end's pay server for them. The base address is asked for at each call (the pay-server base
// arrives with the gateway reply), from a provider the application installs.
//
// Main thread only; the callback runs there, once, never inside post().
class PaySandbox final
{
public:
    PaySandbox() = delete;

    // The pay-server base ("http://host:port/pay/"); empty means there is no sandbox to reach.
    static void setBaseProvider(std::function<QString()> provider);
    static QString base();

    // POSTs `body` as JSON to base() + `path`; `done` gets `ok` and the reply object, or `ok` false and {}
    // when there was no sandbox, no answer or no JSON object. Nothing runs once `context` is gone.
    using Done = std::function<void(bool ok, const QJsonObject &reply)>;
    static void post(const QString &path, const QJsonObject &body, const QObject *context, Done done);
};

} // namespace clawplay
