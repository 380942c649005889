// The system configuration "Configuration": sections, keys, defaults and their order in the file,
// the directory slots and the two resolvers, loading and saving with the mending rules.
#include "unitConfig_Result.h"
#include "unitSystemConfig.h"

#include "unitCore_ApplicationSystem.h"
#include "unitCore_Folders.h"
#include "unitCore_SafeFile.h"
#include "unitCore_SystemLocale.h"

#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString configFile()
{
    return folders::Special(folders::kRoamingAppData) + "/Vorlane/Configuration.json";
}

// The folder the default directories are made in, with a slash at its end. VORLANE_ROOT must name
// a scratch folder, since the first test removes it with all its content.
QString runDir() { return QDir(qEnvironmentVariable("VORLANE_ROOT")).absolutePath() + '/'; }

QString localDir()
{
    return folders::Special(folders::kLocalAppData) + "/Vorlane/";
}

// Each test starts without a configuration file.
class SystemConfig : public ::testing::Test {
protected:
    // The copy kept aside by an earlier test goes as well. QFile::remove does not delete folders,
    // so a test that puts a folder in the file's place has to clear it itself.
    void SetUp() override
    {
        QFile::remove(configFile());
        QFile::remove(configFile() + ".bad");
    }
};

}  // namespace

TEST_F(SystemConfig, FirstStartCreatesFoldersAndWritesEveryKey)
{
    // With the whole tree gone, the folders found below can only come from this start.
    QDir(runDir()).removeRecursively();
    TSystemConfig config;
    EXPECT_EQ(config.ResolvedFile(), configFile());
    // A missing file is reported by its own result code and does not stop the start: the folders
    // are made and the defaults stay in force.
    EXPECT_EQ(config.Load(), configresult::kNoFile);
    for (const char* folder : {"Data", "Export", "Import", "Images", "Sheme", "Archive", "Object", "Owner", "Update",
                               "Report"})
        EXPECT_TRUE(QFileInfo(runDir() + folder).isDir()) << folder;
    EXPECT_TRUE(QFileInfo(localDir() + "Temp").isDir());
    EXPECT_TRUE(QFileInfo(localDir() + "Cache").isDir());
    EXPECT_EQ(config.Save(), configresult::kOk);

    const QString run = runDir();
    // The full text fixes names, defaults and order of the keys. %1 is the run folder with its
    // slashes escaped as the printer writes them, and %2 the 80 zeros of a window place not yet
    // set. ChartMaker has no default folder and is written empty; Run and Log can be resolved by
    // name but are not stored here. The run folder needs a plain ASCII path, because the printer
    // writes Cyrillic letters as escapes.
    const QByteArray expected = QString::fromLatin1(
        "{\r\n"
        "  \"Configuration\":\r\n"
        "  {\r\n"
        "    \"UILanguage\":25,\r\n"
        "    \"ToolbarButtonMode\":\"tbmSmallIcon\",\r\n"
        "    \"FontSize\":0,\r\n"
        "    \"Options\":\r\n"
        "    {\r\n"
        "      \"Organization\":\r\n"
        "      {\r\n"
        "        \"Name\":\"\",\r\n"
        "        \"Address\":\"\",\r\n"
        "        \"ImageFileName\":\"\"\r\n"
        "      },\r\n"
        "      \"UpdateServer\":\r\n"
        "      {\r\n"
        "        \"Server\":\"127.0.0.1\",\r\n"
        "        \"Port\":7001\r\n"
        "      }\r\n"
        "    },\r\n"
        "    \"Directories\":\r\n"
        "    {\r\n"
        "      \"DataPath\":\"%1Data\\/\",\r\n"
        "      \"ExportPath\":\"%1Export\\/\",\r\n"
        "      \"ImportPath\":\"%1Import\\/\",\r\n"
        "      \"ImagesPath\":\"%1Images\\/\",\r\n"
        "      \"ShemePath\":\"%1Sheme\\/\",\r\n"
        "      \"ArchivePath\":\"%1Archive\\/\",\r\n"
        "      \"ChartMaker\":\"\",\r\n"
        "      \"ObjectPath\":\"%1Object\\/\",\r\n"
        "      \"OwnerPath\":\"%1Owner\\/\",\r\n"
        "      \"UpdatePath\":\"%1Update\\/\",\r\n"
        "      \"ReportPath\":\"%1Report\\/\"\r\n"
        "    },\r\n"
        "    \"Main\":\r\n"
        "    {\r\n"
        "      \"Place\":\"%2\",\r\n"
        "      \"DictView\":\r\n"
        "      {\r\n"
        "        \"Width\":0,\r\n"
        "        \"Visible\":\"True\",\r\n"
        "        \"Page\":0,\r\n"
        "        \"SortBy\":0,\r\n"
        "        \"SortDirect\":0,\r\n"
        "        \"LastYear\":0,\r\n"
        "        \"LastMonth\":0,\r\n"
        "        \"LastDay\":0,\r\n"
        "        \"Columns\":\r\n"
        "        [\r\n"
        "        ]\r\n"
        "      },\r\n"
        "      \"MeasuresView\":\r\n"
        "      {\r\n"
        "        \"Vide\":\"dvGrid\",\r\n"
        "        \"Page\":0,\r\n"
        "        \"SortBy\":0,\r\n"
        "        \"SortDirect\":0,\r\n"
        "        \"Columns\":\r\n"
        "        [\r\n"
        "        ]\r\n"
        "      },\r\n"
        "      \"ConnectVidget\":\r\n"
        "      {\r\n"
        "        \"Height\":128\r\n"
        "      }\r\n"
        "    },\r\n"
        "    \"ShemeSetup\":\r\n"
        "    {\r\n"
        "      \"Place\":\"%2\",\r\n"
        "      \"EmptyShemes\":\"True\",\r\n"
        "      \"QueryListWidth\":0\r\n"
        "    },\r\n"
        "    \"ObjectSetup\":\r\n"
        "    {\r\n"
        "      \"Place\":\"%2\",\r\n"
        "      \"MainColumn\":0,\r\n"
        "      \"CaptionWidth\":0,\r\n"
        "      \"SortOrder\":0,\r\n"
        "      \"SortDirect\":0\r\n"
        "    },\r\n"
        "    \"OwnerSetup\":\r\n"
        "    {\r\n"
        "      \"Place\":\"%2\",\r\n"
        "      \"MainColumn\":0,\r\n"
        "      \"CaptionWidth\":0,\r\n"
        "      \"SortOrder\":0,\r\n"
        "      \"SortDirect\":0\r\n"
        "    }\r\n"
        "  }\r\n"
        "}\r\n").arg(QString(run).replace("/", "\\/"), QString(80, '0')).toLatin1();
    EXPECT_EQ(testsupport::readAll(configFile()).toStdString(), expected.toStdString());
}

// A value name has three parts: the root, the group and the slot. Directories gives a path and
// DirectoriesEXT the file extension that belongs to the slot.
TEST_F(SystemConfig, ResolveValueByNameWithoutRegardToCase)
{
    TSystemConfig config;
    struct Case {
        const char* name;
        QString result;
    };
    // Letter case does not matter, but each part must be there: without the root or the slot the
    // result is empty, as it is for an unknown name. A slot may also have a path and no extension,
    // as Export does. The slot is asked for as ChartMarker, while its key in the file is spelled
    // ChartMaker.
    const Case cases[] = {
        {"Configuration.Directories.data", runDir() + "Data/"},
        {"CONFIGURATION.directories.DATA", runDir() + "Data/"},
        {"Configuration.Directories.Run", runDir()},
        {"Configuration.Directories.Log", localDir() + "Log/"},
        {"Configuration.Directories.ChartMarker", ""},
        {"Configuration.Directories.nothing", ""},
        {"Configuration.DirectoriesEXT.data", "vl.data"},
        {"configuration.directoriesext.DATA", "vl.data"},
        {"Configuration.DirectoriesEXT.cache", "vl.cache"},
        {"Configuration.DirectoriesEXT.ChartMarker", "vl.marker"},
        {"Configuration.DirectoriesEXT.Sheme", "vl.escf"},
        {"Configuration.DirectoriesEXT.Export", ""},
        {"Configuration.Other.data", ""},
        {"Configuration.Directories", ""},
        {"Directories.data", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(config.ResolveValue(c.name), c.result) << c.name;
    // Once set, the same slot answers through the resolver and through Directory.
    config.Directories()->SetChartMaker("/m/");
    EXPECT_EQ(config.ResolveValue("Configuration.Directories.chartmarker"), "/m/");
    EXPECT_EQ(config.Directories()->Directory(TConfigItemDirectories::kChartMarker), "/m/");
}

// The result is the live item of the tree and not a copy, so pointers are compared. The root name
// alone gives the configuration itself, and an unknown last part gives nullptr, not the nearest
// parent.
TEST_F(SystemConfig, ResolveItemComparesEveryNameWithoutCase)
{
    TSystemConfig config;
    EXPECT_EQ(config.ResolveItem("Configuration.Main.DictView"), config.Main()->DictView());
    EXPECT_EQ(config.ResolveItem("configuration.main.dictview.columns"), config.Main()->DictView()->Columns());
    EXPECT_EQ(config.ResolveItem("CONFIGURATION.OPTIONS.UPDATESERVER"), config.UpdateServer());
    EXPECT_EQ(config.ResolveItem("Configuration"), &config);
    EXPECT_EQ(config.ResolveItem("Configuration.Main.Nothing"), nullptr);
}

TEST_F(SystemConfig, FileValuesAreAppliedAndDefaultFoldersStillMade)
{
    // Removed so that the check after loading proves the default folder is made even though the
    // file sends DataPath elsewhere.
    QDir(runDir() + "Data").removeRecursively();
    // The resolver returns the path just as the file gives it, so the closing slash has to be part
    // of the stored text.
    const QString elsewhere = testsupport::scratchDir("sysconfig-data") + '/';
    QDir().mkpath(QFileInfo(configFile()).path());
    // Many values are deliberately in another form than the writer uses: the port is a string, the
    // flags differ in letter case, and an enumerator is all capitals. Keys left out keep their
    // defaults.
    testsupport::writeAll(configFile(),
                          QString("{\"Configuration\":{\"UILanguage\":0,\"ToolbarButtonMode\":\"tbmBigIcon\","
                                  "\"Options\":{\"UpdateServer\":{\"Port\":\"8001\"}},"
                                  "\"Directories\":{\"DataPath\":\"%1\"},"
                                  "\"Main\":{\"DictView\":{\"Visible\":\"false\",\"Columns\":[{\"Width\":9}]},"
                                  "\"MeasuresView\":{\"Vide\":\"DVTUMBNAIL\"},\"ConnectVidget\":{\"Height\":64}},"
                                  "\"ShemeSetup\":{\"EmptyShemes\":\"False\"}}}")
                              .arg(elsewhere)
                              .toLatin1());
    TSystemConfig config;
    EXPECT_EQ(config.Load(), configresult::kOk);
    EXPECT_TRUE(QFileInfo(runDir() + "Data").isDir());
    EXPECT_EQ(config.ResolveValue("Configuration.Directories.Data"), elsewhere);
    EXPECT_EQ(config.m_toolbarButtonMode, TSystemConfig::tbmBigIcon);
    EXPECT_EQ(config.UpdateServer()->Port(), 8001u);
    EXPECT_FALSE(config.Main()->DictView()->m_visible);
    // The list starts empty; its element is made while the file is read, one for each object in
    // the array.
    EXPECT_EQ(config.Main()->DictView()->Columns()->Column(0)->Width(), 9);
    EXPECT_EQ(config.Main()->MeasuresView()->m_vide, TConfigItemMeasuresView::dvTumbnail);
    EXPECT_EQ(config.Main()->ConnectVidget()->m_height, 64);
    EXPECT_FALSE(config.ShemeSetup()->m_emptyShemes);
    EXPECT_EQ(GetSystemLocale()->CurrentLanguage().primary, 25);  // 0 selects language 25
}

// The organization's fields are not held in the configuration but reached through two functions
// that get a field number. Here they lead to a local array.
TEST_F(SystemConfig, OrganizationGoesThroughItsBinding)
{
    QString stored[3];
    TConfigItemOrganization::SetBinding(
        {[&](int f) { return stored[f]; }, [&](int f, const QString& v) { stored[f] = v.trimmed(); }});
    TSystemConfig config;
    // The setter trims, so the stored text shows that the value went through the binding and not
    // into the item.
    config.SetValue("Configuration.Options.Organization.Name", QString::fromUtf8(" ООО Скважина "));
    EXPECT_EQ(stored[TOrganizationBinding::kName], QString::fromUtf8("ООО Скважина"));
    // Changed behind the item's back: Address has to ask the binding each time and must not
    // remember an old value.
    stored[TOrganizationBinding::kAddress] = "Street 1";
    EXPECT_EQ(config.Organization()->Address(), "Street 1");
    // The binding is shared by all organization items, and its functions refer to the local array,
    // so it has to be cleared before that array goes out of scope.
    TConfigItemOrganization::SetBinding({});
}

// A file that cannot be parsed is moved aside, so that the next save cannot destroy what the user
// had in it.
TEST_F(SystemConfig, UnparsableFileIsKeptAsideAndDefaultsUsed)
{
    QDir().mkpath(QFileInfo(configFile()).path());
    const QByteArray broken = "{\"Configuration\":{\"FontSize\":12,,}}";
    testsupport::writeAll(configFile(), broken);
    TSystemConfig config;
    EXPECT_EQ(config.Load(), configresult::kBadFile);
    // Counting from 0, the second of the two commas is character 32.
    EXPECT_EQ(config.LastError(), "Empty element at position 32");
    // The 12 stands before the mistake and is still not applied: a broken file changes no setting.
    EXPECT_EQ(config.m_fontSize, 0);
    EXPECT_EQ(testsupport::readAll(configFile() + ".bad"), broken);
    EXPECT_EQ(config.BadFileKept(), configFile() + ".bad");
    // The file was renamed and not copied, so its old place is free.
    EXPECT_FALSE(QFileInfo::exists(configFile()));

    // The log tells where the file went.
    bool logged = false;
    QDirIterator it(localDir() + "Log", {"*.txt"});
    while (it.hasNext())
        if (testsupport::readAll(it.next()).contains("Configuration.json.bad")) logged = true;
    EXPECT_TRUE(logged);

    EXPECT_EQ(config.Save(), configresult::kOk);
    // Saving writes a fresh file under the normal name and leaves the kept copy untouched, byte
    // for byte.
    EXPECT_EQ(testsupport::readAll(configFile() + ".bad"), broken);
}

TEST_F(SystemConfig, FailedSaveKeepsTheOldFile)
{
    // A folder in the file's place: nothing can be renamed over it.
    ASSERT_TRUE(QDir().mkpath(configFile() + "/keep"));
    TSystemConfig config;
    EXPECT_EQ(config.Save(), configresult::kWriteFailed);
    // The folder and its content survive, so a failed save does not clear the target before it
    // knows that the new file can take its place.
    EXPECT_TRUE(QFileInfo(configFile() + "/keep").isDir());
    // SetUp cannot remove a folder, so without this line the tests that follow would find it where
    // their file belongs.
    QDir(configFile()).removeRecursively();
}

TEST_F(SystemConfig, AFullDiskKeepsTheOldFile)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    TSystemConfig config;
    ASSERT_EQ(config.Save(), configresult::kOk);
    const QByteArray old = testsupport::readAll(configFile());
    config.m_fontSize = 13;
    ASSERT_EQ(config.Save(), configresult::kOk);
    const qint64 size = QFileInfo(configFile()).size();
    ASSERT_GT(size, 0);
    // A change of the program's own, as wide as the last: the save writes `size` bytes (a value it
    // did not change would come from the file as it is then, the old one written below).
    config.m_fontSize = 14;
    // The disk fills before all, half or all but the last byte of the new file is written.
    for (const qint64 limit : {qint64(0), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(testsupport::writeAll(configFile(), old));
        int saved = configresult::kOk;
        {
            testsupport::FileSizeLimit guard(limit);
            saved = config.Save();
        }
        EXPECT_EQ(saved, configresult::kWriteFailed);
        EXPECT_EQ(testsupport::readAll(configFile()), old);
        EXPECT_EQ(QDir(QFileInfo(configFile()).path()).entryList({"Configuration.json*"}, QDir::Files),
                  QStringList{"Configuration.json"});
    }
}

// Loading installs the two resolvers in the application system, and saving, as the exit step,
// takes them out again. Name lookups through the system work between these two calls.
TEST_F(SystemConfig, StartAndExitEntryPointsInstallTheResolvers)
{
    EXPECT_EQ(services::LoadSystemConfig(), configresult::kNoFile);
    auto system = GetApplicationSystem();
    EXPECT_EQ(system->ResolveValue("Configuration.DirectoriesEXT.data"), "vl.data");
    EXPECT_EQ(system->ResolveItem("Configuration.Main"), GetSystemConfig()->Main());
    GetSystemConfig()->m_fontSize = 11;
    EXPECT_EQ(services::SaveSystemConfig(), configresult::kOk);
    // After the exit step a name that resolved before gives an empty text or nullptr instead of
    // reaching into a closed configuration.
    EXPECT_EQ(system->ResolveValue("Configuration.DirectoriesEXT.data"), "");
    EXPECT_EQ(system->ResolveItem("Configuration.Main"), nullptr);
    EXPECT_TRUE(testsupport::readAll(configFile()).contains("\"FontSize\":11,"));
    // Start and exit can be repeated in one process; the second start finds the file written by
    // the first exit.
    EXPECT_EQ(services::LoadSystemConfig(), configresult::kOk);
    EXPECT_EQ(GetSystemConfig()->m_fontSize, 11);
    // Ends the second start, so that no resolver stays installed for later tests.
    services::SaveSystemConfig();
}

// A save of the configuration (or of a scheme, a location file, ...) killed before its rename
// leaves its temporary file; the next start removes it from the configuration's folder and the
// configured directories once it is stale, and leaves files of other names alone.
TEST_F(SystemConfig, StartUpRemovesStaleLeftoversOfKilledSaves)
{
    QDir().mkpath(QFileInfo(configFile()).path());
    QDir().mkpath(runDir() + "Sheme");
    const qint64 stale = safefile::kStaleAfterSeconds + 60;
    struct Case {
        QString path;
        qint64 age;
        bool kept;
    };
    const QString configDir = QFileInfo(configFile()).path();
    const Case cases[] = {
        {configDir + "/.Configuration.json.vlnew-kLJrTX", stale, false},
        {runDir() + "Sheme/.work.vl.escf.vlnew-0a1B2c", stale, false},
        {configDir + "/.Configuration.json.vlnew-Fresh0", 5, true},
        {configDir + "/Configuration.json.kLJrTX", stale, true},
        {configDir + "/.Configuration.json.vlnew-kLJrTX.keep", stale, true},
        {runDir() + "Sheme/work.vl.escf.vlnew-0a1B2c", stale, true},
    };
    for (const Case& c : cases) {
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-c.age), QFileDevice::FileModificationTime));
    }
    services::LoadSystemConfig();
    for (const Case& c : cases) EXPECT_EQ(QFileInfo::exists(c.path), c.kept) << c.path.toStdString();
    services::SaveSystemConfig();
    for (const Case& c : cases) QFile::remove(c.path);
}
