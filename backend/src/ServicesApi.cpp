/*
 * Registers HTTP paths whose handlers echo a request, answer with fixed replies or collect what a
 * client reports. The handlers capture the server by reference, so it has to outlive them.
 * Collected data lives in the server's state: a handler takes an array or object out as a copy,
 * changes it and inserts it back, since a change to the copy alone would be lost. What is stored
 * under "analytics" is written by the collector and read or cleared by the control path.
 */
#include "ServicesApi.h"

#include "BackendServer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace backend {

namespace {

const QString kAnalyticsKey = QStringLiteral("analytics");

// Builds the echo from the parsed request. A multipart request yields "parts" and "fields", a JSON
// object yields "body", and anything else comes back as text in "rawBody".
QJsonObject describe(const Request &request)
{
    QJsonObject headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    // Decoded as web servers decode a query: "+" is a space, "%2B" a plus.
    const auto decoded = [](QString text) {
        // The plus signs have to go before percent-decoding: "a+b%2Bc" becomes "a b%2Bc" and then
        // "a b+c". In the other order the decoded plus would turn into a space too.
        return QUrl::fromPercentEncoding(text.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
    };
    QJsonObject query;
    // The items are taken fully encoded so that "+" and "%2B" are still distinct when they reach
    // decoded(). A repeated key keeps its last value, because insert() replaces.
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyEncoded))
        query.insert(decoded(key), decoded(value));
    QJsonObject echo{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                     {QStringLiteral("path"), request.path},
                     {QStringLiteral("headers"), headers},
                     {QStringLiteral("query"), query},
                     {QStringLiteral("contentType"), QString::fromUtf8(request.header("content-type"))}};
    // Lowercased for the comparison alone; the echoed "contentType" keeps the client's spelling.
    // The test is for a prefix because the boundary parameter follows the type.
    const QByteArray contentType = request.header("content-type").toLower();
    if (contentType.startsWith("multipart/form-data")) {
        QJsonArray parts;
        QJsonObject fields;
        for (const Request::Part &part : request.multipart()) {
            parts.append(QJsonObject{{QStringLiteral("name"), part.name},
                                     {QStringLiteral("fileName"), part.fileName},
                                     {QStringLiteral("contentType"), QString::fromLatin1(part.contentType)},
                                     {QStringLiteral("size"), part.data.size()}});
            // A part without a file name counts as a text field and its content is echoed. For a
            // file, the name, type and size in "parts" are all that goes back. Two fields of the
            // same name give two parts but one entry in "fields", the later one.
            if (part.fileName.isEmpty())
                fields.insert(part.name, QString::fromUtf8(part.data));
        }
        echo.insert(QStringLiteral("parts"), parts);
        echo.insert(QStringLiteral("fields"), fields);
    } else {
        // Arrays, malformed JSON and an empty body all fail isObject() and end up in "rawBody",
        // the empty body as an empty string.
        const QJsonDocument body = QJsonDocument::fromJson(request.body);
        if (body.isObject())
            echo.insert(QStringLiteral("body"), body.object());
        else
            echo.insert(QStringLiteral("rawBody"), QString::fromUtf8(request.body));
    }
    return echo;
}

} // namespace

void registerServicesApi(BackendServer &server)
{
    // Whatever the client sent, inside the usual envelope.
    server.api(QStringLiteral("test/echo"),
               [](const Request &request) { return Reply::ok(describe(request)); });
    server.api(QStringLiteral("test/fail"), [](const Request &) {
        return Reply::fail(QStringLiteral("操作失败"), QStringLiteral("01-000-009"));
    });
    server.api(QStringLiteral("test/failNoMessage"),
               [](const Request &) { return Reply::fail(QString(), QStringLiteral("01-000-010")); });
    // A reply that is not an envelope.
    server.api(QStringLiteral("test/array"), [](const Request &) {
        return Reply::json(QJsonArray{1, QStringLiteral("two"), QJsonValue::Null});
    });

    // Stream reports re-sent by the client's report store: kept for tests under "streamReports".
    server.api(QStringLiteral("manage/streamstatus"), [&server](const Request &request) {
        const QJsonObject body = request.json();
        // toString() gives an empty string for a missing or non-string value, so a report has to
        // be a non-empty JSON string to be kept.
        if (body.value(QStringLiteral("message")).toString().isEmpty())
            return Reply::fail(QStringLiteral("message missing"));
        QJsonArray reports = server.state().value(QStringLiteral("streamReports")).toArray();
        reports.append(body.value(QStringLiteral("message")));
        server.state().insert(QStringLiteral("streamReports"), reports);
        return Reply::ok();
    });

    // The analytics collector: batches of events as the client's analytics library posts them.
    server.route(QStringLiteral("/analytics/collect"), [&server](const Request &request) {
        if (request.method != "POST")
            return Reply::text("POST only", 405);
        const QJsonObject batch = request.json();
        // An empty array passes this test: the batch is stored, adds no events and is answered
        // with "received" 0.
        if (!batch.value(QStringLiteral("events")).isArray())
            return Reply::text("events missing", 400);
        QJsonObject analytics = server.state().value(kAnalyticsKey).toObject();
        QJsonArray batches = analytics.value(QStringLiteral("batches")).toArray();
        QJsonArray events = analytics.value(QStringLiteral("events")).toArray();
        // Each batch is kept whole and its events are also appended to one flat list in order of
        // arrival. Batches of 2 and 3 events leave 2 entries in "batches" and 5 in "events".
        batches.append(batch);
        for (const QJsonValue &event : batch.value(QStringLiteral("events")).toArray())
            events.append(event);
        analytics.insert(QStringLiteral("batches"), batches);
        analytics.insert(QStringLiteral("events"), events);
        server.state().insert(kAnalyticsKey, analytics);
        return Reply::json(QJsonObject{
            {QStringLiteral("received"), batch.value(QStringLiteral("events")).toArray().size()}});
    });
    server.route(QStringLiteral("/__control/analytics"), [&server](const Request &request) {
        // Read before the removal below, so a DELETE answers with what it has just cleared. Other
        // methods read without changing anything.
        QJsonObject analytics = server.state().value(kAnalyticsKey).toObject();
        if (request.method == "DELETE")
            server.state().remove(kAnalyticsKey);
        return Reply::json(
            QJsonObject{{QStringLiteral("batches"), analytics.value(QStringLiteral("batches")).toArray()},
                        {QStringLiteral("events"), analytics.value(QStringLiteral("events")).toArray()}});
    });
}

} // namespace backend
