// Screens of the small input dialogs and the wizard frame.
#include "unitScreens.h"

#include "unitGET_Date.h"
#include "unitGET_DatePeriod.h"
#include "unitGET_LongwordValue.h"
#include "unitGet_Color.h"
#include "unitGet_DateTime.h"
#include "unitGet_SyncDateTime.h"
#include "unitWizard.h"

#include <QLabel>

// The screens here build a dialog from fixed values and return it without showing it or waiting,
// so they need neither a bench nor the context. The fixed dates and numbers keep the pictures the
// same from run to run.
VORLANE_SCREEN(screenColor, "dialogs_color", "The colour dialog") { return new TfrmGet_Color; }

VORLANE_SCREEN(screenLongword, "dialogs_longword", "The 32-bit number dialog with its default texts")
{
    // The two empty arguments leave the texts to the dialog.
    return new TfrmGet_LongwordValue(21000001, {}, {});
}

VORLANE_SCREEN(screenDate, "dialogs_date", "The date dialog") { return new TfrmGet_Date(QDate(2026, 12, 14)); }

VORLANE_SCREEN(screenDatePeriod, "dialogs_date_period", "The date period dialog")
{
    return new TfrmGet_DatePeriod(QDate(2026, 11, 1), QDate(2026, 12, 14));
}

VORLANE_SCREEN(screenDateTime, "dialogs_date_time", "The date-time dialog with a note")
{
    // Of the four texts only the second is given; the others are empty strings, and their order
    // must be kept.
    return new TfrmGet_DateTime(QDate(2026, 12, 14), QTime(10, 30, 0),
                                {QString(), QStringLiteral("Время начала работы прибора по алгоритму."), QString(), QString()});
}

VORLANE_SCREEN(screenSync, "dialogs_sync_date_time", "The clock synchronisation dialog, manual choice")
{
    return new TfrmGet_SyncDateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0)));
}

VORLANE_SCREEN(screenWizard, "dialogs_wizard_frame", "The wizard frame on its second page")
{
    auto* w = new TWizardDialog;
    w->setWindowTitle(QStringLiteral("Мастер"));
    w->AddPage(new QLabel(QStringLiteral("Первая страница")));
    w->AddPage(new QLabel(QStringLiteral("Вторая страница: здесь работает мастер.")), QStringLiteral("Проверка прибора"),
               QStringLiteral("Описание шага мастера в две строки, если текст длинный."));
    // Moves from the first page to the second, the one added with a heading and a description.
    w->Next();
    w->resize(480, 320);
    return w;
}
