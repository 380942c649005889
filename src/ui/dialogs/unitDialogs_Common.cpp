/*
 * Supplies the texts, the button row and the final sizing shared by the small dialogs. A dialog
 * fills its layout with MakeButtons' row included, then calls Finish.
 */
#include "unitDialogs_Common.h"

#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"
#include "unitRES_controls.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace dialogs {

QString Str(int number) { return ResString(number); }
QString Tr(const char* text) { return ResText(text); }

QDialogButtonBox* MakeButtons(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dialog);
    box->setObjectName(QStringLiteral("btnBar"));
    box->button(QDialogButtonBox::Help)->hide();
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

void Finish(QDialog* dialog)
{
    RES_controls();
    PrepareForm(dialog);
    // The layout now holds the dialog at its size hint, so the user cannot resize it.
    if (QLayout* layout = dialog->layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
    dialog->adjustSize();
    if (QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen()) {
        QRect r = dialog->frameGeometry();
        // A 400 x 300 frame on a 1920 x 1040 available area lands at about (760, 370).
        r.moveCenter(screen->availableGeometry().center());
        dialog->move(r.topLeft());
    }
}

}  // namespace dialogs
