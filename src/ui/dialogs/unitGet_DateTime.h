#pragma once
// TfrmGet_DateTime: asks for a date and a time.
#include <QDate>
#include <QDialog>
#include <QTime>

class QDateEdit;
class QLabel;
class QTimeEdit;
class QPlainTextEdit;

// Optional texts, in order: the window caption, a note, the date label, the time label. Empty texts
// take their defaults ("Введите", no note, 9104 "Дата", 9105 "Время").
struct TFormGetDateTimeCaptions {
    QString caption;
    QString memo;
    QString dateLabel;
    QString timeLabel;
};

class TfrmGet_DateTime : public QDialog {
    Q_OBJECT
public:
    // An invalid date sets both fields to the current moment.
    TfrmGet_DateTime(const QDate& date, const QTime& time, const TFormGetDateTimeCaptions& captions, QWidget* parent = nullptr);
    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QPlainTextEdit* Memo() const { return m_memo; }

private:
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QPlainTextEdit* m_memo;
};

bool GetDateTime(QWidget* parent, QDate& date, QTime& time, const TFormGetDateTimeCaptions& captions = {});
