/*
 * Inserts the "&" marker into menu captions. The list overload does the work for one level, and
 * the menu and menu bar overloads call it for their own entries and then descend into the
 * sub-menus. Each level starts with an empty set of taken letters, so a letter may recur in
 * different menus.
 */
#include "unitMain_Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace {
// The position of the mnemonic letter of `text`, or -1.
qsizetype MnemonicAt(const QString& text)
{
    // Stopping one short of the end means a lone "&" as the last character is not a marker.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;  // "&&" is a plain "&"
            continue;
        }
        return i + 1;
    }
    return -1;
}

bool WordStart(const QString& text, qsizetype i)
{
    return i == 0 || !text[i - 1].isLetterOrNumber();
}
}  // namespace

QString CaptionWithoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

void AssignMnemonics(const QList<QAction*>& actions)
{
    QSet<QChar> taken;
    // The existing mnemonics of the whole list are collected first, so an early caption cannot
    // take a letter that a later one already carries.
    for (const QAction* a : actions) {
        if (!a || a->isSeparator()) continue;
        const QString text = a->text();
        if (const qsizetype at = MnemonicAt(text); at >= 0) taken.insert(text[at].toLower());
    }
    for (QAction* a : actions) {
        if (!a || a->isSeparator()) continue;
        const QString text = a->text();
        if (text.isEmpty() || MnemonicAt(text) >= 0) continue;
        qsizetype chosen = -1;
        // Pass 0 accepts only word starts, pass 1 any letter or digit. For "Save", "Save as",
        // "Send" the results are "&Save", "Save &as" (S is taken) and "S&end" (S is taken and no
        // other word starts there).
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (!text[i].isLetterOrNumber() || taken.contains(text[i].toLower())) continue;
                if (pass == 0 && !WordStart(text, i)) continue;
                chosen = i;
                break;
            }
        }
        if (chosen < 0) continue;  // every letter taken: the entry is reached by the arrows
        taken.insert(text[chosen].toLower());
        QString marked = text;
        marked.insert(chosen, QLatin1Char('&'));
        a->setText(marked);
    }
}

void AssignMnemonics(QMenu* menu)
{
    if (!menu) return;
    const QList<QAction*> entries = menu->actions();
    AssignMnemonics(entries);
    for (QAction* a : entries)
        if (a && a->menu()) AssignMnemonics(a->menu());
}

void AssignMnemonics(QMenuBar* bar)
{
    if (!bar) return;
    const QList<QAction*> headings = bar->actions();
    AssignMnemonics(headings);
    for (QAction* a : headings)
        if (a && a->menu()) AssignMnemonics(a->menu());
}
