#pragma once
// A month calendar with the buttons "Сброс" (back to the date it was given), "Сегодня",
// "Предыдущий год" and "Следующий год" under it.
#include <QDate>
#include <QWidget>

class QCalendarWidget;

class TDialogCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TDialogCalendar(const QDate& date, QWidget* parent = nullptr);
    QDate Date() const;
    void SetDate(const QDate& date);
    QCalendarWidget* Calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar;
    QDate m_given;
};
