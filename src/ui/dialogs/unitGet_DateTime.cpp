/*
 * Asks for a date and a time in two edit fields, with an optional read-only note under them. Empty
 * captions are replaced by default texts while the form is built. GetDateTime copies both fields
 * to the caller only after the dialog was accepted.
 */
#include "unitGet_DateTime.h"

#include "unitDialogs_Common.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>

TfrmGet_DateTime::TfrmGet_DateTime(const QDate& date, const QTime& time, const TFormGetDateTimeCaptions& captions, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_DateTime"));
    setWindowTitle(captions.caption.isEmpty() ? dialogs::Tr("Введите") : captions.caption);
    QDate d = date;
    QTime t = time;
    // The time is replaced along with the date even if it was valid: an invalid date with 10:30
    // opens at the present time, not at 10:30.
    if (!d.isValid()) {
        // One clock reading serves both parts, so the pair cannot straddle midnight.
        const QDateTime now = QDateTime::currentDateTime();
        d = now.date();
        t = now.time();
    }
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    m_date = new QDateEdit(d, this);
    m_date->setObjectName(QStringLiteral("editDate"));
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setCalendarPopup(true);
    // An invalid time can get here only with a valid date, and then starts at 00:00:00.
    m_time = new QTimeEdit(t.isValid() ? t : QTime(0, 0), this);
    m_time->setObjectName(QStringLiteral("editTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    layout->addWidget(new QLabel(captions.dateLabel.isEmpty() ? dialogs::Str(9104) : captions.dateLabel, this), 0, 0);
    layout->addWidget(new QLabel(captions.timeLabel.isEmpty() ? dialogs::Str(9105) : captions.timeLabel, this), 0, 1);
    layout->addWidget(m_date, 1, 0);
    layout->addWidget(m_time, 1, 1);
    m_memo = new QPlainTextEdit(captions.memo, this);
    m_memo->setReadOnly(true);
    m_memo->setWordWrapMode(QTextOption::WordWrap);
    m_memo->setFixedHeight(64);
    // A hidden widget takes no room in the layout, so no gap is left without a note.
    m_memo->setVisible(!captions.memo.isEmpty());
    layout->addWidget(m_memo, 2, 0, 1, 2);
    layout->addWidget(dialogs::MakeButtons(this), 3, 0, 1, 2);
    dialogs::Finish(this);
    m_date->setFocus();
}

bool GetDateTime(QWidget* parent, QDate& date, QTime& time, const TFormGetDateTimeCaptions& captions)
{
    TfrmGet_DateTime form(date, time, captions, parent);
    if (form.exec() != QDialog::Accepted) return false;
    date = form.DateEdit()->date();
    time = form.TimeEdit()->time();
    return true;
}
