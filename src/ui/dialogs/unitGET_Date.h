/*
 * Declares a dialog that holds one calendar widget, plus a bool-returning helper that takes the
 * date by non-const reference.
 */
#pragma once
// TfrmGet_Date: asks for one day.
#include <QDate>
#include <QDialog>

class TDialogCalendar;

class TfrmGet_Date : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGet_Date(const QDate& date, QWidget* parent = nullptr);
    TDialogCalendar* Calendar() const { return m_calendar; }

private:
    TDialogCalendar* m_calendar;
};

bool GetDate(QWidget* parent, QDate& date);
