/*
 * Shows two calendars side by side under their labels and hands back both dates. GetDatePeriod
 * builds the dialog from the caller's dates, runs it, and copies the picked ones out only after it
 * was accepted, so a cancel leaves both arguments as they were.
 */
#include "unitGET_DatePeriod.h"

#include "unitDialogs_Calendar.h"
#include "unitDialogs_Common.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

TfrmGet_DatePeriod::TfrmGet_DatePeriod(const QDate& first, const QDate& last, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_DatePeriod"));
    setWindowTitle(dialogs::Tr("Выбор даты"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(16);
    m_first = new TDialogCalendar(first, this);
    m_last = new TDialogCalendar(last, this);
    layout->addWidget(new QLabel(dialogs::Tr("Начало периода"), this), 0, 0);
    layout->addWidget(new QLabel(dialogs::Tr("Конец периода"), this), 0, 1);
    layout->addWidget(m_first, 1, 0);
    layout->addWidget(m_last, 1, 1);
    // Row 2 spans both columns, which puts the one set of buttons under the pair of calendars.
    layout->addWidget(dialogs::MakeButtons(this), 2, 0, 1, 2);
    dialogs::Finish(this);
    m_first->setFocus();
}

bool GetDatePeriod(QWidget* parent, QDate& first, QDate& last)
{
    TfrmGet_DatePeriod form(first, last, parent);
    if (form.exec() != QDialog::Accepted) return false;
    first = form.First()->Date();
    last = form.Last()->Date();
    return true;
}
