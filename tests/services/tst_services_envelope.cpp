/*
 * Checks five readers of a server reply against a table of well-formed and odd JSON. The data slot
 * fills one row per reply with the raw bytes and the five expected results; the test slot then
 * runs once per row, parses the bytes and puts the same value to the five readers. The rows share
 * no state, so their order does not matter and a new reply shape needs just one more row.
 */
#include "services/ReplyEnvelope.h"

#include <QJsonDocument>
#include <QtTest>

using namespace clawplay;

// Every screen reads the reply envelope through one reader; whatever shape the server sends, it yields a
// plain text (never "(null)") and recognises the expired session only in a "FAIL".
class ServicesEnvelopeTest final : public QObject
{
    Q_OBJECT

private slots:
    void readsAnyReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("expired");
        QTest::newRow("ok") << QByteArray(R"j({"status":"OK","data":{}})j") << true << false << ""
                            << "" << false;
        QTest::newRow("refused") << QByteArray(R"j({"status":"FAIL","error":[{"errorCode":"02-001",)j"
                                               R"j("errorMessage":"余额不足"}]})j")
                                 << false << true << "02-001"
                                 << "余额不足" << false;
        QTest::newRow("expired") << QByteArray(R"j({"status":"FAIL","error":[{"errorCode":"01-006-002"}]})j")
                                 << false << true << "01-006-002"
                                 << "" << true;
        // Differs from the row above in its status alone: the code is still read out, but the
        // session does not count as expired.
        QTest::newRow("expired code in an OK") << QByteArray(R"j({"status":"OK","error":[{"errorCode":)j"
                                                             R"j("01-006-002"}]})j")
                                               << true << false << "01-006-002"
                                               << "" << false;
        // A code sent as a JSON number comes out as its text, 161 as "161", not as an empty
        // string.
        QTest::newRow("numeric code")
            << QByteArray(R"j({"status":"FAIL","error":[{"errorCode":161}]})j") << false << true << "161"
            << "" << false;
        QTest::newRow("placeholders") << QByteArray(R"j({"status":"FAIL","error":[{"errorCode":"(null)",)j"
                                                    R"j("errorMessage":"<null>"}]})j")
                                      << false << true << ""
                                      << "" << false;
        // An object in place of the message gives empty text, not its serialised JSON; the absent
        // code is empty too.
        QTest::newRow("object message")
            << QByteArray(R"j({"status":"FAIL","error":[{"errorMessage":{"a":1}}]})j") << false << true << ""
            << "" << false;
        QTest::newRow("empty list") << QByteArray(R"j({"status":"FAIL","error":[]})j") << false << true << ""
                                    << "" << false;
        QTest::newRow("error not a list")
            << QByteArray(R"j({"status":"FAIL","error":"x"})j") << false << true << ""
            << "" << false;
        QTest::newRow("status a number") << QByteArray(R"j({"status":1})j") << false << false << ""
                                         << "" << false;
        QTest::newRow("not an object") << QByteArray(R"j(["OK"])j") << false << false << ""
                                       << "" << false;
        // Empty input parses to a null document, which is not an array, so the readers get an
        // empty object.
        QTest::newRow("nothing") << QByteArray() << false << false << ""
                                 << "" << false;
    }
    void readsAnyReply()
    {
        QFETCH(QByteArray, reply);
        const QJsonDocument document = QJsonDocument::fromJson(reply);
        // An array has to stay an array here: object() on it would give an empty object, and the
        // "not an object" row would no longer test what it says.
        const QJsonValue value =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QTEST(reply::isOk(value), "ok");
        QTEST(reply::isFail(value), "fail");
        QTEST(reply::firstErrorCode(value), "code");
        QTEST(reply::firstErrorMessage(value), "message");
        QTEST(reply::isSessionExpired(value), "expired");
    }
};

QTEST_GUILESS_MAIN(ServicesEnvelopeTest)
#include "tst_services_envelope.moc"
