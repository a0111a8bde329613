// The HTTP client against the real local back-end: common parameters, JSON and multipart POSTs, the plain
// GET, the resend of timed-out JSON POSTs, failures (each reported once) and the analytics they raise.
#include "ServicesTestHome.h"

#include "BackendProcess.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace clawplay;

namespace {
// One send waits this long; the back-end's delays outlast it well. A loaded machine (every suite at once,
// or the sanitizers) can take more than a second to answer a plain request, which must not time out.
constexpr double kTimeoutSeconds = 4.0;
// More than twice the 4 s time-out, so a delayed send has timed out long before its answer is due.
constexpr int kSlowMs = 9000;
// Bounds for waits that span time-outs: three sends, and a busy machine.
constexpr int kThreeSendsMs = 40000;
// Covers one 4 s time-out with ample slack; three of them (12 s) need the longer bound above.
constexpr int kOneSendMs = 20000;
} // namespace

// Collects the callbacks of one request.
struct Outcome
{
    // Counters rather than flags, so that a callback delivered twice shows up as 2.
    int completions = 0;
    int failures = 0;
    QJsonValue reply;
    HttpError error;
    QString failureText; // what a screen would show, asked from the failure callback
    QThread *thread = nullptr;

    MyDataService::Completion completion()
    {
        // The lambda writes through this, so the Outcome must stay where it is, uncopied and
        // alive, until the callback has run. The tests wait for calls() to reach 1 before they
        // leave its scope.
        return [this](const QJsonValue &value) {
            ++completions;
            reply = value;
            thread = QThread::currentThread();
        };
    }
    MyDataService::Failure failure()
    {
        return [this](const HttpError &e) {
            ++failures;
            error = e;
            // failureText() takes no error as argument, so it is read here, while this failure is
            // being delivered, and not later from the test body.
            failureText = MyDataService::failureText();
            thread = QThread::currentThread();
        };
    }
    // Tests wait on the sum, so the wrong kind of callback ends the wait at once and the next
    // check names it, instead of the wait running out.
    int calls() const { return completions + failures; }
};

// Runs the requests against one back-end process and one recording analytics SDK, both shared by
// the whole suite. A typical test sets a fault for an address, starts a request with the callbacks
// of an Outcome, spins the event loop until calls() is 1, and then compares three views: what the
// caller got, what the server logged and which events were raised.
class TestServicesHttp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test. The home is prepared first, ahead of the back-end and of
    // the services that the later lines touch.
    void initTestCase()
    {
        prepareServicesTestHome();
        QVERIFY(m_backend.start());
        // Given in seconds, while the waits in this file are in milliseconds.
        MyDataService::setConfiguredTimeoutSource([] { return std::optional<double>(kTimeoutSeconds); });
        m_analytics = std::make_shared<FakeAnalyticsSdk>();
        TalkingDataManager::shareInstance().setSdk(m_analytics);
    }
    // Runs before each test function, and again before each data row. Several tests end with a
    // slow fault still set on test/echo and with events recorded, so the next one relies on this
    // reset. The user and session are set again because some tests sign out.
    void init()
    {
        m_backend.reset();
        m_analytics->clear();
        DataUtil::setServerPath(m_backend.apiBase());
        // Tests expect this value twice: as userId in the request body and as the label of
        // analytics events.
        DataUtil::setUserID(QStringLiteral("10086"));
        DataUtil::setUuid(QStringLiteral("SESSION-TOKEN"));
    }

    // A refused reply's message, whatever the server put (or did not put) in its error list.
    void firstErrorMessageOfAnyReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("message") << QByteArray(R"({"error":[{"errorMessage":"余额不足"}]})") << "余额不足";
        QTest::newRow("empty list") << QByteArray(R"({"status":"FAIL","error":[]})") << QString();
        QTest::newRow("no list") << QByteArray(R"({"status":"FAIL"})") << QString();
        QTest::newRow("not a list") << QByteArray(R"({"error":777})") << QString();
        // The list is there but its entry is a string, so there is no errorMessage to look up and
        // the text is empty.
        QTest::newRow("not an object") << QByteArray(R"({"error":["x"]})") << QString();
    }
    void firstErrorMessageOfAnyReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QCOMPARE(MyDataService::firstErrorMessage(QJsonDocument::fromJson(reply).object()), message);
    }

    // test/echo answers with what it received, under "data", so the checks below are on the
    // request as it reached the server, not on what the client meant to send.
    void jsonPostCarriesTheCommonParameters()
    {
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST",
                                    QJsonObject{{"roomId", 12}, {"userId", "caller"}}, std::nullopt,
                                    out.completion(), out.failure());
        QTRY_COMPARE(out.calls(), 1);
        QCOMPARE(out.completions, 1);
        QCOMPARE(out.thread, QThread::currentThread());
        const QJsonObject echo = out.reply["data"].toObject();
        QVERIFY(echo["contentType"].toString().startsWith("application/json"));
        const QJsonObject body = echo["body"].toObject();
        QCOMPARE(body["roomId"].toInt(), 12);
        QCOMPARE(body["userId"].toString(),
                 QStringLiteral("10086")); // the stored value replaces the caller's
        QCOMPARE(body["uuid"].toString(), QStringLiteral("SESSION-TOKEN"));
        // The default channel; the overload that takes a pay channel replaces it, see
        // payChannelIsNeverResent.
        QCOMPARE(body["channel"].toString(), QStringLiteral("appstore"));
        QCOMPARE(body["osName"].toString(), QStringLiteral("iOS"));
        QCOMPARE(body["deviceId"].toString(), RavaveTools::getUdid());
        QCOMPARE(body["countryCode"].toString(), RavaveTools::getDeviceLanguage());
        QCOMPARE(body["version"].toString(), RavaveTools::getAppVersion());
        QCOMPARE(body["versionCode"].toString(), RavaveTools::getBundleVersion());
        QCOMPARE(body["mobileModel"].toString(), RavaveTools::getPlatForm());
        QVERIFY(echo["headers"]["user-agent"].toString().contains(QStringLiteral("; iOS ")));
        // The count of sends is kept per address and is back to 0 once the request has ended; a
        // leftover would cut the resends of the next request to this address.
        QCOMPARE(MyDataService::sendCount(url("test/echo")), 0);
        QCOMPARE(m_analytics->events().size(), 0);
    }

    void signedOutRequestsCarryEmptySession()
    {
        // One value is empty and the other null, so both forms of "no value" are covered; both
        // must arrive as "".
        DataUtil::setUserID(QStringLiteral(""));
        DataUtil::setUuid(QString());
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", {}, std::nullopt, out.completion(),
                                    out.failure());
        QTRY_COMPARE(out.calls(), 1);
        const QJsonObject body = out.reply["data"]["body"].toObject();
        // Needed besides the comparisons below: toString() on a missing key also gives an empty
        // string, so those would pass even if the keys were left out.
        QVERIFY(body.contains("userId") && body.contains("uuid"));
        QCOMPARE(body["userId"].toString(), QString(""));
        QCOMPARE(body["uuid"].toString(), QString(""));
    }

    // The worker runs just the one call and has no event loop of its own, so it has ended before
    // the reply is handled. The reply must therefore be delivered by the main thread's loop.
    void callbacksRunOnTheMainThreadWhateverStartsTheRequest()
    {
        Outcome out;
        QThread *worker = QThread::create([&out, this] {
            MyDataService::requestAFURL(url("test/echo"), "POST", {}, std::nullopt, out.completion(),
                                        out.failure());
        });
        worker->start();
        // This blocks the main thread, so requestAFURL must return without waiting for the main
        // thread to do anything; otherwise the wait would run out.
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(out.calls(), 1);
        QCOMPARE(out.thread, QThread::currentThread());
    }

    // A "FAIL" status is an answer, not a transport failure, so it goes to the completion. An
    // analytics event is raised for it when the reply has a message, and none when it has no
    // message.
    void failEnvelopesReachTheCompletion()
    {
        Outcome withMessage;
        MyDataService::requestAFURL(url("test/fail"), "POST", QJsonObject{{"password", "RSA-CIPHER"}},
                                    std::nullopt, withMessage.completion(), withMessage.failure());
        QTRY_COMPARE(withMessage.calls(), 1);
        QCOMPARE(withMessage.completions, 1);
        QCOMPARE(withMessage.reply["status"].toString(), QStringLiteral("FAIL"));
        QCOMPARE(m_analytics->events().size(), 1);
        const auto event = m_analytics->events().first();
        QCOMPARE(event.name, QStringLiteral("networkServerFail"));
        QCOMPARE(event.label, std::optional<QString>(QStringLiteral("10086")));
        const QJsonObject p = *event.parameters;
        QCOMPARE(p["errorMessage"].toString(), QString::fromUtf8("操作失败"));
        QCOMPARE(p["urlstring"].toString(), url("test/fail"));
        // The event carries request details, but the session token and the password must be left
        // out of it.
        QVERIFY(!p.contains("uuid"));
        QVERIFY(!p.contains("password"));

        // init() does not run between the two halves, so the first half's event has to be dropped
        // before the second expects none.
        m_analytics->clear();
        Outcome withoutMessage;
        MyDataService::requestAFURL(url("test/failNoMessage"), "POST", {}, std::nullopt,
                                    withoutMessage.completion(), withoutMessage.failure());
        QTRY_COMPARE(withoutMessage.calls(), 1);
        QCOMPARE(withoutMessage.completions, 1);
        QCOMPARE(m_analytics->events().size(), 0);
    }

    // The client does not insist on an object: an array, including its null entry, arrives as
    // sent, so callers have to cope with other shapes.
    void nonObjectReplyIsHandedOverUnchanged()
    {
        Outcome out;
        MyDataService::requestAFURL(url("test/array"), "POST", {}, std::nullopt, out.completion(),
                                    out.failure());
        QTRY_COMPARE(out.calls(), 1);
        QCOMPARE(out.reply.toArray(), (QJsonArray{1, "two", QJsonValue::Null}));
    }

    // With each send timing out after 4 s, the failure comes after about 12 s. The caller hears of
    // it once, while the server log and the analytics show the three sends.
    void timeoutThreeTimesFailsOnceAfterThreeSends()
    {
        // Without a third argument the fault stays for all further requests to the address; with
        // one, as in the next test, it applies to that many requests.
        m_backend.setFault(QStringLiteral("/api/test/echo"), {{"delayMs", kSlowMs}});
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", QJsonObject{{"passWord", "CIPHER"}},
                                    std::nullopt, out.completion(), out.failure());
        QTRY_COMPARE_WITH_TIMEOUT(out.calls(), 1, kThreeSendsMs);
        QCOMPARE(out.failures, 1);
        QVERIFY(out.error.isTimeout());
        QCOMPARE(out.error.networkError,
                 QNetworkReply::OperationCanceledError); // Qt's time-out, known by cause
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/test/echo")).size(), 3);
        const auto events = m_analytics->events();
        // Events are raised per timed-out send, not per call: three sends give three events but a
        // single failure callback.
        QCOMPARE(events.size(), 3);
        for (const auto &event : events) {
            QCOMPARE(event.name, QStringLiteral("networkFail"));
            QVERIFY(event.parameters->contains("error"));
            QVERIFY(!event.parameters->contains("uuid"));
            // This spelling with a capital W must be kept out as well as the lower-case "password"
            // of the fail test.
            QVERIFY(!event.parameters->contains("passWord"));
        }
        QCOMPARE(MyDataService::sendCount(url("test/echo")), 0);
        expectNoLateCallback(out);
    }

    // The fault covers one request, so the first send times out and the resend is answered. The
    // echo thus shows the body of the resend.
    void timeoutOnceThenReplyCompletesWithTheResentBody()
    {
        m_backend.setFault(QStringLiteral("/api/test/echo"), {{"delayMs", kSlowMs}}, 1);
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", QJsonObject{{"roomId", "5"}}, std::nullopt,
                                    out.completion(), out.failure());
        QTRY_COMPARE_WITH_TIMEOUT(out.calls(), 1, kThreeSendsMs);
        QCOMPARE(out.completions, 1);
        const QJsonObject body = out.reply["data"]["body"].toObject();
        QCOMPARE(body["roomId"].toString(), QStringLiteral("5"));
        // The resent body is not a plain copy of the first: besides roomId it now holds the
        // address and the text of the error that caused the resend.
        QCOMPARE(body["urlstring"].toString(), url("test/echo"));
        QVERIFY(!body["error"].toString().isEmpty());
        // One event for the send that timed out; the answered resend adds none.
        QCOMPARE(m_analytics->events().size(), 1);
        QCOMPARE(MyDataService::sendCount(url("test/echo")), 0);
    }

    void twoRequestsToOneUrlShareTheCount()
    {
        // The first three sends time out. (Were the first resend answered, it would clear the shared count,
        // and whether that comes before the other call's time-out would be up to the machine's load.)
        m_backend.setFault(QStringLiteral("/api/test/echo"), {{"delayMs", kSlowMs}}, 3);
        Outcome a;
        Outcome b;
        MyDataService::requestAFURL(url("test/echo"), "POST", {{"n", 1}}, std::nullopt, a.completion(),
                                    a.failure());
        MyDataService::requestAFURL(url("test/echo"), "POST", {{"n", 2}}, std::nullopt, b.completion(),
                                    b.failure());
        QTRY_COMPARE_WITH_TIMEOUT(a.calls() + b.calls(), 2, kThreeSendsMs);
        QCOMPARE(a.calls(), 1);
        QCOMPARE(b.calls(), 1);
        // Both timed out on their first send (count 2): the first to time out resends (count 3), so the
        // other gives up after its one send and ends the count; the resend times out as well and is sent
        // once more, under a count of its own, and answered.
        QCOMPARE(a.completions + b.completions, 1);
        // Which call gives up depends on whose time-out is handled first, so the outcome is
        // checked as a sum and not per call.
        QCOMPARE(a.failures + b.failures, 1);
        // Two first sends, one resend that uses up the third slow answer, and one last send that
        // is answered: 2 + 1 + 1 = 4.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/test/echo")).size(), 4);
        QCOMPARE(MyDataService::sendCount(url("test/echo")), 0);
    }

    // Failures other than a time-out are not sent again; each tells the screen what to show: a reply that
    // came but cannot be read is the server's fault, not the network's.
    void otherFailuresAreNotResent_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QString server = localizedString(QStringLiteral("server_error"));
        const QString network = localizedString(QStringLiteral("networt_fail"));
        // An HTTP error status shows the network text, unlike the replies below that arrive with
        // an unusable type or body.
        QTest::newRow("http 500") << QJsonObject{{"status", 500}} << int(HttpError::Kind::HttpStatus)
                                  << network;
        QTest::newRow("wrong content type")
            << QJsonObject{{"contentType", "text/html"}} << int(HttpError::Kind::ContentType) << server;
        QTest::newRow("not json") << QJsonObject{{"badJson", true}} << int(HttpError::Kind::BadJson)
                                  << server;
        // The brackets are balanced, so it is the depth alone that makes this unreadable. It must
        // end as an ordinary BadJson failure and not exhaust the stack.
        QTest::newRow("nested 100,000 deep")
            << QJsonObject{{"body", QString(100000, u'[') + QString(100000, u']')}}
            << int(HttpError::Kind::BadJson) << server;
        QTest::newRow("dropped") << QJsonObject{{"drop", true}} << int(HttpError::Kind::Network) << network;
        // A body above the limit, given up before it is read: by its declared length (here the server
        // would never send the rest), or once that much has come without one.
        const double tooLarge = double(MyDataService::kMaxReplyBytes + 1);
        QTest::newRow("body over the limit")
            << QJsonObject{{"bodyBytes", tooLarge}} << int(HttpError::Kind::TooLarge) << server;
        // Just 16 bytes come, so a client waiting for the rest would end in a time-out; TooLarge
        // shows that the declared length was enough to decide.
        QTest::newRow("declared 8 GB, never sent") << QJsonObject{{"bodyBytes", 16}, {"declaredLength", 8e9}}
                                                   << int(HttpError::Kind::TooLarge) << server;
        // A declared length of -1 stands for none at all, so the client has to count the bytes as
        // they come in.
        QTest::newRow("over the limit, no length")
            << QJsonObject{{"bodyBytes", tooLarge}, {"declaredLength", -1}} << int(HttpError::Kind::TooLarge)
            << server;
    }
    // Runs one row: a single send, a single failure of the expected kind with its screen text, and
    // a single analytics event. The wait allows for one send, not for three.
    void otherFailuresAreNotResent()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, kind);
        QFETCH(QString, text);
        m_backend.setFault(QStringLiteral("/api/test/echo"), fault);
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", {}, std::nullopt, out.completion(),
                                    out.failure());
        QTRY_COMPARE_WITH_TIMEOUT(out.calls(), 1, kOneSendMs);
        QCOMPARE(out.failures, 1);
        QCOMPARE(int(out.error.kind), kind);
        QCOMPARE(out.failureText, text);
        QCOMPARE(m_analytics->events().size(), 1);
        QCOMPARE(m_analytics->events().first().label, std::optional<QString>(QStringLiteral("10086")));
        QCOMPARE(MyDataService::sendCount(url("test/echo")), 0);
        // The failure comes after the last send: had the request been sent again, the server had it.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/test/echo")).size(), 1);
        m_backend.clearFaults();
        expectNoLateCallback(out);
    }

    // Bodies up to the limit are read whole, however they end.
    void repliesUpToTheLimitAreRead_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        const double limit = double(MyDataService::kMaxReplyBytes);
        // The limit itself is still allowed: together with the "limit + 1" rows above this pins
        // the comparison on both sides.
        QTest::newRow("declared length") << QJsonObject{{"bodyBytes", limit}};
        // With no length given, the end of the connection marks the end of the body and must not
        // be taken for a dropped reply.
        QTest::newRow("until the connection ends")
            << QJsonObject{{"bodyBytes", limit}, {"declaredLength", -1}};
    }
    void repliesUpToTheLimitAreRead()
    {
        QFETCH(QJsonObject, fault);
        m_backend.setFault(QStringLiteral("/api/test/echo"), fault, 1);
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", {}, std::nullopt, out.completion(),
                                    out.failure());
        QTRY_COMPARE_WITH_TIMEOUT(out.calls(), 1, kOneSendMs);
        QCOMPARE(out.completions, 1);
        // The large body parses to [0], so it went through the JSON reader and was not merely
        // received.
        QCOMPARE(out.reply.toArray(), QJsonArray{0});
    }

    void acceptedContentTypes_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("accepted");
        // The charset parameter must not spoil the match: just the type before the semicolon
        // decides.
        QTest::newRow("application/json") << QString("application/json;charset=UTF-8") << true;
        QTest::newRow("text/json") << QString("text/json") << true;
        QTest::newRow("text/javascript") << QString("text/javascript") << true;
        QTest::newRow("text/plain") << QString("text/plain; charset=utf-8") << true;
        QTest::newRow("text/html") << QString("text/html") << false;
        QTest::newRow("octet-stream") << QString("application/octet-stream") << false;
    }
    void acceptedContentTypes()
    {
        QFETCH(QString, contentType);
        QFETCH(bool, accepted);
        m_backend.setFault(QStringLiteral("/api/test/echo"), {{"contentType", contentType}}, 1);
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", {}, std::nullopt, out.completion(),
                                    out.failure());
        QTRY_COMPARE(out.calls(), 1);
        // A refused type still gives exactly one callback, the failure, so calls() is 1 in both
        // cases and the completions tell them apart.
        QCOMPARE(out.completions, accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(out.reply["status"].toString(), QStringLiteral("OK"));
    }

    void refusedConnectionFailsAtOnce()
    {
        // Signed out on purpose, for the check of the event label at the end.
        DataUtil::setUserID(QStringLiteral(""));
        QTcpServer probe; // a port that was free a moment ago and is closed now
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        // Closed before the request starts, so that nothing listens on the port and the connection
        // is refused rather than left waiting.
        probe.close();
        const QString closed = QStringLiteral("http://127.0.0.1:%1/api/test/echo").arg(port);
        Outcome out;
        MyDataService::requestAFURL(closed, "POST", {}, std::nullopt, out.completion(), out.failure());
        // The default wait of 5 s is enough because a refusal is not resent; three timed-out sends
        // would take 12 s.
        QTRY_COMPARE(out.calls(), 1);
        QCOMPARE(out.failures, 1);
        QCOMPARE(out.error.networkError, QNetworkReply::ConnectionRefusedError);
        QVERIFY(!out.error.isTimeout());
        QCOMPARE(out.failureText, localizedString(QStringLiteral("networt_fail")));
        QCOMPARE(m_analytics->events().size(), 1);
        // With no user id stored, the label falls back to "Default" instead of being empty.
        QCOMPARE(m_analytics->events().first().label, std::optional<QString>(QStringLiteral("Default")));
    }

    // An empty picture set is not the same as std::nullopt: its mere presence selects the
    // multipart form, while nullopt gives a JSON body.
    void multipartWithAnEmptyPictureSet()
    {
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", QJsonObject{{"nickName", "Momo"}, {"sex", 1}},
                                    MyDataService::ImageData{}, out.completion(), out.failure());
        QTRY_COMPARE(out.calls(), 1);
        const QJsonObject echo = out.reply["data"].toObject();
        QVERIFY(echo["contentType"].toString().startsWith("multipart/form-data"));
        QCOMPARE(echo["fields"]["nickName"].toString(), QStringLiteral("Momo"));
        // Form fields have no types, so the number 1 arrives as the text "1", where a JSON post
        // keeps it a number.
        QCOMPARE(echo["fields"]["sex"].toString(), QStringLiteral("1"));
        QCOMPARE(echo["fields"]["uuid"].toString(), QStringLiteral("SESSION-TOKEN"));
        // No part may look like an uploaded file when there are no pictures.
        for (const QJsonValue &part : echo["parts"].toArray())
            QVERIFY(part["fileName"].toString().isEmpty());
    }

    void multipartPicturesAndNoResend()
    {
        // The space after \xE0 ends the hex escape, which would otherwise take in following hex
        // digits.
        static const char kJpeg[] = "\xFF\xD8\xFF\xE0 not really a picture";
        // Takes the length from the array, less its closing NUL, so the bytes are passed as binary
        // data of a known size.
        const QByteArray jpeg(kJpeg, sizeof kJpeg - 1);
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", {}, MyDataService::ImageData{{"avatar", jpeg}},
                                    out.completion(), out.failure());
        QTRY_COMPARE(out.calls(), 1);
        bool found = false;
        for (const QJsonValue &part : out.reply["data"]["parts"].toArray()) {
            if (part["name"].toString() != QLatin1String("avatar"))
                continue;
            found = true;
            // The key in the picture set serves both as the field name and as the file name.
            QCOMPARE(part["fileName"].toString(), QStringLiteral("avatar"));
            QCOMPARE(part["contentType"].toString(), QStringLiteral("image/jpeg"));
            QCOMPARE(part["size"].toInt(), jpeg.size());
        }
        // Without this the loop would pass when no part is called "avatar", as its checks would
        // simply not run.
        QVERIFY(found);

        // Empties the back-end's log, so the count of 1 below is for the slow upload alone and not
        // for the one above.
        m_backend.requests(true);
        m_backend.setFault(QStringLiteral("/api/test/echo"), {{"delayMs", kSlowMs}});
        Outcome slow;
        MyDataService::requestAFURL(url("test/echo"), "POST", {}, MyDataService::ImageData{},
                                    slow.completion(), slow.failure());
        QTRY_COMPARE_WITH_TIMEOUT(slow.calls(), 1, kOneSendMs);
        QVERIFY(slow.error.isTimeout());
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/test/echo")).size(), 1);
        // A timed-out upload raises no event, unlike a timed-out JSON post, and is not sent again.
        QCOMPARE(m_analytics->events().size(), 0);
    }

    // This overload takes a pay channel, which replaces the common "appstore" value. A payment
    // request sent twice could start two orders, so after a time-out it fails with its one send,
    // without an event and without a count left behind.
    void payChannelIsNeverResent()
    {
        Outcome out;
        MyDataService::requestAFURL(url("test/echo"), "POST", QStringLiteral("WX_APP"), {}, std::nullopt,
                                    out.completion(), out.failure());
        QTRY_COMPARE(out.calls(), 1);
        QCOMPARE(out.reply["data"]["body"]["channel"].toString(), QStringLiteral("WX_APP"));

        m_backend.requests(true);
        m_backend.setFault(QStringLiteral("/api/test/echo"), {{"delayMs", kSlowMs}});
        Outcome slow;
        MyDataService::requestAFURL(url("test/echo"), "POST", QStringLiteral("ALI_APP"), {}, std::nullopt,
                                    slow.completion(), slow.failure());
        QTRY_COMPARE_WITH_TIMEOUT(slow.calls(), 1, kOneSendMs);
        QVERIFY(slow.error.isTimeout());
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/test/echo")).size(), 1);
        QCOMPARE(m_analytics->events().size(), 0);
        QCOMPARE(MyDataService::sendCount(url("test/echo")), 0);

        // The slow fault is still set, so a PUT that was really sent would end in a time-out.
        // Kind::Unsupported shows that the method was turned down instead.
        Outcome other;
        MyDataService::requestAFURL(url("test/echo"), "PUT", QStringLiteral("WX_APP"), {}, std::nullopt,
                                    other.completion(), other.failure());
        QTRY_COMPARE(other.calls(), 1);
        QCOMPARE(int(other.error.kind), int(HttpError::Kind::Unsupported));
    }

    void plainGetHasNoCommonParameters()
    {
        Outcome out;
        // The overload without parameters sends a GET even when it is asked for a "POST", as the
        // echoed method shows.
        MyDataService::requestAFURL(url("test/echo?appid=wx1&grant_type=authorization_code"), "POST",
                                    out.completion(), out.failure());
        QTRY_COMPARE(out.calls(), 1);
        const QJsonObject echo = out.reply["data"].toObject();
        QCOMPARE(echo["method"].toString(), QStringLiteral("GET"));
        // Compares the whole query, so a common parameter added to the address would fail here.
        QCOMPARE(echo["query"].toObject(),
                 (QJsonObject{{"appid", "wx1"}, {"grant_type", "authorization_code"}}));

        Outcome withQuery;
        // The overload with parameters does add the common ones to a GET. They travel in the
        // query, so the number 2 comes back as text.
        MyDataService::requestAFURL(url("test/echo"), "GET", {{"page", 2}}, std::nullopt,
                                    withQuery.completion(), withQuery.failure());
        QTRY_COMPARE(withQuery.calls(), 1);
        const QJsonObject query = withQuery.reply["data"]["query"].toObject();
        QCOMPARE(query["page"].toString(), QStringLiteral("2"));
        QCOMPARE(query["channel"].toString(), QStringLiteral("appstore"));
    }

    void tlsPeersAreVerified()
    {
        // A small HTTPS peer whose certificate comes from a test authority the system does not know.
        QSslConfiguration serverSsl = QSslConfiguration::defaultConfiguration();
        // fromPath() returns a list; value(0) takes its first certificate, or a null one if the
        // list is empty, where indexing would go out of bounds.
        serverSsl.setLocalCertificate(
            QSslCertificate::fromPath(QStringLiteral(CLAWPLAY_TLS_FIXTURES "/server.pem")).value(0));
        QFile keyFile(QStringLiteral(CLAWPLAY_TLS_FIXTURES "/server.key"));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        serverSsl.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        QSslServer server;
        server.setSslConfiguration(serverSsl);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
            // One signal may stand for several waiting connections, so they are taken until
            // nextPendingConnection() returns null.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length must match the body: {"status":"OK"} is 15 bytes.
                    // "Connection: close" keeps a connection from being reused, so the second
                    // request below needs a handshake of its own.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
                        "Connection: close\r\n\r\n{\"status\":\"OK\"}");
                    // Closes after the pending bytes are written, so the reply is not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString https = QStringLiteral("https://127.0.0.1:%1/api/test").arg(server.serverPort());

        // Starts with no extra authority, so the peer's certificate has no known issuer and the
        // handshake must fail before an answer can come.
        AppConfig::instance().setValue(QStringLiteral("tls/caFile"), QString());
        Outcome refused;
        MyDataService::requestAFURL(https, "POST", {}, std::nullopt, refused.completion(), refused.failure());
        QTRY_COMPARE_WITH_TIMEOUT(refused.calls(), 1, 5000);
        QCOMPARE(refused.failures, 1);
        QCOMPARE(refused.error.networkError, QNetworkReply::SslHandshakeFailedError);

        // The same server and address as before; just this setting differs, so it alone accounts
        // for the change from failure to completion. It has to take effect for the next request,
        // without a restart.
        AppConfig::instance().setValue(QStringLiteral("tls/caFile"),
                                       QStringLiteral(CLAWPLAY_TLS_FIXTURES "/ca.pem"));
        Outcome trusted;
        MyDataService::requestAFURL(https, "POST", {}, std::nullopt, trusted.completion(), trusted.failure());
        QTRY_COMPARE_WITH_TIMEOUT(trusted.calls(), 1, 5000);
        QVERIFY2(trusted.completions == 1, qPrintable(trusted.error.description));
        QCOMPARE(trusted.reply["status"].toString(), QStringLiteral("OK"));
        // init() does not set this value, so it is put back here for the tests that follow.
        AppConfig::instance().setValue(QStringLiteral("tls/caFile"), QString());
    }

    // The three ways to post are run separately because they differ in body and resend rules, yet
    // must behave alike when a connection drops.
    void oneCallIsOneSendWhenAKeptAliveConnectionCloses_data()
    {
        QTest::addColumn<int>("flavour");
        QTest::newRow("json post") << 0;
        QTest::newRow("multipart post") << 1;
        QTest::newRow("pay channel post") << 2;
    }
    void oneCallIsOneSendWhenAKeptAliveConnectionCloses()
    {
        // The server closes the connection a first call left open, without answering the second call:
        // the second call fails once, and the server saw it once.
        QFETCH(int, flavour);
        // Sends the same order in the chosen form; called twice, so that the second request can
        // find the connection that the first one left open.
        const auto request = [this, flavour](Outcome &out) {
            if (flavour == 0)
                MyDataService::requestAFURL(url("test/echo"), "POST", {{"orderId", "A1"}}, std::nullopt,
                                            out.completion(), out.failure());
            else if (flavour == 1)
                MyDataService::requestAFURL(url("test/echo"), "POST", {{"orderId", "A1"}},
                                            MyDataService::ImageData{{"head.jpg", "JPEG"}}, out.completion(),
                                            out.failure());
            else
                MyDataService::requestAFURL(url("test/echo"), "POST", QStringLiteral("alipay"),
                                            {{"orderId", "A1"}}, std::nullopt, out.completion(),
                                            out.failure());
        };
        Outcome first;
        request(first);
        QTRY_COMPARE(first.calls(), 1);
        QCOMPARE(first.completions, 1);
        // Drops the first call from the log, so the final count is about the second alone.
        m_backend.requests(true);
        // Limited to one request, so a hidden resend would be answered: the failure expected below
        // would turn into a completion and the log would show two requests.
        m_backend.setFault(QStringLiteral("/api/test/echo"), {{"drop", true}}, 1);

        Outcome second;
        request(second);
        QTRY_COMPARE_WITH_TIMEOUT(second.calls(), 1, 10000);
        QCOMPARE(second.failures, 1);
        QVERIFY(!second.error.isTimeout());
        // Leaves time for a stray resend or second callback to arrive before the last two checks.
        QTest::qWait(300);
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/test/echo")).size(), 1);
        QCOMPARE(second.calls(), 1);
    }

    void aCompletionThatAsksAgainStartsItsOwnCount()
    {
        // The completion of one call to an address starts another call to it, which then times out on
        // every send: that call is sent three times, not once more because it inherited the first one's
        // count and lost it.
        Outcome again;
        Outcome first;
        MyDataService::requestAFURL(
            url("test/echo"), "POST", {}, std::nullopt,
            [this, &first, &again](const QJsonValue &value) {
                // Passes the value on to first's own recorder, as this lambda stands in place of
                // the usual completion.
                first.completion()(value);
                // Set here and not earlier, so the first call is answered quickly and the slow
                // answers hit the second call alone.
                m_backend.setFault(QStringLiteral("/api/test/echo"), {{"delayMs", kSlowMs}});
                MyDataService::requestAFURL(url("test/echo"), "POST", {}, std::nullopt, again.completion(),
                                            again.failure());
            },
            first.failure());
        // Three time-outs of 4 s make 12 s, which leaves 3 s to spare.
        QTRY_COMPARE_WITH_TIMEOUT(again.calls(), 1, 15000);
        QCOMPARE(first.completions, 1);
        QCOMPARE(again.failures, 1);
        QVERIFY(again.error.isTimeout());
        // The answered first call plus the full number of sends of the second, 1 + 3 = 4. An
        // inherited count would make it fewer.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/api/test/echo")).size(), 1 + MyDataService::kMaxSends);
        QCOMPARE(MyDataService::sendCount(url("test/echo")), 0);
        m_backend.clearFaults();
    }

    void getQueryValuesArriveAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("percent") << QStringLiteral("100%");
        // Text that already looks escaped: if its percent signs were sent as they are, the server
        // would decode it to "A+".
        QTest::newRow("escape-like percent") << QStringLiteral("%41%2B");
        // A plus left unescaped is read as a space by servers that decode queries as form data.
        QTest::newRow("plus") << QStringLiteral("1+1");
        QTest::newRow("space, ampersand, equals") << QStringLiteral("a b&c=d");
        QTest::newRow("hash, question mark, slash") << QStringLiteral("#?/");
        QTest::newRow("chinese") << QStringLiteral("娃娃机");
    }
    void getQueryValuesArriveAsWritten()
    {
        QFETCH(QString, value);
        Outcome out;
        // The address already has a query, so the parameters must be added to it with an
        // ampersand. The second key holds special characters too, as names need the same escaping
        // as values.
        MyDataService::requestAFURL(url("test/echo?fixed=1"), "GET", {{"keyword", value}, {"k+%", value}},
                                    std::nullopt, out.completion(), out.failure());
        QTRY_COMPARE(out.calls(), 1);
        const QJsonObject query = out.reply["data"]["query"].toObject();
        QCOMPARE(query["keyword"].toString(), value);
        QCOMPARE(query["k+%"].toString(), value);
        QCOMPARE(query["fixed"].toString(), QStringLiteral("1"));
    }

private:
    // A request's callback comes once: a later request, started and answered after it, finds no second
    // one (whatever could bring it would be queued before that answer).
    void expectNoLateCallback(const Outcome &out)
    {
        Outcome later;
        // Uses test/array because callers may still have a slow fault on test/echo, which would
        // delay this request.
        MyDataService::requestAFURL(url("test/array"), "POST", {}, std::nullopt, later.completion(),
                                    later.failure());
        // A failed check here returns from this helper alone, not from the test that called it;
        // the callers therefore have it as their last step.
        QTRY_COMPARE(later.calls(), 1);
        QCOMPARE(out.calls(), 1);
    }

    // The base comes from the server path set in init(). Faults and logs name the same endpoint by
    // its path, so url("test/echo") belongs to "/api/test/echo", while sendCount() takes the full
    // address.
    QString url(const QString &path) const { return RavaveTools::getPrexifURl() + path; }

    BackendProcess m_backend;
    // Shared with TalkingDataManager, which reports to it; the test keeps its own pointer to read
    // and clear the events.
    std::shared_ptr<FakeAnalyticsSdk> m_analytics;
};

// Needs no display, but does create the application object whose event loop the requests and the
// QTRY waits depend on.
QTEST_GUILESS_MAIN(TestServicesHttp)
#include "tst_services_http.moc"
