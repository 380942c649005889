// Scheme files and the scheme library: round trips, the INI layout, bad files, the folder.
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Results.h"

#include "unitCore_IniFile.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Kept in lower case on purpose: the tests below expect the path on disk to end in ".VL.ESCF", so
// the scheme does the upper-casing.
const QString kExt = QStringLiteral("vl.escf");

QString u(const char* s) { return QString::fromUtf8(s); }

// Builds a scheme that belongs to no library, a wellhead one unless told otherwise. Folder and
// extension must be set before Save or Load can form a path. With no file name given, FileName
// stays as the constructor left it, and Save still finds a name as long as a folder is set.
template <class S = TEDeviceZORV_U_Sheme>
std::unique_ptr<S> shemeIn(const QString& dir, const QString& fileName = {})
{
    auto s = std::make_unique<S>();
    s->Folder = dir;
    s->Extension = kExt;
    if (!fileName.isEmpty()) s->FileName = fileName;
    return s;
}

// Nearly every field depends on n or differs from its neighbours, so swapped keys or swapped tasks
// show up in a comparison. The braces follow the key order that the layout test checks: for n = 1
// Begin has Time 301, Sensor 0x81 and ValueT -21, and End has Value 5001 and QueryE 0xC0.
TEDeviceZORVQueryRecord sampleTask(int n)
{
    TEDeviceZORVQueryRecord r;
    r.Params = {120, 48 + n, 5 * n, 2};
    r.Begin = {std::uint16_t(4 | 8), 300 + n, 2, 0x81, -20 - n, 1, 40 + n, 4};
    r.End = {std::uint16_t(2 | 0x10), 5000 + n, 2, 0xC0, 0x06, 35 + n, 1, 12 + n, 5, std::uint16_t(0x40 + n)};
    return r;
}

// Writing the same name again must replace the text, which the bad-file loop relies on. The check
// is EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
QString writeFile(const QString& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir + "/" + name;
    EXPECT_TRUE(testsupport::writeAll(path, text));
    return path;
}

TEST(SchemesFile, RoundTripFieldByField)
{
    const QString dir = testsupport::scratchDir("schemes-roundtrip");
    auto s = shemeIn(dir);
    s->Name = u("Схема «куст 5»");
    // Outer blanks, a semicolon and an equals sign are what an INI reader could trim, take for a
    // comment or split at; the whole string has to come back.
    s->Description = u("  опрос; по = 5 с  ");
    s->CreateTime = 812345678;
    // NewQuery appends the task to the scheme and returns it as a base pointer. The static_cast is
    // unchecked and holds because the ZORV schemes make TEDeviceZORVQuery tasks.
    for (int n = 1; n <= 4; ++n) static_cast<TEDeviceZORVQuery*>(s->NewQuery())->Record = sampleTask(n);
    ASSERT_EQ(s->Save(), shemecode::kOk);
    // The helper set no name here, so FileName is the one the scheme found for itself. Its
    // upper-cased form is what reaches the disk.
    EXPECT_TRUE(s->FullPath().endsWith(QString(s->FileName.toUpper() + ".VL.ESCF"))) << s->FullPath().toStdString();

    // A second object reads the file, so nothing left in the memory of the first can make the
    // comparison pass.
    auto back = shemeIn(dir, s->FileName);
    ASSERT_EQ(back->Load(), shemecode::kOk);
    EXPECT_EQ(back->Name, s->Name);
    EXPECT_EQ(back->Description, s->Description);
    EXPECT_EQ(back->CreateTime, 812345678);
    EXPECT_EQ(back->DeviceUID, zorvkind::kWellhead);
    // A note is made for a key that was read as 0, so an empty list means that every expected key
    // was found and readable.
    EXPECT_TRUE(back->LastLoad().notes.isEmpty()) << back->LastLoad().notes.join("\n").toStdString();
    ASSERT_EQ(back->Queries().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back->Task(i)->Record.Params, s->Task(i)->Record.Params) << i;
        EXPECT_EQ(back->Task(i)->Record.Begin, s->Task(i)->Record.Begin) << i;
        EXPECT_EQ(back->Task(i)->Record.End, s->Task(i)->Record.End) << i;
        // ValidSensor is not part of Record, so comparing the records would not cover it. Each
        // loaded task must carry the channel mask of the wellhead kind.
        EXPECT_EQ(back->Task(i)->ValidSensor, zorvchannel::kWellheadMask);
    }
}

TEST(SchemesFile, LayoutOfTheIniFile)
{
    const QString dir = testsupport::scratchDir("schemes-layout");
    auto s = shemeIn<TEDeviceZORV_G_Sheme>(dir, "layout");
    s->Name = "L";
    static_cast<TEDeviceZORVQuery*>(s->NewQuery())->Record = sampleTask(1);
    ASSERT_EQ(s->Save(), shemecode::kOk);
    // The path is spelled out instead of taken from FullPath, so the test fixes the upper-cased
    // name independently of the code that forms it.
    const QString path = dir + "/LAYOUT.VL.ESCF";
    ASSERT_TRUE(QFileInfo::exists(path));

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("common", "DeviceUID"), "{4E3A978D-0EE3-4B6B-B618-BC1ABB9934D0}");
    // ReadSection gives the key names in file order, so these lists fix the spelling and the order
    // and also rule out extra keys.
    EXPECT_EQ(ini.ReadSection("query.1.params"), QStringList({"Measure", "Write", "Period", "PeriodUOM"}));
    EXPECT_EQ(ini.ReadSection("query.1.begin"),
              QStringList({"Condition", "Time", "TimeUOM", "Sensor", "ValueT", "ValueTUOM", "ValueP", "ValuePUOM"}));
    EXPECT_EQ(ini.ReadSection("query.1.end"), QStringList({"Condition", "Value", "ValueUOM", "QueryE", "Sensor", "ValueT",
                                                           "ValueTUOM", "ValueP", "ValuePUOM", "QueryB"}));
    // sampleTask(1) stores -20 - 1 = -21, so the sign has to survive in the text.
    EXPECT_EQ(ini.ReadString("query.1.begin", "ValueT"), "-21");
    // The mask 0xC0 is written in decimal, as 192.
    EXPECT_EQ(ini.ReadString("query.1.end", "QueryE"), "192");
}

TEST(SchemesFile, ShrinkingLeavesNoTaskSectionsBehind)
{
    const QString dir = testsupport::scratchDir("schemes-shrink");
    auto s = shemeIn(dir);
    for (int n = 1; n <= 5; ++n) static_cast<TEDeviceZORVQuery*>(s->NewQuery())->Record = sampleTask(n);
    ASSERT_EQ(s->Save(), shemecode::kOk);
    // The box is stored after the first Save, so the second Save meets a file that already holds
    // it and has to carry it over.
    ASSERT_EQ(s->WritePreview(5, {10, 20, 150, 90}), shemecode::kOk);
    // The last task goes first. In the other order the fifth task would move to index 3, and index
    // 4 would no longer hold a task.
    s->Queries().Remove(s->Task(4));
    s->Queries().Remove(s->Task(3));
    ASSERT_EQ(s->Save(), shemecode::kOk);

    TIniFile ini(s->FullPath());
    // Two tasks with three sections each: all six must be gone, or a later load would bring the
    // removed tasks back.
    for (int n : {4, 5})
        for (const char* part : {"params", "begin", "end"})
            EXPECT_FALSE(ini.SectionExists(QStringLiteral("query.%1.%2").arg(n).arg(part))) << n << part;
    // The last section of the last remaining task marks the other side of the limit: clearing must
    // not reach into task 3.
    EXPECT_TRUE(ini.SectionExists("query.3.end"));
    shemefile::TPreviewBox box;
    EXPECT_TRUE(s->ReadPreview(5, &box)) << "the diagram's boxes are the diagram's business";
    EXPECT_EQ(box, (shemefile::TPreviewBox{10, 20, 150, 90}));
    // No box was ever written for task 1, and ReadPreview tells that apart from a stored box by
    // returning false.
    EXPECT_FALSE(s->ReadPreview(1, &box));

    auto back = shemeIn(dir, s->FileName);
    back->Load();
    EXPECT_EQ(back->Queries().Count(), 3);
}

TEST(SchemesFile, FileOfAnotherKindLoadsNoTask)
{
    const QString dir = testsupport::scratchDir("schemes-kind");
    auto g = shemeIn<TEDeviceZORV_G_Sheme>(dir, "g");
    g->Name = "downhole";
    g->NewQuery();
    ASSERT_EQ(g->Save(), shemecode::kOk);

    auto asU = shemeIn(dir, "g");
    // The scheme holds a task before loading, so the count of 0 below proves that a file of the
    // wrong kind empties the list and does not merely add nothing.
    asU->NewQuery();
    EXPECT_EQ(asU->Load(), shemecode::kWrongKind);
    EXPECT_EQ(asU->Queries().Count(), 0);
    // The header was found and read; only the kind in it differs. That separates this case from a
    // file without a usable header.
    EXPECT_TRUE(asU->LastLoad().header);
    EXPECT_FALSE(asU->LastLoad().kindMatches);
    // Besides the tasks, the name in the foreign file must not be taken over either.
    EXPECT_NE(asU->Name, "downhole");
}

struct BadFileCase {
    const char* name;
    QByteArray text;
    // What Load returns. Missing or unreadable task keys still give kOk; a missing or foreign
    // DeviceUID gives kWrongKind.
    int code;
    int tasks;
    int notes;          // keys read as 0
    int severityTask1;  // validation of task 1 (all groups); 2 = no task
};

TEST(SchemesFile, BadFilesLoadWithDefaultsAndMessages)
{
    const QByteArray common = "[common]\r\nDeviceUID={9F5442E8-052D-46B2-9726-EA393F9B7B67}\r\nName=x\r\n";
    // A complete task has 4 + 8 + 10 = 22 keys. The note counts in the cases are measured against
    // that number.
    const QByteArray goodTask =
        "[query.1.params]\r\nMeasure=120\r\nWrite=120\r\nPeriod=1\r\nPeriodUOM=2\r\n"
        "[query.1.begin]\r\nCondition=1\r\nTime=0\r\nTimeUOM=0\r\nSensor=0\r\nValueT=0\r\nValueTUOM=1\r\nValueP=0\r\nValuePUOM=1\r\n"
        "[query.1.end]\r\nCondition=1\r\nValue=0\r\nValueUOM=2\r\nQueryE=0\r\nSensor=0\r\nValueT=0\r\nValueTUOM=1\r\n"
        "ValueP=0\r\nValuePUOM=1\r\nQueryB=0\r\n";
    QByteArray many = common;
    // Each section has one of the 22 keys, so every loaded task brings 21 notes, and the thirty
    // tasks that are kept bring 630.
    for (int n = 1; n <= 32; ++n) many += "[query." + QByteArray::number(n) + ".params]\r\nMeasure=8\r\n";

    // The Condition pattern includes its section header because replace changes every match and
    // "Condition=1" also stands in the end section. The oversized Time is read as 0, the value it
    // had before, so there is one note but severity 0. PeriodUOM=9 is a readable number, so it
    // makes no note and only validation objects. The noise is given with its length of 10, since a
    // QByteArray built from the bare literal would stop at the leading zero byte.
    const BadFileCase cases[] = {
        {"a good file", common + goodTask, shemecode::kOk, 1, 0, 0},
        {"only a measure key", common + "[query.1.params]\r\nMeasure=120\r\n", shemecode::kOk, 1, 21, -1},
        {"a condition beyond 16 bits",
         QByteArray(common + goodTask).replace("[query.1.begin]\r\nCondition=1", "[query.1.begin]\r\nCondition=70000"),
         shemecode::kOk, 1, 1, -1},
        {"a period that is no number", QByteArray(common + goodTask).replace("Period=1", "Period=fast"),
         shemecode::kOk, 1, 1, -1},
        {"a value beyond 32 bits", QByteArray(common + goodTask).replace("Time=0", "Time=99999999999"),
         shemecode::kOk, 1, 1, 0},
        {"a unit out of range is kept and reported",
         QByteArray(common + goodTask).replace("PeriodUOM=2", "PeriodUOM=9"), shemecode::kOk, 1, 0, -1},
        {"thirty-two task sections", many, shemecode::kOk, 30, 30 * 21, -1},
        {"no common section", goodTask, shemecode::kWrongKind, 0, 0, 2},
        {"a DeviceUID that is no GUID", QByteArray(common + goodTask).replace("{9F5442E8", "9F5442E8"),
         shemecode::kWrongKind, 0, 0, 2},
        {"binary noise", QByteArray("\x00\xff[\x01]\r\n=\x7f\x00", 10), shemecode::kWrongKind, 0, 0, 2},
        {"an empty file", QByteArray(), shemecode::kWrongKind, 0, 0, 2},
    };
    const QString dir = testsupport::scratchDir("schemes-bad");
    for (const BadFileCase& c : cases) {
        writeFile(dir, "BAD.VL.ESCF", c.text);
        // A new scheme for each case, so notes and tasks of the previous file cannot leak into the
        // next result.
        auto s = shemeIn(dir, "bad");
        EXPECT_EQ(s->Load(), c.code) << c.name;
        EXPECT_EQ(s->Queries().Count(), c.tasks) << c.name;
        EXPECT_EQ(s->LastLoad().notes.size(), c.notes) << c.name << "\n" << s->LastLoad().notes.join("\n").toStdString();
        if (c.severityTask1 != 2) {
            // ASSERT leaves the test here if there is no task, before the next line would use a
            // null pointer.
            ASSERT_NE(s->Task(0), nullptr) << c.name;
            EXPECT_EQ(s->Task(0)->Validate(querygroup::kAll).severity, c.severityTask1) << c.name;
        }
    }
    auto s = shemeIn(dir, "bad");
    // The loop left its last case, the empty file, under this name, so the thirty-two sections
    // have to be written again.
    writeFile(dir, "BAD.VL.ESCF", many);
    s->Load();
    // 32 sections less the limit of 30 leaves 2, counted apart from the notes.
    EXPECT_EQ(s->LastLoad().tasksIgnored, 2);
    ASSERT_EQ(s->Save(), shemecode::kOk);
    TIniFile saved(s->FullPath());
    EXPECT_TRUE(saved.SectionExists("query.30.params"));
    EXPECT_FALSE(saved.SectionExists("query.31.params")) << "sections past the thirtieth go on saving";
    EXPECT_FALSE(saved.SectionExists("query.32.params"));

    auto missing = shemeIn(dir, "nothing-here");
    // The task added here must survive. A missing file leaves the scheme alone, whereas a file of
    // the wrong kind clears it.
    missing->NewQuery();
    EXPECT_EQ(missing->Load(), shemecode::kFileMissing);
    EXPECT_EQ(missing->Queries().Count(), 1) << "no file: nothing changes";
}

TEST(SchemesFile, FailedSaveReportsAndKeepsTheOldFile)
{
    const QString dir = testsupport::scratchDir("schemes-failsave");
    // A plain file stands where the folder should be, so nothing can be created below it and the
    // save must fail.
    const QString blocker = writeFile(dir, "not-a-folder", "x");
    auto s = shemeIn(blocker);
    EXPECT_EQ(s->Save(), shemecode::kWriteFailed);
    EXPECT_EQ(testsupport::readAll(blocker), "x");

    // Neither scheme here was given a file name. Without a folder the failure is already reported
    // as a missing name, before any write error can arise.
    auto nameless = shemeIn(QString());
    EXPECT_EQ(nameless->Save(), shemecode::kNoFileName);
}

TEST(SchemesFile, AFullDiskKeepsTheOldFileAndMakesNoNewOne)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString dir = testsupport::scratchDir("schemes-fulldisk");
    auto s = shemeIn(dir, "kept");
    s->Name = "one task";
    static_cast<TEDeviceZORVQuery*>(s->NewQuery())->Record = sampleTask(1);
    ASSERT_EQ(s->Save(), shemecode::kOk);
    const QByteArray before = testsupport::readAll(s->FullPath());
    // Three more tasks make the file longer: the disk fills before none, half or all of the old
    // length is written.
    for (int n = 2; n <= 4; ++n) static_cast<TEDeviceZORVQuery*>(s->NewQuery())->Record = sampleTask(n);
    // A limit of 0 stops the first byte, half the length stops in the middle, and the full old
    // length stops only the added tasks. With a 600-byte file these would be 0, 300 and 600.
    for (const qint64 limit : {qint64(0), qint64(before.size() / 2), qint64(before.size())}) {
        SCOPED_TRACE(limit);
        int rc = shemecode::kOk;
        {
            // The guard has its own block so that the limit has ended before the checks read the
            // file. That is also why rc is declared outside.
            testsupport::FileSizeLimit guard(limit);
            rc = s->Save();
        }
        EXPECT_EQ(rc, shemecode::kWriteFailed);
        // Compared byte for byte, so a file that was cut short or partly overwritten fails even if
        // it would still load.
        EXPECT_EQ(testsupport::readAll(s->FullPath()), before);
    }
    auto back = shemeIn(dir, "kept");
    ASSERT_EQ(back->Load(), shemecode::kOk);
    // One task, not four: the file is still the one from the successful save, although the scheme
    // in memory had grown.
    EXPECT_EQ(back->Queries().Count(), 1);

    // A new scheme that does not fit leaves no file (an empty one would load as a scheme).
    auto fresh = shemeIn(dir, "fresh");
    static_cast<TEDeviceZORVQuery*>(fresh->NewQuery())->Record = sampleTask(1);
    {
        testsupport::FileSizeLimit guard(0);
        EXPECT_EQ(fresh->Save(), shemecode::kWriteFailed);
    }
    // The folder must list the kept scheme's file and nothing else, so the failed save of the new
    // scheme left no visible file.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QFileInfo(s->FullPath()).fileName()});
}

TEST(SchemesFile, FileNameCaseOnDisk)
{
    const QString dir = testsupport::scratchDir("schemes-case");
    auto s = shemeIn(dir, "mixed.vl.escf");  // the stored name lacks the upper-cased extension
    // The end of the name is compared with the extension in its upper-case form. ".vl.escf" does
    // not match, so the whole name is upper-cased and the extension is added once more.
    EXPECT_EQ(s->FullPath(), dir + "/MIXED.VL.ESCF.VL.ESCF");
    writeFile(dir, "Field.Vl.Escf", "[common]\r\nDeviceUID={9F5442E8-052D-46B2-9726-EA393F9B7B67}\r\nName=f\r\n");
    auto found = shemeIn(dir, "Field.VL.ESCF");
    // This name already ends in the upper-case extension, so nothing is added. The file is then
    // found regardless of case, and the path takes the spelling on disk; a made-up one would miss
    // the file on a case-sensitive file system.
    EXPECT_EQ(found->FullPath(), dir + "/Field.Vl.Escf");
    EXPECT_EQ(found->Load(), shemecode::kOk);
    EXPECT_EQ(found->Name, "f");
}

class SchemesLibrary : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object. The folder is set but not loaded, so the
    // library starts with no schemes. The kinds must be registered before schemes are created or
    // loaded, because an unknown kind yields none.
    void SetUp() override
    {
        dir = testsupport::scratchDir("schemes-library");
        library.SetFolder(dir);
        library.SetExtension(kExt);
        RegisterShemeKinds_ZORV(library);
    }
    QString dir;
    TApplicationEmbeddedShemes library;
};

TEST_F(SchemesLibrary, KindsRegisteredOnceInOrder)
{
    // SetUp has already registered both kinds; this second call must not double them.
    RegisterShemeKinds_ZORV(library);
    ASSERT_EQ(library.KindCount(), 2);
    EXPECT_EQ(library.Kind(0)->Identifier, zorvkind::kWellhead);
    EXPECT_EQ(library.Kind(0)->Name, u("М/Т Кервит устьевой"));
    EXPECT_EQ(library.Kind(0)->Description, u("Манометр-термометр Кервит устьевой"));
    EXPECT_EQ(library.Kind(1)->Name, u("М/Т Кервит глубинный"));
    // 248 is 0xF8, that is bits 3 to 7.
    EXPECT_EQ(library.Kind(1)->ChannelMask, 248u);
    EXPECT_EQ(library.Kind(2), nullptr);
    EXPECT_EQ(library.KindById(TEGUID()), nullptr);

    // The caller owns a scheme from NewSheme, while CreateSheme below returns a plain pointer to
    // one that the library lists.
    std::unique_ptr<TEmbeddedSheme> own = library.NewSheme(zorvkind::kDownhole);
    ASSERT_TRUE(dynamic_cast<TEDeviceZORV_G_Sheme*>(own.get()));
    EXPECT_EQ(own->Kind(), library.Kind(1));
    EXPECT_EQ(library.ShemeCount(), 0) << "a gauge's own scheme is not listed";
    EXPECT_EQ(library.NewSheme(TEGUID()), nullptr);
}

TEST_F(SchemesLibrary, CreateListDeleteReload)
{
    int code = 0;
    EXPECT_EQ(library.CreateSheme(TEGUID(), "x", "y", &code), nullptr);
    EXPECT_EQ(code, shemecode::kUnknownKind);

    TEmbeddedSheme* a = library.CreateSheme(zorvkind::kWellhead, u("Устье"), u("описание"), &code);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(code, shemecode::kOk);
    EXPECT_EQ(a->Kind(), library.Kind(0));
    // CreateSheme saves at once, so the file is there without a call to Save.
    EXPECT_TRUE(QFileInfo::exists(a->FullPath()));
    TEmbeddedSheme* b = library.CreateSheme(zorvkind::kDownhole, u("Забой"), QString());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(library.ShemeCount(), 2);

    // Files the library does not list: an unknown kind, another extension, a folder.
    writeFile(dir, "ALIEN.VL.ESCF", "[common]\r\nDeviceUID={00000000-0000-0000-0000-000000000001}\r\n");
    // The content is that of a valid wellhead scheme, so only the extension can keep it off the
    // list.
    writeFile(dir, "NOTES.TXT", "[common]\r\nDeviceUID={9F5442E8-052D-46B2-9726-EA393F9B7B67}\r\n");
    writeFile(dir, "NOHEADER.VL.ESCF", "[query.1.params]\r\nMeasure=1\r\n");
    QDir(dir).mkdir("SUB.VL.ESCF");
    // What a save killed before its rename leaves: a whole scheme under the writer's hidden name.
    const QString leftover = dir + "/." + QFileInfo(a->FullPath()).fileName() + ".vlnew-kLJrTX";
    // Copied from a real scheme so that its content would load; only the hidden name gives a
    // reason to pass it over.
    ASSERT_TRUE(QFile::copy(a->FullPath(), leftover));
    // The two created schemes are found and none of the strays. Loading does not double the
    // entries that were already listed.
    EXPECT_EQ(library.LoadFolder(), 2);
    EXPECT_EQ(library.ShemeCount(), 2);

    // Looked up again by name, because the test assumes neither the order after loading nor that
    // the earlier pointers still hold.
    TEmbeddedSheme* reloaded = nullptr;
    for (int i = 0; i < library.ShemeCount(); ++i)
        if (library.Sheme(i)->Name == u("Устье")) reloaded = library.Sheme(i);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Description, u("описание"));
    EXPECT_EQ(reloaded->Kind(), library.Kind(0));

    // Taken before the deletion, since the scheme must not be used once DeleteSheme has succeeded.
    const QString path = reloaded->FullPath();
    EXPECT_EQ(library.DeleteSheme(reloaded), shemecode::kOk);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Only the last part of the extension changes: "X.VL.ESCF" becomes "X.VL.del". The next
    // LoadFolder therefore no longer finds it.
    EXPECT_TRUE(QFileInfo::exists(path.left(path.size() - QString("escf").size()) + "del")) << "kept as .del";
    EXPECT_EQ(library.ShemeCount(), 1);
    EXPECT_EQ(library.LoadFolder(), 1);

    // It lives on the stack, so the library must turn it down by its list and must not try to free
    // it.
    TEDeviceZORV_U_Sheme stranger;
    EXPECT_EQ(library.DeleteSheme(&stranger), shemecode::kNotListed);
    EXPECT_GE(library.InternalCount(), 2);
}

TEST_F(SchemesLibrary, DefaultSchemesOfBothKinds)
{
    EXPECT_TRUE(library.CreateDefaults());
    EXPECT_EQ(library.ShemeCount(), 0) << "the defaults are files until the folder is loaded";
    // Two kinds with six periods each make 12 files.
    ASSERT_EQ(library.LoadFolder(), 12);

    struct Expect {
        const char* name;
        std::int32_t period;
        std::int32_t unit;
    };
    // Unit 2 goes with the names in seconds and unit 3 with those in minutes.
    const Expect expects[] = {{"по 1 секунде все параметры", 1, 2}, {"по 5 секунд все параметры", 5, 2},
                              {"по 30 секунд все параметры", 30, 2}, {"по 1 минуте все параметры", 1, 3},
                              {"по 10 минут все параметры", 10, 3}, {"по 15 минут все параметры", 15, 3}};
    int matched = 0;
    for (int i = 0; i < library.ShemeCount(); ++i) {
        // The cast goes to the common base, so the checks in this loop serve both kinds, and each
        // scheme is compared with its own channel mask.
        auto* s = dynamic_cast<TEDeviceZORVSheme*>(library.Sheme(i));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->Queries().Count(), 1);
        EXPECT_TRUE(s->Description.isEmpty());
        const TEDeviceZORVQueryRecord& r = s->Task(0)->Record;
        EXPECT_EQ(std::uint32_t(r.Params.Measure), s->ChannelMask());
        EXPECT_EQ(std::uint32_t(r.Params.Write), s->ChannelMask());
        EXPECT_EQ(r.Begin.Condition, 1);
        EXPECT_EQ(r.End.Condition, 1);
        EXPECT_EQ(r.End.ValueUOM, 2);
        EXPECT_EQ(s->Task(0)->Validate(querygroup::kAll).severity, 0) << s->Name.toStdString();
        EXPECT_EQ(s->MeasureCountEstimate(), -1);
        for (const Expect& e : expects)
            if (s->Name == u(e.name)) {
                ++matched;
                EXPECT_EQ(r.Params.Period, e.period);
                EXPECT_EQ(r.Params.PeriodUOM, e.unit);
            }
    }
    // The six names differ, so a scheme can match one at most. With 12 schemes, a total of 12
    // means that none has an unexpected name.
    EXPECT_EQ(matched, 12);
}

// Stands outside the fixture because SetUp would set the folder and the extension by hand, and
// here Initialise has to supply them.
TEST(SchemesLibraryConfig, FolderAndExtensionFromTheConfiguration)
{
    TApplicationEmbeddedShemes library;
    library.Initialise();
    EXPECT_TRUE(library.Folder().endsWith("Sheme/")) << library.Folder().toStdString();
    EXPECT_TRUE(QFileInfo(library.Folder()).isDir());
    EXPECT_EQ(library.Extension(), kExt);
    ASSERT_NE(library.SetupItem(), nullptr);
}

}  // namespace
