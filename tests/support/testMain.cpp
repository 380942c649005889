// Test entry point shared by every GoogleTest executable.
// Before Qt starts, HOME, the XDG folders and VORLANE_ROOT are pointed at a private temporary
// folder, so tests never read or write the user's configuration, logs or measurement store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::string base = std::getenv("VORLANE_TEST_TMP") ? std::getenv("VORLANE_TEST_TMP") : "/tmp";
    ::mkdir(base.c_str(), 0700);
    std::string templ = base + "/vltest-XXXXXX";
    if (!::mkdtemp(templ.data())) templ = base;
    const std::string home = templ;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home + "/usr/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    ::mkdir((home + "/run").c_str(), 0700);
    ::setenv("VORLANE_ROOT", (home + "/root").c_str(), 1);
    ::setenv("VORLANE_TEST_SCRATCH", (home + "/scratch").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (!std::getenv("VORLANE_KEEP_TEST_TMP")) QDir(QString::fromStdString(home)).removeRecursively();
    return rc;
}
