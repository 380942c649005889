// Every test process works below its own private folder inside the build tree's test folder: its
// scratch folders, its home, the user's folders the program uses and the program's own root.
#include "unitTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

TEST(TestPrivateFolders, EveryFolderOfTheProcessIsBelowTheBuildTreesTestFolder)
{
    const QString root = Clean(qEnvironmentVariableIsEmpty("VORLANE_TEST_TMP") ? QStringLiteral(VORLANE_TEST_TMP_ROOT)
                                                                               : qEnvironmentVariable("VORLANE_TEST_TMP"));
    const QString scratch = Clean(testsupport::scratchDir(QStringLiteral("private-folders")));
    ASSERT_TRUE(scratch.startsWith(root + '/')) << scratch.toStdString() << " not below " << root.toStdString();
    // The process's own folder is the scratch folder's parent; every variable points into it.
    const QString own = Clean(scratch + QStringLiteral("/../.."));
    EXPECT_NE(own, root);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "VORLANE_USER_FOLDERS", "VORLANE_ROOT"}) {
        const QString value = Clean(qEnvironmentVariable(name));
        EXPECT_TRUE(value == own || value.startsWith(own + '/')) << name << " = " << value.toStdString();
    }
}

}  // namespace
