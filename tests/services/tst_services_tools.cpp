// The tool box's text rules: blank test, validators, colours, JSON text, the "%@" text form, dates.
#include "ServicesTestHome.h"

#include "ReachabilityTestAccess.h"
#include "platform/core/Reachability.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace clawplay;

// Checks text helpers against fixed expected values, and the network status names against a
// reported state. Most checks are table-driven: a slot ending in _data fills named columns, and
// QtTest then runs the matching slot once per row. The small object declared first is the input
// for the object-to-dictionary check, with one property that can hold a value and one that is
// undefined. The network rows differ from the rest: they change shared reachability state, wait
// for it to arrive and then read it again from a second thread.
class Sample : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QJsonValue name READ name WRITE setName)
    Q_PROPERTY(QJsonValue missing READ missing)
public:
    QJsonValue name() const { return m_name; }
    void setName(const QJsonValue &value) { m_name = value; }
    QJsonValue missing() const { return QJsonValue(QJsonValue::Undefined); }

private:
    // Starts as JSON null, the default of QJsonValue, until the test sets a name.
    QJsonValue m_name;
};

class TestServicesTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this slot once before the first test function, so the home is prepared for
    // every row.
    void initTestCase() { prepareServicesTestHome(); }

    // Blank covers undefined, null, strings of only spaces and tabs, and the two marker texts
    // "(null)" and "<null>", padded or not. These markers are also what textForm gives for
    // undefined and null, so a missing value stays blank after it was turned into text.
    void blankTest_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("blank");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("empty") << QJsonValue(QString("")) << true;
        QTest::newRow("three blanks") << QJsonValue(QString("   ")) << true;
        QTest::newRow("tabs and blanks") << QJsonValue(QString(" \t ")) << true;
        // A line break is content here, unlike the space and the tab.
        QTest::newRow("line break") << QJsonValue(QString("\n")) << false;
        QTest::newRow("(null)") << QJsonValue(QString("(null)")) << true;
        QTest::newRow("<null>") << QJsonValue(QString("<null>")) << true;
        QTest::newRow("padded (null)") << QJsonValue(QString(" (null) ")) << true;
        QTest::newRow("null letters") << QJsonValue(QString("null")) << false;
        // Zero and false are real values, so neither counts as blank.
        QTest::newRow("number 0") << QJsonValue(0) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("text") << QJsonValue(QString(" a ")) << false;
    }
    // Sends each row through the JSON, variant and string overloads, which must agree.
    void blankTest()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, blank);
        QCOMPARE(RavaveTools::isBlankString(value), blank);
        QCOMPARE(RavaveTools::isBlankString(value.toVariant()), blank);
        // Without this guard the number 0 would fail: toString() gives an empty string for a
        // non-string value, which is blank, while the row expects false.
        if (value.isString())
            QCOMPARE(RavaveTools::isBlankString(value.toString()), blank);
    }

    // The three answers are independent. Digits alone satisfy the first; anything outside ASCII
    // letters and digits sets the second; the third also accepts the Chinese characters that the
    // second reports. Empty text gives true for all three.
    void validators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pureNumber");
        QTest::addColumn<bool>("hasOtherChar");
        QTest::addColumn<bool>("illegal");
        QTest::newRow("empty") << QString("") << true << true << true;
        QTest::newRow("digits") << QString("0123") << true << false << false;
        QTest::newRow("digits and a letter") << QString("12a4") << false << false << false;
        QTest::newRow("letters and digits") << QString("abcXYZ09") << false << false << false;
        QTest::newRow("underscore") << QString("ab_12") << false << true << true;
        QTest::newRow("chinese and digits") << QString::fromUtf8("娃娃机123") << false << true << false;
        QTest::newRow("space") << QString("ab 12") << false << true << true;
        // The four bytes are one UTF-8 character beyond 16 bits, so QString holds it as two
        // surrogate units, and neither falls in the accepted Chinese range.
        QTest::newRow("emoji") << QString::fromUtf8("ab\xF0\x9F\x98\x80") << false << true << true;
        // 0x9FA6 is one past the last accepted character, which pins the upper bound.
        QTest::newRow("beyond 9FA5") << QString(QChar(0x9FA6)) << false << true << true;
    }
    void validators()
    {
        QFETCH(QString, text);
        QFETCH(bool, pureNumber);
        QFETCH(bool, hasOtherChar);
        QFETCH(bool, illegal);
        QCOMPARE(RavaveTools::isPureNumandCharacters(text), pureNumber);
        QCOMPARE(RavaveTools::isHasOtherChar(text), hasOtherChar);
        QCOMPARE(RavaveTools::JudgeTheillegalCharacter(text), illegal);
    }

    // Each pair of hex digits is one channel: 63 is 99, C6 is 198 and D3 is 211. Surrounding white
    // space and a leading # are dropped first; if six digits do not remain, the result is black.
    void colorForHex_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("with #") << QString("#63C6D3") << QColor(99, 198, 211);
        QTest::newRow("lower case") << QString("63c6d3") << QColor(99, 198, 211);
        QTest::newRow("blanks around") << QString("  #63c6d3 \n") << QColor(99, 198, 211);
        QTest::newRow("three digits") << QString("#fff") << QColor(0, 0, 0);
        QTest::newRow("eight digits") << QString("#FF63C6D3") << QColor(0, 0, 0);
        QTest::newRow("empty") << QString("") << QColor(0, 0, 0);
        // An unreadable pair counts as 0 without spoiling the others: GG gives 0, 00 gives 0 and
        // 10 gives 16.
        QTest::newRow("bad pair") << QString("#GG0010") << QColor(0, 0, 16);
    }
    void colorForHex()
    {
        QFETCH(QString, hex);
        QFETCH(QColor, colour);
        const QColor got = RavaveTools::colorForHex(hex);
        QCOMPARE(got, colour);
        QCOMPARE(got.alpha(), 255);
    }

    void textForm_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QJsonValue(QString("abc")) << QString("abc");
        QTest::newRow("integer") << QJsonValue(30) << QString("30");
        QTest::newRow("negative") << QJsonValue(-7) << QString("-7");
        // JSON numbers are doubles. This one is below 2^53, so it is exact and must print in full,
        // with no exponent.
        QTest::newRow("large integer") << QJsonValue(double(1700000000123LL)) << QString("1700000000123");
        QTest::newRow("fraction") << QJsonValue(0.1) << QString("0.1");
        QTest::newRow("true") << QJsonValue(true) << QString("1");
        QTest::newRow("false") << QJsonValue(false) << QString("0");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString("<null>");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString("(null)");
    }
    void textForm()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        // The namespace is needed because the slot of the same name hides the free function inside
        // this class.
        QCOMPARE(clawplay::textForm(value), text);
    }

    void textFormOfVariants()
    {
        QCOMPARE(clawplay::textForm(QVariant()), QString("(null)"));
        QCOMPARE(clawplay::textForm(QVariant(42)), QString("42"));
        QCOMPARE(clawplay::textForm(QVariant(true)), QString("1"));
        QCOMPARE(clawplay::textForm(QVariant(QString("x"))), QString("x"));
        // A JSON null wrapped in a variant keeps its own text and is not treated like the invalid
        // variant above.
        QCOMPARE(clawplay::textForm(QVariant::fromValue(QJsonValue(QJsonValue::Null))), QString("<null>"));
    }

    // Writes an object and reads it back, then covers the inputs without a result: unreadable text
    // becomes undefined, and a bare number gives a null string.
    void jsonText()
    {
        const QJsonObject object{{"a", 1}, {"b", QJsonArray{1, 2}}};
        const QString text = RavaveTools::jsonStringFromDictionary(object);
        QVERIFY(text.count(QLatin1Char('\n')) > 2); // pretty-printed
        QCOMPARE(RavaveTools::dicFromjsonStr(text).toObject(), object);
        QVERIFY(RavaveTools::dicFromjsonStr(QStringLiteral("[1,2]")).isArray());
        QVERIFY(RavaveTools::dicFromjsonStr(QStringLiteral("(null)")).isUndefined());
        QVERIFY(RavaveTools::dicFromjsonStr(QStringLiteral("{not json")).isUndefined());
        QVERIFY(RavaveTools::jsonStringFromDictionary(QJsonValue(3)).isNull());
    }

    // The object name is a property inherited from QObject and must not appear, nor may the
    // undefined property; only the name remains.
    void objToDicTakesOwnPropertiesWithValues()
    {
        Sample sample;
        sample.setObjectName(QStringLiteral("inherited, left out"));
        sample.setName(QStringLiteral("doll"));
        const QJsonObject dic = RavaveTools::objToDic(&sample);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(dic, (QJsonObject{{"name", "doll"}}));
    }

    // Noon and midnight are the rows where a 12-hour clock would differ most: they must read 12
    // and 00.
    void currentDateUsesTheDayClock_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << QDateTime(QDate(2026, 12, 17), QTime(15, 4, 5))
                                   << "2026-12-17 15:04:05";
        QTest::newRow("noon") << QDateTime(QDate(2026, 1, 2), QTime(12, 0, 0)) << "2026-01-02 12:00:00";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 9)) << "2026-01-02 00:00:09";
        QTest::newRow("evening") << QDateTime(QDate(2026, 7, 8), QTime(23, 59, 59)) << "2026-07-08 23:59:59";
    }
    void currentDateUsesTheDayClock()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(RavaveTools::dateText(time), text);
        // And the current date is that text for now.
        const QString now = RavaveTools::getCurrentDate();
        // The text drops milliseconds, so a call at 12:00:00.900 parses back as 12:00:00.000. Two
        // seconds of slack keep that from looking too early.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        const QDateTime parsed = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(parsed.isValid() && parsed >= before && parsed <= QDateTime::currentDateTime(),
                 qPrintable(now));
    }

    // February covers the leap rules: 1900 divides by 100 but not by 400 and has 28 days, while
    // 2000 has 29. Weekdays are those of the first of the month, with Tuesday as 2 and Thursday as
    // 4.
    void calendar_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("firstWeekday");
        QTest::newRow("2024-02") << 2024 << 2 << 29 << 4;
        QTest::newRow("1900-02") << 1900 << 2 << 28 << 4;
        QTest::newRow("2000-02") << 2000 << 2 << 29 << 2;
        QTest::newRow("2026-12") << 2026 << 12 << 31 << 2;
        // An invalid month has 0 days; -1 tells the test to skip the weekday comparison.
        QTest::newRow("month 13") << 2026 << 13 << 0 << -1;
    }
    void calendar()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(int, firstWeekday);
        QCOMPARE(RavaveTools::getDays(year, month), days);
        if (firstWeekday >= 0)
            QCOMPARE(RavaveTools::GetTheWeekOfDayByYear(year, month), firstWeekday);
    }

    void networkStatusNames_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("not reachable") << int(Reachability::NotReachable) << RavaveTools::kNetNotReachable;
        QTest::newRow("mobile") << int(Reachability::ReachableViaMobile) << RavaveTools::kNetViaWWAN;
        QTest::newRow("wifi") << int(Reachability::ReachableViaWiFi) << RavaveTools::kNetViaWiFi;
        QTest::newRow("not determined") << int(Reachability::NotDetermined) << RavaveTools::kNetUnknown;
    }
    void networkStatusNames()
    {
        QFETCH(int, status);
        QFETCH(QString, name);
        ReachabilityTestAccess::report(status);
        // Polls while events are processed, since the reported state may not be visible at once.
        QTRY_COMPARE(RavaveTools::getCurrentNetStatus(), name);
        // Callers on other threads see the same state.
        QString fromWorker;
        QThread *worker = QThread::create([&fromWorker] { fromWorker = RavaveTools::getCurrentNetStatus(); });
        worker->start();
        // Waiting for the thread to end makes its write to the captured string complete before the
        // comparison, and lets the thread object be deleted.
        QVERIFY(worker->wait(5000));
        delete worker;
        QCOMPARE(fromWorker, name);
    }

    void facts()
    {
        QCOMPARE(RavaveTools::getIDFA(), QString(""));
        QCOMPARE(RavaveTools::getMobileCarrier(), QString(""));
        QVERIFY(!RavaveTools::getIpAddresses().isEmpty());
        QVERIFY(RavaveTools::isMobileNumber(QStringLiteral("13800138000")));
        QVERIFY(!RavaveTools::isMobileNumber(QStringLiteral("23800138000")));
        // Eight bytes encode to twelve characters, broken after every fourth, with no line break
        // at the end.
        QCOMPARE(RavaveTools::base64Encoding(QByteArray("abcdefgh"), 4), QString("YWJj\nZGVm\nZ2g="));
    }
};

QTEST_GUILESS_MAIN(TestServicesTools)
#include "tst_services_tools.moc"
