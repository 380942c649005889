#pragma once
// Keyboard mnemonics (Alt+letter on the menu bar, the letter inside an open menu) for the captions
// of one menu, whatever the language: each caption without one gets the "&" before its first letter
// not yet taken in that menu, the initials of its words first.
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

// The caption as shown: the mnemonic marker taken out ("&&" stays one "&").
QString CaptionWithoutMnemonic(const QString& text);

// Marks the captions of `actions` (one menu's entries, in order); separators and captions that
// already have a mnemonic are left alone, their letters count as taken.
void AssignMnemonics(const QList<QAction*>& actions);

// The menu bar's headings, then every menu under them, sub-menus included.
void AssignMnemonics(QMenuBar* bar);
void AssignMnemonics(QMenu* menu);
