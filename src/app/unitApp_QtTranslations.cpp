/*
 * Tries the given folders in order and installs the first Russian Qt base translation that loads,
 * so the program's own folder wins over Qt's.
 */
#include "unitApp_QtTranslations.h"

#include "unitCore_Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QStringList QtTranslationFolders()
{
    QStringList folders;
    const QString program = folders::ProgramDir();
    // With an empty program folder the path would become "/translations" at the root.
    if (!program.isEmpty()) folders << program + QStringLiteral("/translations");
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return folders;
}

QString InstallQtTranslations(QCoreApplication& app, const QStringList& folders)
{
    for (const QString& folder : folders) {
        // The application owns an installed translator; a failed one is deleted at once.
        auto* translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ru"), folder) && QCoreApplication::installTranslator(translator))
            return translator->filePath();
        delete translator;
    }
    return {};
}
