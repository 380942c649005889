#pragma once
// TfrmGet_DatePeriod: asks for a period of days (the order of the two dates is not checked).
#include <QDate>
#include <QDialog>

class TDialogCalendar;

class TfrmGet_DatePeriod : public QDialog {
    Q_OBJECT
public:
    TfrmGet_DatePeriod(const QDate& first, const QDate& last, QWidget* parent = nullptr);
    TDialogCalendar* First() const { return m_first; }
    TDialogCalendar* Last() const { return m_last; }

private:
    TDialogCalendar* m_first;
    TDialogCalendar* m_last;
};

bool GetDatePeriod(QWidget* parent, QDate& first, QDate& last);
