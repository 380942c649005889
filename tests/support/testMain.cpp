// Test entry point shared by every GoogleTest executable.
// Before Qt starts, the user's folders are pointed at a private temporary folder, so tests never
// read or write the user's configuration, logs or measurement store: HOME and the XDG folders on
// Linux, VORLANE_USER_FOLDERS (the stand-in for the known folders) on Windows, VORLANE_ROOT on both.
// Qt's own texts (file dialogs, standard buttons) come in Russian as the program has them, from Qt's
// translation beside the test (translations/) or in Qt's folder, when it is installed.
#include <gtest/gtest.h>

#include "unitTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

int main(int argc, char** argv)
{
    const QString base = qEnvironmentVariableIsEmpty("VORLANE_TEST_TMP") ? QStringLiteral(VORLANE_TEST_TMP_ROOT)
                                                                         : qEnvironmentVariable("VORLANE_TEST_TMP");
    QDir().mkpath(base);
    QTemporaryDir made(base + QStringLiteral("/vltest-XXXXXX"));
    made.setAutoRemove(false);
    const QString home = made.isValid() ? made.path() : base;
    testsupport::PrivateUserFolders(home).ApplyToProcess();
    qputenv("VORLANE_TEST_SCRATCH", QFile::encodeName(home + QStringLiteral("/scratch")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    auto* qtRussian = new QTranslator(&app);
    for (const QString& folder : QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (qtRussian->load(QStringLiteral("qtbase_ru"), folder)) {
            QCoreApplication::installTranslator(qtRussian);
            break;
        }
    }
    const int rc = RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("VORLANE_KEEP_TEST_TMP")) QDir(home).removeRecursively();
    return rc;
}
