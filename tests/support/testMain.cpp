// Test entry point shared by every GoogleTest executable.
// Before Qt starts, the user's folders are pointed at a private temporary folder, so tests never
// read or write the user's configuration, logs or measurement store: HOME and the XDG folders on
// Linux, VORLANE_USER_FOLDERS (the stand-in for the known folders) on Windows, VORLANE_ROOT on both.
#include <gtest/gtest.h>

#include "unitTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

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
    const int rc = RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("VORLANE_KEEP_TEST_TMP")) QDir(home).removeRecursively();
    return rc;
}
