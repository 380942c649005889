/*
 * Puts the calendar and the button row into a modal dialog; GetDate runs it and writes the
 * caller's date only on OK, so cancelling leaves it untouched.
 */
#include "unitGET_Date.h"

#include "unitDialogs_Calendar.h"
#include "unitDialogs_Common.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TfrmGet_Date::TfrmGet_Date(const QDate& date, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGet_Date"));
    setWindowTitle(dialogs::Tr("Выбор даты"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_calendar = new TDialogCalendar(date, this);
    layout->addWidget(m_calendar);
    layout->addWidget(dialogs::MakeButtons(this));
    // Comes after the layout is filled, because the size and the centring depend on its contents.
    dialogs::Finish(this);
    m_calendar->setFocus();
}

bool GetDate(QWidget* parent, QDate& date)
{
    TfrmGet_Date form(date, parent);
    if (form.exec() != QDialog::Accepted) return false;
    date = form.Calendar()->Date();
    return true;
}
