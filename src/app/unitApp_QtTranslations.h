#pragma once
// Qt's own texts (the standard buttons "Да"/"Нет", the file dialog, the print dialog) in the
// program's language: Qt's Russian translation (qtbase_ru.qm), looked for beside the program
// (translations/, where the Windows installer puts it) and then in Qt's own translations folder.
#include <QString>
#include <QStringList>

class QCoreApplication;

// The folders searched, in order.
QStringList QtTranslationFolders();

// Loads qtbase_ru.qm from the first of `folders` that has it and installs it in `app` (which owns
// it). Returns the file loaded, or an empty string when none was found: Qt's texts stay English.
QString InstallQtTranslations(QCoreApplication& app, const QStringList& folders);
