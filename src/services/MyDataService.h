#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QNetworkReply>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace clawplay {

// Why a request failed, as the failure callbacks get it.
struct HttpError
{
    enum class Kind {
        Network,     // no connection, refused, dropped, TLS failure, ...
        TimedOut,    // no answer within the time-out
        HttpStatus,  // a status outside 200..299
        ContentType, // a content type the client does not accept
        BadJson,     // a body that is not JSON
        Unsupported, // a method the client does not send
        TooLarge,    // a body above MyDataService::kMaxReplyBytes (given up before it was read)
    };
    Kind kind = Kind::Network;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    int httpStatus = 0;
    QString description;

    bool isTimeout() const { return kind == Kind::TimedOut; }
    // The server answered, but with nothing the client can read (another content type, a body that is
    // not JSON, nested too deep or too large): not the network's fault.
    bool isUnreadableReply() const
    {
        return kind == Kind::ContentType || kind == Kind::BadJson || kind == Kind::TooLarge;
    }
};

// The client's one HTTP client: every call to the back-end, the pay server and WeChat's token endpoint.
// Class methods only; requests may start on any thread; callbacks run on the main thread. For each request
// exactly one of the two callbacks runs, once.
class MyDataService final
{
public:
    using Completion = std::function<void(const QJsonValue &reply)>;
    using Failure = std::function<void(const HttpError &error)>;
    using ImageData = QMap<QString, QByteArray>; // part name (also its file name) -> JPEG data

    MyDataService() = delete;

    // The shared network session (main thread), created on first use.
    static QNetworkAccessManager *shareInstance();

    // The main request. "POST" without pictures: a JSON body; a JSON POST that times out is sent again,
    // at most three sends in all per URL. "POST" with a picture set (even an empty one): a multipart form,
    // never sent again. "GET": the parameters as a query. The common parameters are added to `params`.
    static void requestAFURL(const QString &url, const QString &httpMethod, QJsonObject params,
                             const std::optional<ImageData> &imgData, Completion complection,
                             Failure failure);
    // Payment calls: "channel" is `payChannel`; no send count, no resend, no analytics.
    static void requestAFURL(const QString &url, const QString &httpMethod, const QString &payChannel,
                             QJsonObject params, const std::optional<ImageData> &imgData,
                             Completion complection, Failure failure);
    // A plain GET of the URL, without the common parameters; the method is not consulted.
    static void requestAFURL(const QString &url, const QString &httpMethod, Completion complection,
                             Failure failure);

    // The message of a refused request: "errorMessage" of the first entry of the reply's "error" list
    // ({"status": "FAIL", "error": [{"errorMessage": ...}]}); a null text when there is none.
    static QString firstErrorMessage(const QJsonObject &reply);
    // The text a screen shows for a failed request, asked from its failure callback: the localised
    // "server_error" for a reply that came but cannot be read, else "networt_fail" (also outside a
    // failure callback). Every caller's alert thus tells a server fault from a network one.
    static QString failureText();
    static QString failureText(const HttpError &error);
    // Writes the common parameters into `params` ("channel" as given).
    static void addCommonParams(QJsonObject &params, const QString &channel = QStringLiteral("appstore"));

    // The time-out of one send, fixed when the session is created: the configured "httpTimeout" (seconds)
    // when a source is installed and gives one, else 3.0 s.
    static void setConfiguredTimeoutSource(std::function<std::optional<double>()> source);
    static int timeoutMs();
    static constexpr double kDefaultTimeoutSeconds = 3.0;
    static constexpr int kMaxSends = 3;
    // A reply body is kilobytes (lists come in pages): a larger one, declared or received, ends its
    // request at once as unreadable, and no more of it is kept than this and one network read.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    // The number of JSON POST sends of a URL since its entry was last cleared (0 when none).
    static int sendCount(const QString &url);
    // Ends the network session at the end of a run of the program: requests still under way end without
    // a callback (their screens are gone); the next request opens a new session, with the time-out
    // configured then, and counts its sends afresh.
    static void closeSession();
};

} // namespace clawplay
