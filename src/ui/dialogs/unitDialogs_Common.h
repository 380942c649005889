#pragma once
// What the small input dialogs share: the button row (OK, Отмена, a hidden help button), the fixed
// size and the centring on the screen, the texts by number and by translation.
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLayout;

namespace dialogs {
QString Str(int number);
QString Tr(const char* text);
// The OK / Cancel row wired to accept / reject (help present but hidden).
QDialogButtonBox* MakeButtons(QDialog* dialog);
// Prepares the form, fixes its size around its layout and centres it on its screen.
void Finish(QDialog* dialog);
}  // namespace dialogs
