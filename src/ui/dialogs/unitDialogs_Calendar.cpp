/*
 * Wraps a QCalendarWidget whose own selection is the single current date: Date() reads it, and the
 * buttons and SetDate() write it. The date from the constructor is kept apart for the reset
 * button.
 */
#include "unitDialogs_Calendar.h"

#include "unitDialogs_Common.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QLocale>
#include <QPushButton>

TDialogCalendar::TDialogCalendar(const QDate& date, QWidget* parent) : QWidget(parent), m_given(date)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    layout->addWidget(m_calendar, 0, 0, 1, 2);
    auto add = [&](const char* text, int row, int col, auto action) {
        auto* b = new QPushButton(dialogs::Tr(text), this);
        // Push buttons in a dialog are auto-default; turned off, they do not take Enter from OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        layout->addWidget(b, row, col);
    };
    // addYears turns 29 February into 28 February in a common year, and stepping back does not
    // restore it.
    add("Предыдущий год", 1, 0, [this] { m_calendar->setSelectedDate(m_calendar->selectedDate().addYears(-1)); });
    add("Следующий год", 1, 1, [this] { m_calendar->setSelectedDate(m_calendar->selectedDate().addYears(1)); });
    add("Сброс", 2, 0, [this] { SetDate(m_given); });
    add("Сегодня", 2, 1, [this] { SetDate(QDate::currentDate()); });
    setFocusProxy(m_calendar);
}

QDate TDialogCalendar::Date() const { return m_calendar->selectedDate(); }

void TDialogCalendar::SetDate(const QDate& date)
{
    const QDate d = date.isValid() ? date : QDate::currentDate();
    m_calendar->setSelectedDate(d);
    // Selecting the date already selected does not turn the page, so a user who has browsed to
    // another month is brought back here.
    m_calendar->setCurrentPage(d.year(), d.month());
}
