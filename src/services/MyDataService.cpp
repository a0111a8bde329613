/*
 * Sends the program's HTTP requests and hands each parsed JSON reply, or a classified failure, to
 * the caller's callbacks. The public overloads pack their arguments into a shared Call and pass it
 * to the main thread, where startSend() builds the request, limitBody() watches its size and
 * evaluate() turns the finished reply into an Outcome. A JSON POST of the main flavour then goes
 * through handleJsonPost(), which reports failures to analytics and may call startSend() again
 * after a time-out. The network manager and its time-out belong to the main thread, while the
 * table of send counts and the time-out source are shared under one mutex.
 */
#include "services/MyDataService.h"

#include "platform/core/AppConfig.h"
#include "platform/core/Dispatch.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QUuid>

#include <cstring>
#include <memory>
#include <utility>

namespace clawplay {

namespace {

// Sent as "channel" unless the overload with a payment channel replaces it in its Call.
const QString kDefaultChannel = QStringLiteral("appstore");
// Set on a reply that we abort ourselves, so that an abort by the transfer time-out can be told apart.
constexpr const char *kAbortedByClient = "clawplayAbortedByClient";
// Set on a reply given up because its body is larger than the client takes.
constexpr const char *kTooLarge = "clawplayReplyTooLarge";

// Main adds the common parameters, and its JSON POSTs are counted, reported and resent after a
// time-out. PayChannel adds them too, with the caller's channel, but sends once and reports
// nothing. PlainGet requests the address as given, without parameters.
enum class Flavour { Main, PayChannel, PlainGet };

// One request from its start to its one callback; shared by the sends of a resent JSON POST.
struct Call
{
    Flavour flavour = Flavour::Main;
    QString url;
    QString method;
    QString channel = kDefaultChannel;
    // Grows while the call runs: the common parameters are written into it before a send and the
    // error details after a failed one, so a resend starts from the enlarged object.
    QJsonObject params;
    // Whether this is set decides the body format of a POST, not whether it holds pictures: an
    // empty map still makes a multipart form.
    std::optional<MyDataService::ImageData> images;
    MyDataService::Completion completion;
    MyDataService::Failure failure;
};

// Not recursive, so code that runs while it is held must not come back to the count functions or
// to setConfiguredTimeoutSource().
QMutex g_tableMutex;
QHash<QString, int> g_sendCounts; // URL -> JSON POST sends; guarded by g_tableMutex

// Main thread only.
QPointer<QNetworkAccessManager> g_manager;
// Milliseconds, fixed when the manager is created; 0 means that no session has set it, and
// timeoutMs() then gives the default.
int g_timeoutMs = 0;
std::function<std::optional<double>()> g_timeoutSource; // guarded by g_tableMutex

// The first send of an address creates its entry at 0 and returns 1. Counting goes by address, so
// calls to the same URL that overlap add to the same number.
int addSend(const QString &url)
{
    QMutexLocker lock(&g_tableMutex);
    return ++g_sendCounts[url];
}

// Uses value() and not operator[], so that asking for an unknown address gives 0 without adding an
// entry.
int currentSends(const QString &url)
{
    QMutexLocker lock(&g_tableMutex);
    return g_sendCounts.value(url);
}

void clearSends(const QString &url)
{
    QMutexLocker lock(&g_tableMutex);
    g_sendCounts.remove(url);
}

QString userAgent()
{
    // There may be no screen, for example when none is connected; the scale then falls back to 1.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The first arg() fills %1 to %4 in one pass and leaves %5 for the second, which writes two
    // decimals: a ratio of 3 becomes "Scale/3.00".
    return QStringLiteral("%1/%2 (%3; iOS %4; Scale/%5)")
        .arg(executable, RavaveTools::getAppVersion(), RavaveTools::getPlatForm(),
             RavaveTools::getOSVersion())
        .arg(scale, 0, 'f', 2);
}

// Ranks the system's languages by falling weight: "en-US", "fr" gives "en-US;q=1, fr;q=0.9". The
// limit of six keeps the last weight at 0.5.
QString acceptLanguage()
{
    QStringList parts;
    const QStringList languages = QLocale::system().uiLanguages();
    for (int i = 0; i < languages.size() && i < 6; ++i) {
        const double q = 1.0 - 0.1 * i;
        parts << QStringLiteral("%1;q=%2").arg(languages.at(i)).arg(q, 0, 'g', 1);
    }
    return parts.join(QStringLiteral(", "));
}

// Main thread only (requests are made there).
QSslConfiguration sslConfiguration()
{
    // Both statics live between calls, so the certificate file is read only when the configured
    // path changes. The path starts out empty, which matches the default configuration beside it.
    static QString loadedCaFile;
    static QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // A local or private back-end may bring its own certificate authority; peers are always verified.
    const QString caFile = AppConfig::instance().value(QStringLiteral("tls/caFile"), QString());
    // Rebuilding from the default drops the authorities of the earlier file instead of adding to
    // them, and a path changed back to empty restores the system's trust. Changing the content of
    // the file under the same path is not noticed.
    if (caFile != loadedCaFile) {
        loadedCaFile = caFile;
        configuration = QSslConfiguration::defaultConfiguration();
        if (!caFile.isEmpty())
            configuration.addCaCertificates(QSslCertificate::fromPath(caFile));
        // Open connections keep the trust they were made with.
        if (g_manager)
            g_manager->clearConnectionCache();
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

// Call it after shareInstance(), as startSend() does: creating the manager is what fixes the
// configured time-out, and before that the default would be used.
QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(MyDataService::timeoutMs());
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setRawHeader("Accept-Language", acceptLanguage().toUtf8());
    if (url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(sslConfiguration());
    return request;
}

// Compares only the part before the parameters, without regard to case: "Application/JSON;
// charset=utf-8" is accepted as "application/json". A missing header gives an empty type and is
// refused, as is an HTML page.
bool acceptableContentType(const QByteArray &header)
{
    const QByteArray type = header.split(';').first().trimmed().toLower();
    return type == "application/json" || type == "text/json" || type == "text/javascript" ||
           type == "text/plain";
}

// The outcome of one send: the parsed reply, or the failure.
struct Outcome
{
    // Being set is what marks success, even when the value inside is undefined, so test the
    // optional and not the value. The status and network code in the error are filled in either
    // way.
    std::optional<QJsonValue> reply;
    HttpError error;
};

// The order of the checks decides the kind of failure: size first, then transport, HTTP status,
// content type and JSON. The first one that fails ends the evaluation.
Outcome evaluate(QNetworkReply *reply)
{
    Outcome outcome;
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Stays 0 when no status line came, for example after a refused connection.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    HttpError &error = outcome.error;
    error.networkError = reply->error();
    error.httpStatus = status;
    // Must come before the transport checks, because giving up a large reply leaves a cancel error
    // on it that would otherwise be reported as a network failure.
    if (reply->property(kTooLarge).toBool()) {
        error.kind = HttpError::Kind::TooLarge;
        error.description =
            QStringLiteral("The reply is larger than %1 bytes.").arg(MyDataService::kMaxReplyBytes);
        return outcome;
    }

    // Qt reports statuses such as 404 or 500 as network errors too. This keeps them out of the
    // transport branch: a 404 goes on to the HttpStatus failure below, while status 0 or a
    // connection lost after a 200 counts as transport.
    const bool httpLevel = status != 0 && (status < 200 || status > 299);
    if (reply->error() != QNetworkReply::NoError && !httpLevel) {
        // Qt ends a send that outlasts its transfer time-out by cancelling it; a cancel we did not ask
        // for is therefore the time-out.
        const bool cancelledByTimeout = reply->error() == QNetworkReply::OperationCanceledError &&
                                        !reply->property(kAbortedByClient).toBool();
        if (cancelledByTimeout || reply->error() == QNetworkReply::TimeoutError) {
            error.kind = HttpError::Kind::TimedOut;
            error.description = QStringLiteral("The request timed out.");
        } else {
            error.kind = HttpError::Kind::Network;
            error.description = reply->errorString();
        }
        return outcome;
    }
    if (status < 200 || status > 299) {
        error.kind = HttpError::Kind::HttpStatus;
        error.description = QStringLiteral("Request failed: HTTP status %1").arg(status);
        return outcome;
    }
    const QByteArray body = reply->readAll();
    // Tested before the empty body, so an answer without content must also carry an accepted type
    // to count as success.
    if (!acceptableContentType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray())) {
        error.kind = HttpError::Kind::ContentType;
        error.description = QStringLiteral("Request failed: unacceptable content-type: %1")
                                .arg(reply->header(QNetworkRequest::ContentTypeHeader).toString());
        return outcome;
    }
    if (body.trimmed().isEmpty()) {
        outcome.reply = QJsonValue(QJsonValue::Undefined); // an empty body is an answer without content
        return outcome;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // QJsonDocument takes only an object or an array at the top level, so a body of just 5 ends
    // here as BadJson.
    if (parseError.error != QJsonParseError::NoError) {
        error.kind = HttpError::Kind::BadJson;
        error.description = QStringLiteral("The reply is not valid JSON: %1").arg(parseError.errorString());
        return outcome;
    }
    outcome.reply = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    return outcome;
}

// Takes its argument by value: "uuid" disappears from the copy that goes to analytics, while the
// call keeps its own for the server.
QJsonObject withoutSession(QJsonObject params)
{
    params.remove(QStringLiteral("uuid"));
    return params;
}

// The parameters as query text, every name and value percent-encoded whole: a "%" or "+" in a value
// reaches the server as that character, never as an escape or a space.
QString queryOf(const QJsonObject &params)
{
    // QJsonObject iterates in key order, so the items come out sorted by name. A value of "50%+"
    // is written as "50%25%2B".
    QStringList items;
    for (auto it = params.begin(); it != params.end(); ++it) {
        items.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                         QUrl::toPercentEncoding(textForm(it.value()))));
    }
    return items.join(QLatin1Char('&'));
}

// A request body that can be read once. Qt's HTTP layer silently sends a request again when a kept-alive
// connection turns out closed before any answer; it first rewinds the body, and this body refuses that,
// so the send fails instead: one call reaches the server once, whatever the connection did.
class OneShotBody final : public QIODevice
{
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_data.size(); }
    // Rewinding works until the first byte has been handed out, so preparations before sending may
    // still reset the body.
    bool reset() override { return !m_started && QIODevice::reset(); }
    // After reading has begun only a seek to the current position is accepted, since it moves
    // nothing.
    bool seek(qint64 pos) override { return (!m_started || pos == this->pos()) && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 offset = pos();
        const qint64 count = qMin(maxSize, qint64(m_data.size()) - offset);
        // At the end this returns -1, QIODevice's sign that no more will come; 0 is left for a
        // read that asked for nothing.
        if (count <= 0)
            return offset >= m_data.size() ? -1 : 0;
        m_started = true;
        std::memcpy(data, m_data.constData() + offset, size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_data;
    bool m_started = false;
};

// Builds one part: the opening boundary line, its headers, a blank line, the body and a line
// break. The blank line is required even without a content type, as it separates headers from
// body.
QByteArray formPart(const QByteArray &boundary, const QString &disposition, const QByteArray &contentType,
                    const QByteArray &body)
{
    QByteArray part = "--" + boundary + "\r\nContent-Disposition: " + disposition.toUtf8() + "\r\n";
    if (!contentType.isEmpty())
        part += "Content-Type: " + contentType + "\r\n";
    return part + "\r\n" + body + "\r\n";
}

// A multipart form: the parameters as text fields, then the pictures as JPEG files.
QByteArray multipartOf(const QJsonObject &params, const MyDataService::ImageData &images,
                       const QByteArray &boundary)
{
    QByteArray body;
    for (auto it = params.begin(); it != params.end(); ++it) {
        body += formPart(boundary, QStringLiteral("form-data; name=\"%1\"").arg(it.key()), {},
                         textForm(it.value()).toUtf8());
    }
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        // The key of a picture serves as both field name and file name; arg() replaces both places
        // of %1 at once.
        body += formPart(boundary, QStringLiteral("form-data; name=\"%1\"; filename=\"%1\"").arg(it.key()),
                         "image/jpeg", it.value());
    }
    // The two dashes after the last boundary close the form; without them a server may take the
    // body for cut off.
    return body + "--" + boundary + "--\r\n";
}

// The device must outlive the sending, which goes on after this returns. It is therefore handed to
// the reply, known only after post(), and is deleted together with it.
QNetworkReply *postOnce(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &body)
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto *device = new OneShotBody(body, nullptr);
    QNetworkReply *reply = manager->post(request, device);
    device->setParent(reply);
    return reply;
}

// Gives the reply up as soon as its body is known to be too large: from the declared length, else from
// what has come. The read buffer holds the network layer back once it is full, so a body without a
// declared length cannot pile up beyond the limit either.
void limitBody(QNetworkReply *reply)
{
    // The extra byte makes an excess visible: the check asks for more than the limit, and a buffer
    // of exactly the limit could not hold that much. A body of exactly kMaxReplyBytes still
    // passes.
    reply->setReadBufferSize(MyDataService::kMaxReplyBytes + 1);
    // Both marks are set before abort(), because abort() emits finished and the reply may be
    // evaluated from inside that call. The test at the top keeps signals raised meanwhile from
    // aborting a second time.
    const auto check = [reply] {
        if (reply->property(kTooLarge).toBool())
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((declared.isValid() && declared.toLongLong() > MyDataService::kMaxReplyBytes) ||
            reply->bytesAvailable() > MyDataService::kMaxReplyBytes) {
            reply->setProperty(kTooLarge, true);
            reply->setProperty(kAbortedByClient, true);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
}

// Declared ahead because handleJsonPost() and startSend() call each other when a request is
// resent.
void startSend(const std::shared_ptr<Call> &call);

// The failure being handed to a caller on this thread, for failureText().
thread_local const HttpError *t_delivering = nullptr;

void finishFailure(const std::shared_ptr<Call> &call, const HttpError &error)
{
    if (!call->failure)
        return;
    // Keeps the previous pointer and puts it back afterwards, so that a failure delivered from
    // inside another failure callback does not disturb the outer one. The pointer is valid only
    // during the callback; a later failureText() gets the general text.
    const HttpError *outer = std::exchange(t_delivering, &error);
    call->failure(error);
    t_delivering = outer;
}

// A finished send of the main JSON POST: analytics, resend on a time-out, the one callback.
void handleJsonPost(const std::shared_ptr<Call> &call, const Outcome &outcome)
{
    const QString userId = DataUtil::userID();
    if (outcome.reply) {
        const QJsonValue &reply = *outcome.reply;
        if (reply.isObject()) {
            const QJsonObject envelope = reply.toObject();
            const QJsonValue message = envelope.value(QStringLiteral("error"))
                                           .toArray()
                                           .at(0)
                                           .toObject()
                                           .value(QStringLiteral("errorMessage"));
            // A "FAIL" envelope is only reported here. It still reaches the completion as a reply,
            // so callers have to look at "status" themselves. With an empty or missing "error"
            // list the lookups above end in undefined.
            if (envelope.value(QStringLiteral("status")).toString() == QLatin1String("FAIL") &&
                !RavaveTools::isBlankString(message)) {
                call->params.insert(QStringLiteral("errorMessage"), message);
                call->params.insert(QStringLiteral("urlstring"), call->url);
                TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("networkServerFail"),
                                                                   userId, withoutSession(call->params));
            }
        }
        // Cleared first: a completion that asks for the same address again starts a count of its own.
        clearSends(call->url);
        if (call->completion)
            call->completion(reply);
        return;
    }

    call->params.insert(QStringLiteral("error"), outcome.error.description);
    call->params.insert(QStringLiteral("urlstring"), call->url);
    // Runs for each failed send and not once per call, so a request that times out twice and then
    // succeeds leaves two messages.
    TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("networkFail"),
                                                       userId.isEmpty() ? QStringLiteral("Default") : userId,
                                                       withoutSession(call->params));
    // Only a time-out is tried again. The count already includes the send that just failed: if
    // kMaxSends were 3, time-outs of sends 1 and 2 would lead to another send, and that of send 3
    // to the failure callback.
    if (outcome.error.isTimeout() && currentSends(call->url) < MyDataService::kMaxSends) {
        startSend(call); // the resent body carries "error" and "urlstring"
        return;
    }
    // Cleared before the callback, as on success, so that a request started from the callback does
    // not inherit the used-up count.
    clearSends(call->url);
    finishFailure(call, outcome.error);
}

// Performs one send and is entered again for a resend. The method text is compared exactly, so
// "post" is unsupported. A PlainGet is sent as a GET whatever its method says, and pictures given
// with a GET are ignored.
void startSend(const std::shared_ptr<Call> &call)
{
    QNetworkAccessManager *manager = MyDataService::shareInstance();
    const bool isPost = call->method == QLatin1String("POST");
    const bool isGet = call->method == QLatin1String("GET") || call->flavour == Flavour::PlainGet;
    if (!isPost && !isGet) {
        HttpError error;
        error.kind = HttpError::Kind::Unsupported;
        error.description = QStringLiteral("Unsupported method %1").arg(call->method);
        finishFailure(call, error);
        return;
    }
    // Repeated on every send, so a resend carries the user and session values current at that
    // moment.
    if (call->flavour != Flavour::PlainGet)
        MyDataService::addCommonParams(call->params, call->channel);

    QUrl url(call->url);
    QNetworkReply *reply = nullptr;
    const bool jsonPost = isPost && !call->images && call->flavour == Flavour::Main;
    if (isGet) {
        if (call->flavour != Flavour::PlainGet) {
            const QString own = url.query(QUrl::FullyEncoded);
            const QString extra = queryOf(call->params);
            // A query already in the address is kept in front: "a=1" and "b=2" become "a=1&b=2".
            // It is read in encoded form, and the tolerant mode leaves valid escapes as they are,
            // so nothing is encoded twice.
            url.setQuery(own.isEmpty() ? extra : own + QLatin1Char('&') + extra, QUrl::TolerantMode);
        }
        reply = manager->get(makeRequest(url));
    } else if (call->images) {
        // Must be the same text in header and body and must not occur in the data, hence the
        // random part. Id128 gives 32 hex digits, so the whole is 41 characters, within the 70
        // that multipart allows.
        const QByteArray boundary = "clawplay-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        QNetworkRequest request = makeRequest(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("multipart/form-data; boundary=") + boundary);
        reply = postOnce(manager, request, multipartOf(call->params, *call->images, boundary));
    } else {
        QNetworkRequest request = makeRequest(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Counted before posting, so that the count is right when the outcome is judged. Other
        // kinds of request do not touch the table.
        if (jsonPost)
            addSend(call->url);
        reply = postOnce(manager, request, QJsonDocument(call->params).toJson(QJsonDocument::Compact));
    }
    limitBody(reply);
    // The captured pointer keeps the Call alive until the reply is gone; a resend passes it on to
    // the next reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, call, jsonPost] {
        // The reply is the sender of the signal being handled, so it must not be deleted on the
        // spot. The deletion waits for the event loop, and evaluate() can still read from it.
        reply->deleteLater();
        const Outcome outcome = evaluate(reply);
        if (jsonPost) {
            handleJsonPost(call, outcome);
            return;
        }
        if (outcome.reply) {
            if (call->completion)
                call->completion(*outcome.reply);
        } else {
            finishFailure(call, outcome.error);
        }
    });
}

void start(std::shared_ptr<Call> call)
{
    // The network session lives on the main thread, and so do the callbacks.
    runOnMain([call = std::move(call)] { startSend(call); });
}

} // namespace

// Creates the manager on first use and asks for the configured time-out once at that moment. A
// missing, zero or negative value gives the default; 2.5 seconds becomes 2500 ms. The source runs
// with the mutex held, so it must not call sendCount() or setConfiguredTimeoutSource().
QNetworkAccessManager *MyDataService::shareInstance()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!g_manager) {
        std::optional<double> configured;
        {
            QMutexLocker lock(&g_tableMutex);
            if (g_timeoutSource)
                configured = g_timeoutSource();
        }
        const double seconds = configured && *configured > 0 ? *configured : kDefaultTimeoutSeconds;
        g_timeoutMs = int(seconds * 1000);
        // Owned by the application object. The QPointer turns null when the manager is destroyed,
        // so a later call makes a new one instead of using a dead pointer.
        g_manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return g_manager;
}

// The parameters are taken by value, so what is added to them during sending does not show in the
// caller's object. Either callback may be empty and is then skipped.
void MyDataService::requestAFURL(const QString &url, const QString &httpMethod, QJsonObject params,
                                 const std::optional<ImageData> &imgData, Completion complection,
                                 Failure failure)
{
    auto call = std::make_shared<Call>();
    call->flavour = Flavour::Main;
    call->url = url;
    call->method = httpMethod;
    call->params = std::move(params);
    call->images = imgData;
    call->completion = std::move(complection);
    call->failure = std::move(failure);
    start(std::move(call));
}

// Differs from the overload above in the channel and the flavour; the flavour means that a
// timed-out JSON POST goes straight to the failure callback.
void MyDataService::requestAFURL(const QString &url, const QString &httpMethod, const QString &payChannel,
                                 QJsonObject params, const std::optional<ImageData> &imgData,
                                 Completion complection, Failure failure)
{
    auto call = std::make_shared<Call>();
    call->flavour = Flavour::PayChannel;
    call->url = url;
    call->method = httpMethod;
    call->channel = payChannel;
    call->params = std::move(params);
    call->images = imgData;
    call->completion = std::move(complection);
    call->failure = std::move(failure);
    start(std::move(call));
}

void MyDataService::requestAFURL(const QString &url, const QString &httpMethod, Completion complection,
                                 Failure failure)
{
    auto call = std::make_shared<Call>();
    call->flavour = Flavour::PlainGet;
    call->url = url;
    call->method = httpMethod;
    call->completion = std::move(complection);
    call->failure = std::move(failure);
    start(std::move(call));
}

// From {"error":[{"errorMessage":"x"}]} this returns "x". A missing list, an entry of another type
// or a message that is not text gives an empty string.
QString MyDataService::firstErrorMessage(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("error"))
        .toArray()
        .at(0) // Undefined when the list is empty or missing
        .toObject()
        .value(QStringLiteral("errorMessage"))
        .toString();
}

// Gives the specific text only when called from inside a failure callback on the same thread;
// elsewhere nothing is being delivered and the general network text is returned.
QString MyDataService::failureText()
{
    return t_delivering ? failureText(*t_delivering) : localizedString(QStringLiteral("networt_fail"));
}

QString MyDataService::failureText(const HttpError &error)
{
    return localizedString(error.isUnreadableReply() ? QStringLiteral("server_error")
                                                     : QStringLiteral("networt_fail"));
}

// insert() replaces what is already there, so these names are reserved: a "version" or "userId"
// set by the caller is overwritten.
void MyDataService::addCommonParams(QJsonObject &params, const QString &channel)
{
    params.insert(QStringLiteral("countryCode"), RavaveTools::getDeviceLanguage());
    params.insert(QStringLiteral("channel"), channel);
    params.insert(QStringLiteral("deviceId"), RavaveTools::getUdid());
    params.insert(QStringLiteral("version"), RavaveTools::getAppVersion());
    params.insert(QStringLiteral("userId"), DataUtil::userID());
    params.insert(QStringLiteral("uuid"), DataUtil::uuid());
    params.insert(QStringLiteral("osName"), QStringLiteral("iOS"));
    params.insert(QStringLiteral("mobileModel"), RavaveTools::getPlatForm());
    params.insert(QStringLiteral("versionCode"), RavaveTools::getBundleVersion());
}

// Takes effect when the next manager is created; a running session keeps its time-out until
// closeSession().
void MyDataService::setConfiguredTimeoutSource(std::function<std::optional<double>()> source)
{
    QMutexLocker lock(&g_tableMutex);
    g_timeoutSource = std::move(source);
}

int MyDataService::timeoutMs()
{
    return g_timeoutMs > 0 ? g_timeoutMs : int(kDefaultTimeoutSeconds * 1000);
}

int MyDataService::sendCount(const QString &url)
{
    return currentSends(url);
}

// Belongs on the main thread, like the manager it deletes. The next shareInstance() builds a new
// manager and asks the time-out source again, as the source itself is kept.
void MyDataService::closeSession()
{
    if (g_manager)
        delete g_manager.data();
    g_timeoutMs = 0;
    QMutexLocker lock(&g_tableMutex);
    g_sendCounts.clear();
}

} // namespace clawplay
