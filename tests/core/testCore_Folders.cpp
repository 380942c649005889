// The special folders, the program's folders under them and Run, in the form of this platform:
// the XDG folders on POSIX, the known folders (or their stand-ins under VORLANE_USER_FOLDERS) on
// Windows. Expected paths are built from the environment the test sets or the system gives.
#include "unitCore_Folders.h"

#include "unitTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Sets (or unsets) an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QString>& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) m_saved = qgetenv(name);
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_saved)
            qputenv(m_name, *m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

struct FolderCase {
    int kind;
    QString expected;
};

}  // namespace

TEST(Folders, KindsOutsideTheListHaveNoFolder)
{
    EXPECT_EQ(folders::Special(folders::kNone), QString());
    EXPECT_EQ(folders::Special(99), QString());
    EXPECT_EQ(folders::ProgramFolder(folders::kNone), QString());
}

TEST(Folders, RunIsTheRootVariableElseTheProgramsFolder)
{
    // VORLANE_ROOT replaces the program's folder: the one the test main gave, and any other.
    EXPECT_EQ(folders::RunDir(), folders::CleanFolder(qEnvironmentVariable("VORLANE_ROOT")));
    const QString root = testsupport::scratchDir(QStringLiteral("run-root"));
    {
        const ScopedEnv set("VORLANE_ROOT", root);
        EXPECT_EQ(folders::RunDir(), root);
    }
    // Without it: the program's folder when writable, else <local app data>/Vorlane.
    const ScopedEnv unset("VORLANE_ROOT", std::nullopt);
    const QString run = folders::RunDir();
    EXPECT_TRUE(run == folders::ProgramDir() || run == folders::ProgramFolder(folders::kLocalAppData)) << run.toStdString();
}

TEST(Folders, AFolderIsWritableWhenAFileCanBeMadeThere)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("write-trial"));
    EXPECT_TRUE(folders::CanCreateFilesIn(dir));
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the trial file is removed again";
    EXPECT_FALSE(folders::CanCreateFilesIn(dir + QStringLiteral("/missing")));
    EXPECT_FALSE(folders::CanCreateFilesIn(QString()));
    ASSERT_TRUE(testsupport::writeAll(dir + QStringLiteral("/plain"), "x"));
    EXPECT_FALSE(folders::CanCreateFilesIn(dir + QStringLiteral("/plain"))) << "a file is not a folder";
#ifndef Q_OS_WIN
    // A folder the user may not write in (POSIX modes; root ignores them, Windows has ACLs instead).
    if (!testsupport::ignoresFileModes()) {
        const QString locked = testsupport::scratchDir(QStringLiteral("write-trial-locked"));
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(folders::CanCreateFilesIn(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
#endif
}

#ifndef Q_OS_WIN

TEST(Folders, PosixFormIsTheXdgFolders)
{
    const std::vector<FolderCase> cases{
        {folders::kRoamingAppData, qEnvironmentVariable("XDG_CONFIG_HOME")},
        {folders::kLocalAppData, qEnvironmentVariable("XDG_DATA_HOME")},
    };
    for (const FolderCase& c : cases) {
        ASSERT_FALSE(c.expected.isEmpty()) << "the test main sets the XDG folders";
        EXPECT_EQ(folders::Special(c.kind), c.expected) << c.kind;
        EXPECT_EQ(folders::ProgramFolder(c.kind), c.expected + "/Vorlane") << c.kind;
    }
}

TEST(Folders, PosixSettingsAreLookedForInTheXdgConfigurationFolders)
{
    const QString home = testsupport::scratchDir(QStringLiteral("xdg-config"));
    const struct {
        std::optional<QString> dirs;
        QStringList expected;
    } cases[] = {
        {std::nullopt, {home, QStringLiteral("/etc/xdg")}},
        {QStringLiteral("/opt/a:/opt/b"), {home, QStringLiteral("/opt/a"), QStringLiteral("/opt/b")}},
    };
    const ScopedEnv configHome("XDG_CONFIG_HOME", home);
    for (const auto& c : cases) {
        const ScopedEnv dirs("XDG_CONFIG_DIRS", c.dirs);
        EXPECT_EQ(folders::SettingsFolders(), c.expected) << c.dirs.value_or(QStringLiteral("(unset)")).toStdString();
    }
}

#else

namespace {
QString fromEnv(const char* name)
{
    return QDir::fromNativeSeparators(qEnvironmentVariable(name));
}
}  // namespace

TEST(Folders, WindowsFormUnderUserFoldersVariable)
{
    const QString base = testsupport::scratchDir(QStringLiteral("user-folders"));
    // The variable's form does not matter: native separators and a trailing one give the same folders.
    for (const QString& given : QStringList{base, QDir::toNativeSeparators(base) + '\\'}) {
        const ScopedEnv set("VORLANE_USER_FOLDERS", given);
        const std::vector<FolderCase> cases{
            {folders::kRoamingAppData, base + "/AppData/Roaming"},
            {folders::kLocalAppData, base + "/AppData/Local"},
            {folders::kDocuments, base + "/Documents"},
            {folders::kCommonAppData, base + "/ProgramData"},
        };
        for (const FolderCase& c : cases) {
            EXPECT_EQ(folders::Special(c.kind), c.expected) << given.toStdString() << " kind " << c.kind;
            EXPECT_EQ(folders::ProgramFolder(c.kind), c.expected + "/Vorlane") << c.kind;
        }
        EXPECT_EQ(folders::SettingsFolders(), (QStringList{base + "/AppData/Roaming", base + "/ProgramData"}));
    }
}

TEST(Folders, WindowsFormIsTheKnownFolders)
{
    const ScopedEnv unset("VORLANE_USER_FOLDERS", std::nullopt);
    // Windows also names three of them in the environment of every process; documents has no
    // variable and may be redirected, so only its last part is fixed.
    const struct {
        int kind;
        QString suffix;
        QString fromEnvironment;
    } cases[] = {
        {folders::kRoamingAppData, QStringLiteral("/AppData/Roaming"), fromEnv("APPDATA")},
        {folders::kLocalAppData, QStringLiteral("/AppData/Local"), fromEnv("LOCALAPPDATA")},
        {folders::kDocuments, QStringLiteral("/Documents"), QString()},
        {folders::kCommonAppData, QStringLiteral("/ProgramData"), fromEnv("ProgramData")},
    };
    for (const auto& c : cases) {
        const QString got = folders::Special(c.kind);
        EXPECT_TRUE(got.endsWith(c.suffix, Qt::CaseInsensitive)) << got.toStdString();
        EXPECT_FALSE(got.contains('\\')) << got.toStdString();
        if (!c.fromEnvironment.isEmpty()) {
            EXPECT_EQ(got.compare(c.fromEnvironment, Qt::CaseInsensitive), 0)
                << got.toStdString() << " vs " << c.fromEnvironment.toStdString();
        }
    }
    // Qt's "generic config" folder on Windows is the local one: the roaming folder must differ.
    EXPECT_NE(folders::Special(folders::kRoamingAppData).compare(folders::Special(folders::kLocalAppData),
                                                                 Qt::CaseInsensitive),
              0);
    EXPECT_EQ(folders::SettingsFolders(), (QStringList{folders::Special(folders::kRoamingAppData),
                                                       folders::Special(folders::kCommonAppData)}));
}

#endif
