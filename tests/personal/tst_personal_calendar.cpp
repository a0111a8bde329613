// The sign-in calendar: the grid of the month of a given day, and the marks of "signDates" that belong to
// that month of that year only (a date of another year's same month marks nothing).
#include "Screenshots.h"

#include "personal/CustomCalendar.h"

#include <QJsonArray>
#include <QLabel>
#include <QtTest>

class CalendarTest : public QObject
{
    Q_OBJECT
private slots:
    void grid_data();
    void grid();
    void marks_data();
    void marks();
};

static QString statusOf(const CustomCalendar &calendar, int day)
{
    auto *label = qobject_cast<QLabel *>(calendar.viewWithTag(day + 40000));
    return label ? label->text() : QStringLiteral("<none>");
}

void CalendarTest::grid_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    // Counted from Sunday as 1 to Saturday as 7. The rows follow from it: October 2016 starts at
    // 7, so 6 empty cells and 31 days make 37 cells, which need 6 rows of seven.
    QTest::addColumn<int>("firstDayWeek");
    QTest::addColumn<int>("lines");
    // No empty cells and 28 days fill exactly 4 rows, the case where rounding up must not add a
    // fifth.
    QTest::newRow("February 2015 starts on a Sunday: 4 rows") << QDate(2015, 2, 10) << 28 << 1 << 4;
    QTest::newRow("a 31-day month from a Saturday: 6 rows") << QDate(2016, 10, 3) << 31 << 7 << 6;
    // December 2026 starts on a Tuesday: 2 empty cells and 31 days make 33, so 5 rows.
    QTest::newRow("last day of December") << QDate(2026, 12, 31) << 31 << 3 << 5;
    QTest::newRow("first day of January") << QDate(2027, 1, 1) << 31 << 6 << 6;
}

void CalendarTest::grid()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(int, firstDayWeek);
    QFETCH(int, lines);
    // The day is handed in, so the result does not hang on the date of the run.
    CustomCalendar calendar(QRect(0, 0, 375, 300), nullptr, today);
    QCOMPARE(calendar.curMonthDays(), days);
    QCOMPARE(calendar.firstDayWeek(), firstDayWeek);
    QCOMPARE(calendar.lines(), lines);
    QCOMPARE(calendar.curDay(), today.day());
    // Day 1 sits in its weekday's column of the first row, the last day in the last row.
    QCOMPARE(calendar.viewWithTag(10001)->y(), 0);
    // Day cells are tagged 10000 plus the day. With 6 rows the last day lies 5 row heights down.
    QCOMPARE(calendar.viewWithTag(10000 + days)->y(), (lines - 1) * CustomCalendar::kRowHeight);
    // The cell after the last day must not exist, so a 28-day month has no day 29.
    QVERIFY(!calendar.viewWithTag(10000 + days + 1));
    QCOMPARE(statusOf(calendar, today.day()), QStringLiteral("签到"));
    // When today is the 1st there is no earlier day to read as missed, and day 1 was already
    // checked as today.
    if (today.day() > 1)
        QCOMPARE(statusOf(calendar, 1), QStringLiteral("未签"));
}

void CalendarTest::marks_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("signDates");
    QTest::addColumn<QStringList>("expected"); // "day:status"
    // Both dates are in a December, but only the 6th is of 2026: day 5 stays missed, day 6 is
    // signed, and day 31 is today and still open.
    QTest::newRow("December: last year's December marks nothing")
        << QDate(2026, 12, 31) << QStringList{QStringLiteral("2025-12-05"), QStringLiteral("2026-12-06")}
        << QStringList{QStringLiteral("5:未签"), QStringLiteral("6:已签"), QStringLiteral("31:签到")};
    // Today's own date turns today to signed. Day 31 lies ahead and keeps the open text, which
    // also shows that 2026-12-31 did not mark it.
    QTest::newRow("January of the new year: December's days mark nothing")
        << QDate(2027, 1, 1) << QStringList{QStringLiteral("2026-12-31"), QStringLiteral("2027-01-01")}
        << QStringList{QStringLiteral("1:已签"), QStringLiteral("31:签到")};
    QTest::newRow("another month of the same year marks nothing")
        << QDate(2026, 12, 20) << QStringList{QStringLiteral("2026-11-03")}
        << QStringList{QStringLiteral("3:未签")};
    // "2026-12-40" has the right year and month but no such day, so matching the front of the text
    // alone is not enough; a word and an empty text are ignored too.
    QTest::newRow("texts that are no dates mark nothing")
        << QDate(2026, 12, 20)
        << QStringList{QStringLiteral("2026-12-40"), QStringLiteral("yesterday"), QString()}
        << QStringList{QStringLiteral("20:签到"), QStringLiteral("19:未签")};
}

void CalendarTest::marks()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, signDates);
    QFETCH(QStringList, expected);
    CustomCalendar calendar(QRect(0, 0, 375, 300), nullptr, today);
    calendar.setDic({{QStringLiteral("signDates"), QJsonArray::fromStringList(signDates)}});
    // Only the first row's name begins this way, so one picture is saved; renaming that row would
    // stop it.
    if (QByteArray(QTest::currentDataTag()).startsWith("December")) {
        calendar.setStyleSheet(QStringLiteral("CustomCalendar { background: #ffffff; }"));
        // A QWidget subclass does not by itself paint a style sheet background; this attribute
        // makes it do so.
        calendar.setAttribute(Qt::WA_StyledBackground);
        // Fits the height to the rows, 5 for this month, in place of the 300 given at
        // construction.
        calendar.resize(375, calendar.lines() * CustomCalendar::kRowHeight);
        saveScreenshot(&calendar, QStringLiteral("CustomCalendar"));
    }
    for (const QString &entry : expected) {
        // An entry such as "5:未签" is split at the colon into the day and the expected status.
        const int day = entry.section(QLatin1Char(':'), 0, 0).toInt();
        QCOMPARE(statusOf(calendar, day), entry.section(QLatin1Char(':'), 1));
    }
}

QTEST_MAIN(CalendarTest)
#include "tst_personal_calendar.moc"
