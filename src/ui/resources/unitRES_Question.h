#pragma once
// The program's questions: a message box with the buttons "&Да" and "&Нет" (strings 150 and 151,
// whatever Qt's own translation says) whose default button has the focus and is drawn with it, so
// Enter visibly answers what the box offers. One place for every window's yes/no question.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace question {

// Tests answer the questions through a hook: it gets the box shown (not modal) and clicks one of
// its buttons; a box left unanswered counts as No.
using Hook = std::function<void(QMessageBox& box)>;
void SetHook(Hook hook);

// Prepares a box made by the caller (who may add a check box): form preparation, the Russian
// captions, `defaultButton` as the default and focused button, the focus frame shown.
void Prepare(QMessageBox& box, QMessageBox::StandardButton defaultButton = QMessageBox::Yes);

// Runs a prepared box: through the hook when one is set; else, where nobody could answer a modal
// box (the off-screen and minimal platforms, VORLANE_NO_MODAL_BOXES), answers `unattended` without
// showing it; else modally. Returns the button clicked (Yes or No).
QMessageBox::StandardButton Run(QMessageBox& box, QMessageBox::StandardButton unattended);

// Asks `text` under `caption` with Yes and No; true on Yes.
bool Ask(QWidget* parent, const QString& caption, const QString& text,
         QMessageBox::StandardButton defaultButton = QMessageBox::Yes, bool unattended = true);

}  // namespace question
