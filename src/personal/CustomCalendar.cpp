/*
 * Draws one month as a grid of day cells and marks the days signed in. The constructor fixes the
 * month from m_today and builds the cells once; setDic later restyles them through applyMarks.
 * Cells and their parts are found by object names made of the day plus an offset, so the offsets
 * used when building and when looking up must stay in step. Day 5 has the cell "10005", the
 * background "20005", the number "30005" and the status "40005".
 */
#include "personal/CustomCalendar.h"

#include "personal/PersonalKit.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "services/RavaveTools.h"

#include <QJsonArray>
#include <QLabel>

using namespace clawplay;

namespace {

void setTextColour(QWidget *cell, int day, const QString &colour)
{
    for (int tag : {day + 30000, day + 40000}) {
        if (auto *label = cell->findChild<QLabel *>(QString::number(tag)))
            label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    }
}

void setBackground(QWidget *cell, int day, const QString &picture)
{
    if (auto *background = cell->findChild<QLabel *>(QString::number(day + 20000)))
        background->setPixmap(
            NamedImage::pixmap(picture, QSize(CustomCalendar::kCellSide, CustomCalendar::kCellSide)));
}

} // namespace

CustomCalendar::CustomCalendar(const QRect &frame, QWidget *parent, QDate today)
    : QWidget(parent), m_today(today)
{
    setObjectName(QStringLiteral("CustomCalendar"));
    setGeometry(frame);
    m_curMonthDays = m_today.daysInMonth();
    // Used as the zero-based column of the month's first day; m_firstDayWeek keeps it one-based,
    // and initViews takes the one off again.
    const int offset = RavaveTools::GetTheWeekOfDayByYear(m_today.year(), m_today.month());
    m_firstDayWeek = offset + 1;
    m_curDay = m_today.day();
    // Rounds up to whole weeks: an offset of 3 and 30 days give 39 / 7 = 5 rows.
    m_lines = (offset + m_curMonthDays + 6) / 7;
    initViews();
}

CustomCalendar::~CustomCalendar() = default;

void CustomCalendar::initViews()
{
    const int offset = m_firstDayWeek - 1;
    for (int day = 1; day <= m_curMonthDays; ++day) {
        // With an offset of 3, day 5 has index 7 and so opens the second row.
        const int index = offset + day - 1;
        creatViews(index / 7, index % 7, day);
    }
}

void CustomCalendar::creatViews(int row, int column, int day)
{
    // Shares the width left over among the six gaps between seven columns; at a width of 375 that
    // is 91 / 6 = 15, with the remainder dropped.
    const int gap = (PersonalKit::screenWidth() - 32 - 252) / 6;
    auto *cell = new QWidget(this);
    cell->setObjectName(QString::number(day + 10000));
    cell->setGeometry(16 + column * (kCellSide + gap), kRowHeight * row, kCellSide, kCellSide);
    auto *background = new QLabel(cell);
    background->setObjectName(QString::number(day + 20000));
    background->setGeometry(0, 0, kCellSide, kCellSide);
    auto *dayLabel = PersonalKit::label(cell, QRect(0, 3, kCellSide, 16), systemFont(13),
                                        QStringLiteral("#9C9B98"), Qt::AlignCenter, QString::number(day));
    dayLabel->setObjectName(QString::number(day + 30000));
    // Today and later days start with the same words; only earlier days begin as not signed.
    const QString status = day < m_curDay ? QStringLiteral("未签") : QStringLiteral("签到");
    auto *statusLabel = PersonalKit::label(cell, QRect(9, 21, 18, 10), systemFont(8),
                                           QStringLiteral("#9C9B98"), Qt::AlignCenter, status);
    statusLabel->setObjectName(QString::number(day + 40000));
    if (day == m_curDay) {
        setTextColour(cell, day, QStringLiteral("#ffffff"));
        setBackground(cell, day, QStringLiteral("sign_in_today.png"));
    }
}

QWidget *CustomCalendar::viewWithTag(int tag) const
{
    return findChild<QWidget *>(QString::number(tag));
}

int CustomCalendar::stringToNSDateNumber(const QString &text) const
{
    // Text in any other form gives an invalid date and so 0, which no real day uses.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Only a date of the month on show marks a day: year and month both count.
    if (!date.isValid() || date.year() != m_today.year() || date.month() != m_today.month())
        return 0;
    return date.day();
}

void CustomCalendar::setDic(const QJsonObject &dic)
{
    m_dic = dic;
    applyMarks();
}

void CustomCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No cell is moved or resized here; the stored marks are just set again, and repeating them
    // gives the same look.
    applyMarks();
}

void CustomCalendar::applyMarks()
{
    // A missing or non-array entry yields no marks, and a non-string element becomes an empty text
    // that fails the date check.
    for (const QJsonValue &value : m_dic.value(QStringLiteral("signDates")).toArray()) {
        const int day = stringToNSDateNumber(value.toString());
        QWidget *cell = day > 0 ? viewWithTag(day + 10000) : nullptr;
        if (!cell)
            continue;
        if (auto *status = cell->findChild<QLabel *>(QString::number(day + 40000)))
            status->setText(QStringLiteral("已签"));
        if (day == m_curDay) {
            setBackground(cell, day, QStringLiteral("sign_in_today.png"));
            setTextColour(cell, day, QStringLiteral("#ffffff"));
        } else {
            setBackground(cell, day, QStringLiteral("sign_in_ago.png"));
            setTextColour(cell, day, QStringLiteral("#0DBDD4"));
        }
    }
}
