/*
 * Sends a JSON POST to an address looked up at each call and reduces the outcome to one callback
 * with a flag and an object. An unusable address fails through a zero timer; otherwise the reply's
 * finished signal brings the result. The base provider and the network manager are shared by all
 * calls.
 */
#include "platform/sdk/PaySandbox.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace clawplay {

namespace {

std::function<QString()> &provider()
{
    static std::function<QString()> current;
    return current;
}

QNetworkAccessManager *network()
{
    // The QPointer turns null if the manager is deleted, and the next call then makes a new one.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager;
    return manager;
}

// A sandbox call that hangs is a failure, as a provider that does not answer would be.
constexpr int kTimeoutMs = 15000;
// Replies are a few hundred bytes; anything much larger is not the sandbox.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

} // namespace

void PaySandbox::setBaseProvider(std::function<QString()> base)
{
    provider() = std::move(base);
}

QString PaySandbox::base()
{
    return provider() ? provider()() : QString();
}

void PaySandbox::post(const QString &path, const QJsonObject &body, const QObject *context, Done done)
{
    QPointer<const QObject> guard(context);
    const QString root = base();
    // Plain joining: the base must bring its own trailing slash.
    const QUrl url(root + path);
    if (root.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        QTimer::singleShot(0, context, [guard, done] {
            if (guard && done)
                done(false, {});
        });
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = network()->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply itself is the connection's context, so it is freed even when the caller's object
    // is gone; the guard only holds back `done`.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, done] {
        reply->deleteLater();
        if (!guard || !done)
            return;
        // A network or HTTP error leaves the data empty, which parses to no object and so reports
        // false with {}. A JSON object cut off at the limit fails the same way.
        const QByteArray data =
            reply->error() == QNetworkReply::NoError ? reply->read(kMaxReplyBytes) : QByteArray();
        const QJsonDocument document = QJsonDocument::fromJson(data);
        done(document.isObject(), document.object());
    });
}

} // namespace clawplay
