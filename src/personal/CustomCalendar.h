#pragma once

#include <QDate>
#include <QJsonObject>
#include <QWidget>

class QLabel;

// The current month as a grid of day cells, Sunday first, each with its day and a status ("未签" before
// today, "签到" from today on); the days listed in the dictionary's "signDates" ("yyyy-MM-dd") of this
// very month and year read "已签". Cells are found by tag: day d's cell d + 10000, its background
// d + 20000, day label d + 30000, status label d + 40000.
class CustomCalendar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomCalendar)
public:
    // The month of `today` (the current date by default).
    explicit CustomCalendar(const QRect &frame, QWidget *parent = nullptr,
                            QDate today = QDate::currentDate());
    ~CustomCalendar() override;

    void setDic(const QJsonObject &dic);
    QJsonObject dic() const { return m_dic; }

    int curMonthDays() const { return m_curMonthDays; }
    int firstDayWeek() const { return m_firstDayWeek; }
    int curDay() const { return m_curDay; }
    int lines() const { return m_lines; }
    // The view carrying `tag`, or nullptr.
    QWidget *viewWithTag(int tag) const;
    // The day of the month of a "yyyy-MM-dd" text of this calendar's month and year, else 0.
    int stringToNSDateNumber(const QString &text) const;

    static constexpr int kCellSide = 36;
    static constexpr int kRowHeight = 39;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initViews();
    void creatViews(int row, int column, int day);
    void applyMarks();

    QDate m_today;
    int m_curMonthDays = 0;
    int m_firstDayWeek = 1;
    int m_curDay = 1;
    int m_lines = 0;
    QJsonObject m_dic;
};
