/*
 * Exercises TApplicationDB and its record types against real folder trees in scratch directories,
 * one directory name per test. A fixture supplies the two callbacks the database needs, one
 * resolving a model GUID to a name and one giving the data path. Tests then lay out folders,
 * .config files and measurement files by hand or by registration, run text queries, and compare
 * the returned records and counts with what is on disk. The disk is the shared state between the
 * steps, so the order of writing, ageing, saving and listing matters in several tests.
 */
#include "unitApplicationDB.h"
#include "unitCore_DeviceTime.h"
#include "unitCore_IniFile.h"
#include "unitCore_SafeFile.h"
#include "unitStorage.h"
#include "unitDatabase_Codes.h"
#include "unitTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
const TEGUID kModel(0x12345678, 0xABCD, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
// The fixture's resolver has no name for this GUID, so a folder bearing it is well formed and
// still must not appear among the models.
const TEGUID kUnknown(0x0BADF00D, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1});

// The path callback captures this and calls data(), so the database is bound to this one object: a
// copied or moved fixture would leave the callback pointing at the old address.
struct Fixture {
    // Declared ahead of db because members are initialised in declaration order and the database's
    // path callback reads root.
    QString root;
    TApplicationDB db;
    explicit Fixture(const QString& name, bool makeData = true)
        : root(testsupport::scratchDir(name)),
          db(
              [](const TEGUID& g) -> std::optional<TName> {
                  if (g == kModel) return TName{QStringLiteral("Модель"), QStringLiteral("М"), {}, {}};
                  return std::nullopt;
              },
              [this](const QString& n) -> QString {
                  // The one setting answered with a path; other names get an empty string.
                  if (n == QLatin1String("Configuration.Directories.Data")) return data();
                  return {};
              })
    {
        // With makeData false the path is still answered while the folder does not exist, which is
        // the state the missing-directory test needs.
        if (makeData) QDir(root).mkpath(QStringLiteral("Data"));
    }
    QString data() const { return root + QStringLiteral("/Data"); }
    // The identity as a connected device would report it. The serial becomes the device folder's
    // name and the Number in its .config.
    TdbIdentity ident(std::uint32_t serial = 1234) const
    {
        TdbIdentity id;
        id.model = kModel;
        id.serial = serial;
        id.name.Name = QStringLiteral("Манометр");
        return id;
    }
    // Creates the parent folders and a one-byte file. That is enough where a test goes by names
    // and never reads the content.
    void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        // A fatal assertion returns from the enclosing function, so it needs a void helper, and it
        // ends the helper rather than the calling test.
        ASSERT_TRUE(testsupport::writeAll(path, "x"));
    }
};
}  // namespace

TEST(ApplicationDB, RegisterBuildsTreeAndKeepsUserNames)
{
    Fixture f(QStringLiteral("db_register"));
    const TdbIdentity id = f.ident();
    ASSERT_TRUE(f.db.RegisterDevice(&id));
    const QString model = f.data() + QLatin1Char('/') + kModel.toString();
    TIniFile ident(model + QStringLiteral("/.ident"));
    EXPECT_EQ(ident.ReadString("public", "DeviceModel"), kModel.toString());
    EXPECT_EQ(ident.ReadString("public", "Name"), QStringLiteral("Манометр"));
    TIniFile config(model + QStringLiteral("/1234/.config"));
    EXPECT_EQ(config.ReadInteger("public", "Number"), 1234);
    // An absent key would also read as an empty string, so the key's presence is checked apart
    // from its empty value.
    EXPECT_TRUE(config.ValueExists("public", "Name"));
    EXPECT_EQ(config.ReadString("public", "Name"), QString());

    // The user names the device; a reconnection keeps the name.
    TdbRecordList list;
    ASSERT_EQ(f.db.Select(QStringLiteral("DEVICE ") + kModel.toString(), &list), 1);
    auto* device = dynamic_cast<TdbDevice*>(list.Item(0));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->number, 1234);
    // Record paths of devices carry the closing slash, so file names can be appended directly.
    EXPECT_TRUE(device->path.endsWith(QLatin1Char('/')));
    device->name.Name = QStringLiteral("Скважина 7");
    device->name.Description = QStringLiteral("описание");
    ASSERT_TRUE(f.db.WriteDeviceInfo(device));
    // The identity still carries its own name here, and neither that name nor the initial empty
    // one may replace what the user stored.
    ASSERT_TRUE(f.db.RegisterDevice(&id));
    // A new record with nothing but the path filled in, so the values compared below must come
    // from disk and not from the edited record.
    TdbDevice again;
    again.path = device->path;
    f.db.ReadDeviceInfo(&again);
    EXPECT_EQ(again.name.Name, QStringLiteral("Скважина 7"));
    EXPECT_EQ(again.name.Description, QStringLiteral("описание"));
}

TEST(ApplicationDB, MissingDataDirectoryDoesNothing)
{
    Fixture f(QStringLiteral("db_nodata"), false);
    const TdbIdentity id = f.ident();
    EXPECT_FALSE(f.db.RegisterDevice(&id));
    // Registration must not create the data folder itself: a missing folder means the store is
    // unavailable, not that a new one is to be started.
    EXPECT_FALSE(QFileInfo::exists(f.data()));
    // A null list is accepted, and the result is then just the number of matches.
    EXPECT_EQ(f.db.Select(QStringLiteral("MASTER"), nullptr), 0);
    EXPECT_FALSE(f.db.RegisterDevice(nullptr));
}

TEST(ApplicationDB, FileNames)
{
    Fixture f(QStringLiteral("db_names"));
    const TdbIdentity id = f.ident();
    // Device time counts seconds from 2000-01-01 00:00:00. 86400 is one day later, so the path has
    // year 2000, month 01, and a file name of day 02 followed by 00-00-00.
    const QString base = f.data() + QLatin1Char('/') + kModel.toString() + QStringLiteral("/1234/2000/01/02-00-00-00.");
    auto m = f.db.MeasureFileName(&id, 86400);
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.path, base + QStringLiteral("vl.data"));
    EXPECT_EQ(f.db.CacheFileName(&id, 86400).path, base + QStringLiteral("vl.cache"));
    EXPECT_EQ(f.db.PictureFileName(&id, 86400).path, base + QStringLiteral("vl.img"));
    EXPECT_EQ(f.db.MarkerFileName(&id, 86400).path, base + QStringLiteral("vl.marker"));
    // A null identity is reported through the status, without an exception.
    EXPECT_EQ(f.db.MeasureFileName(nullptr, 0).status, dbresult::kNoIdentification);
    // A time with distinct parts shows the order and the zero padding: 21:05:09 on 13 December
    // becomes 13-21-05-09 under 2026/12.
    const std::uint32_t late = devicetime::toDevice(TWallTime{2026, 12, 13, 21, 5, 9, 0});
    EXPECT_TRUE(f.db.MeasureFileName(&id, late).path.endsWith(QStringLiteral("/2026/12/13-21-05-09.vl.data")));

    // Needs no identity: the cache name is derived from the measurement path by exchanging its
    // ending.
    auto c = f.db.CacheFileOf(m.path);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.path, base + QStringLiteral("vl.cache"));
    auto bad = f.db.CacheFileOf(QStringLiteral("/tmp/x.txt"));
    EXPECT_EQ(bad.status, dbresult::kNotMeasurePath);
    EXPECT_TRUE(bad.path.isEmpty());
    EXPECT_EQ(f.db.Reserved(), -1);
}

TEST(ApplicationDB, ListsModelsDevicesAndMeasures)
{
    Fixture f(QStringLiteral("db_list"));
    const QString model = f.data() + QLatin1Char('/') + kModel.toString();
    QDir().mkpath(f.data() + QLatin1Char('/') + kUnknown.toString());
    QDir().mkpath(f.data() + QStringLiteral("/.hidden"));
    // 0042 says 42: listed; 1234 says 1235: not; "abc" is no number.
    for (auto [folder, number] : {std::pair{"0042", 42}, std::pair{"1234", 1235}, std::pair{"abc", 0}}) {
        QDir().mkpath(model + QLatin1Char('/') + QLatin1String(folder));
        TIniFile c;
        c.SetFileName(model + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/.config"));
        c.WriteInteger("public", "Number", number);
        // The result is checked because a device whose .config was not stored would drop out of
        // the listing and make the counts below misleading.
        ASSERT_TRUE(c.UpdateFile());
    }
    TdbRecordList models;
    // The query word is written in lower case here and in upper case elsewhere; both must be
    // understood.
    EXPECT_EQ(f.db.Select(QStringLiteral("master"), &models), 1);
    ASSERT_NE(dynamic_cast<TdbMaster*>(models.Item(0)), nullptr);
    EXPECT_EQ(models.Item(0)->name.Name, QStringLiteral("Модель"));

    TdbRecordList devices;
    EXPECT_EQ(f.db.Select(QStringLiteral("DEVICE ") + kModel.toString(), &devices), 1);
    // The number comes back as 42 although the folder is called 0042.
    EXPECT_EQ(dynamic_cast<TdbDevice*>(devices.Item(0))->number, 42);
    EXPECT_EQ(f.db.Select(QStringLiteral("DEVICE ") + kUnknown.toString(), nullptr), 0);

    const QString dev = model + QStringLiteral("/0042");
    f.touch(dev + QStringLiteral("/2000/01/02-00-00-00.vl.data"));
    f.touch(dev + QStringLiteral("/2000/01/02-00-00-00.vl.img"));  // opened once: not new
    f.touch(dev + QStringLiteral("/2000/02/05-10-30-00.vl.data"));
    f.touch(dev + QStringLiteral("/2000/02/-01-00-00-00.vl.data"));  // retired
    f.touch(dev + QStringLiteral("/2000/02/05-10-30-00.vl.cache"));
    // Folders starting with a dot are not walked, so a well-named measurement inside one does not
    // count.
    f.touch(dev + QStringLiteral("/.skip/01-00-00-00.vl.data"));
    // The query gives the number 42 while the folder is 0042, so the device has to be found by
    // number and not by comparing folder text.
    const QString q = QStringLiteral("%1 * ") + kModel.toString() + QStringLiteral(" 42");
    TdbRecordList upper, lower;
    // Two of the six files qualify: the data files of 2 January and 5 February. The picture, the
    // cache, the retired file and the one under .skip do not.
    EXPECT_EQ(f.db.Select(q.arg(QStringLiteral("MEASURE")), &upper), 2);
    EXPECT_EQ(f.db.Select(q.arg(QStringLiteral("measure")), &lower), 2);
    EXPECT_EQ(f.db.Count(QStringLiteral("MEASURE COUNT ") + kModel.toString() + QStringLiteral(" 42")), 2);
    const auto counts = f.db.CountMeasures(kModel, 42);
    // Of the two measurements, the January one has a .vl.img beside it, which leaves one fresh.
    EXPECT_EQ(counts.total, 2);
    EXPECT_EQ(counts.fresh, 1);
    TdbFileFilter filter = nullptr;
    void* context = &f;
    f.db.GetFileFilter(filter, context);
    EXPECT_EQ(filter, nullptr);  // removed after counting
    // Counting for a model without devices gives 0 and no error.
    EXPECT_EQ(f.db.Count(QStringLiteral("MEASURE COUNT ") + kUnknown.toString() + QStringLiteral(" 42")), 0);
}

namespace {
// A registered device 42 of kModel; returns its folder.
QString device42(Fixture& f)
{
    // Writes only the Number that makes the folder a listed device, without going through
    // RegisterDevice. Repeated calls rewrite the same value, so tests may call it again just to
    // get the path.
    const QString dev = f.data() + QLatin1Char('/') + kModel.toString() + QStringLiteral("/42");
    QDir().mkpath(dev);
    TIniFile c;
    c.SetFileName(dev + QStringLiteral("/.config"));
    c.WriteInteger("public", "Number", 42);
    EXPECT_TRUE(c.UpdateFile());
    return dev;
}

// Gives bare file names in sorted order, so comparisons do not depend on the order in which
// folders are read. Running it also performs the listing's side effects: clearing stale leftovers
// and sending notices.
QStringList listedNames(Fixture& f)
{
    TdbRecordList list;
    f.db.Select(QStringLiteral("MEASURE * ") + kModel.toString() + QStringLiteral(" 42"), &list);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << QFileInfo(dynamic_cast<TdbMeasure*>(list.Item(i))->path).fileName();
    names.sort();
    return names;
}

void age(const QString& path, qint64 seconds)
{
    // Qt changes a file's time only while the file is open, and ReadWrite opens it without
    // truncating the content.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}
}  // namespace

// Only "<stem>.vl.data" is a measurement: a file that merely holds the extension (what an
// interrupted save of an older writer left, a copy with a suffix) is not a second measurement.
TEST(ApplicationDB, OnlyExactMeasurementNamesAreListed)
{
    Fixture f(QStringLiteral("db_exact"));
    const QString month = device42(f) + QStringLiteral("/2026/03");
    struct Case {
        const char* name;
        bool listed;
    };
    // The rejected names each break one part of the rule: text after the extension, a leading dot,
    // no dot before the extension, an empty stem, a leading dash for retired files, or another
    // extension.
    const Case cases[] = {
        {"03-13-48-59.vl.data", true},
        {"03-13-48-59.vl.data.kLJrTX", false},
        {"03-13-48-59.vl.data.bak", false},
        {".03-13-48-59.vl.data", false},
        {".03-13-48-59.vl.data.vlnew-kLJrTX", false},
        {"x.vl.datax", false},
        {"03-13-48-59vl.data", false},
        {".vl.data", false},
        {"-04-00-00-00.vl.data", false},
        {"04-00-00-00.vl.cache", false},
    };
    for (const Case& c : cases) f.touch(month + QLatin1Char('/') + QLatin1String(c.name));
    QStringList expected;
    for (const Case& c : cases)
        if (c.listed) expected << QLatin1String(c.name);
    EXPECT_EQ(listedNames(f), expected);
    EXPECT_EQ(f.db.Count(QStringLiteral("MEASURE COUNT ") + kModel.toString() + QStringLiteral(" 42")), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The static name check takes the extension without its leading dot and must agree with
        // the listing and the count for each name in the table.
        EXPECT_EQ(TApplicationDB::IsMeasureName(QLatin1String(c.name), QStringLiteral("vl.data")), c.listed);
    }
}

// A container save killed before its rename leaves its temporary file: it is never listed, the
// next container save in that folder removes it once stale, and so does the listing; a file of a
// similar name that is not the writer's stays.
TEST(ApplicationDB, LeftoversOfKilledSavesAreNotListedAndGoWhenStale)
{
    Fixture f(QStringLiteral("db_leftover"));
    const QString month = device42(f) + QStringLiteral("/2026/03");
    // A minute beyond the limit, so a file aged by this much is stale however quickly the test
    // runs.
    const qint64 stale = safefile::kStaleAfterSeconds + 60;
    const QString savedLeftover = month + QStringLiteral("/.03-13-48-59.vl.data.vlnew-kLJrTX");
    // In a folder no save writes to again: the listing clears it.
    const QString listedLeftover = device42(f) + QStringLiteral("/2026/02/.04-10-00-00.vl.data.vlnew-Ab12Cd");
    // Never aged, so it stands for a save that may still be running. Removing it would destroy
    // another writer's work.
    const QString fresh = month + QStringLiteral("/.05-10-00-00.vl.data.vlnew-Ab12Ce");
    // The suffix has five characters where the writer's names have six. It is aged like the stale
    // ones, so its survival is due to its name and not its age.
    const QString foreign = month + QStringLiteral("/.03-13-48-59.vl.data.vlnew-kLJrT");
    for (const QString& p : {savedLeftover, listedLeftover, fresh, foreign}) f.touch(p);
    for (const QString& p : {savedLeftover, listedLeftover, foreign}) age(p, stale);

    TStorage container;
    container.FileName = month + QStringLiteral("/03-13-48-59.vl.data");
    container.Chunks.Add(1)->SetData("abc", 3);
    ASSERT_EQ(container.Save(), 0);
    EXPECT_FALSE(QFileInfo::exists(savedLeftover));  // the next save in the folder
    // A save cleans only the folder it writes to: the leftover in 03 is gone while the one in 02
    // is still there.
    EXPECT_TRUE(QFileInfo::exists(listedLeftover));
    // This call is also the listing that clears the 02 folder, so the check on listedLeftover has
    // to come after it.
    EXPECT_EQ(listedNames(f), QStringList{"03-13-48-59.vl.data"});
    EXPECT_FALSE(QFileInfo::exists(listedLeftover));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

// On Linux a name is bytes: a measurement copied from a Windows workstation with a cp1251 name does
// not decode as UTF-8 and QDir leaves it out. The listing says so once per name, the name read as
// cp1251, instead of passing over it in silence.
TEST(ApplicationDB, MeasurementNamesTheFileSystemCannotDecodeAreToldOnce)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows names are UTF-16; every one decodes";
#else
    Fixture f(QStringLiteral("db_undecodable"));
    const QString month = device42(f) + QStringLiteral("/2026/03");
    f.touch(month + QStringLiteral("/03-13-48-59.vl.data"));
    // "Замер 05.vl.data" and a folder "Архив" in cp1251, and a non-measurement name.
    const QByteArray folder = QFile::encodeName(month);
    // The bytes are appended to an already encoded path. The space after \xF0 also ends the hex
    // escape; a digit directly behind it would be taken into the escape.
    const QByteArray file = folder + "/\xC7\xE0\xEC\xE5\xF0 05.vl.data";
    const QByteArray other = folder + "/\xC7\xE0\xEC\xE5\xF0.txt";
    const QByteArray sub = QFile::encodeName(device42(f) + QStringLiteral("/2026")) + "/\xC0\xF0\xF5\xE8\xE2";
    for (const QByteArray& name : {file, other}) {
        // Opened through the C library because a QString path would be encoded again and could not
        // carry these bytes.
        FILE* out = std::fopen(name.constData(), "wb");
        ASSERT_NE(out, nullptr);
        std::fclose(out);
    }
    ASSERT_EQ(::mkdir(sub.constData(), 0755), 0);
    QStringList told;
    f.db.SetNotice([&](const QString& text) { told << text; });

    EXPECT_EQ(listedNames(f), QStringList{"03-13-48-59.vl.data"});
    // Two notices for three undecodable names: the measurement and the folder are told, the .txt
    // file is not a measurement and stays unmentioned.
    ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
    // Notices come in the order of the folder walk, so they are sorted to make the indexes below
    // predictable.
    told.sort();
    EXPECT_TRUE(told[0].contains(QString::fromUtf8("file \"Замер 05.vl.data\""))) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(QString::fromUtf8("folder \"Архив\""))) << told[1].toStdString();
    // The dictionary's count walks the same folders: nothing is told twice.
    EXPECT_EQ(f.db.CountMeasures(kModel, 42).total, 1);
    EXPECT_EQ(told.size(), 2);
#endif
}

// An unrecognised query word is an exception, because a result of 0 would look the same as an
// empty store.
TEST(ApplicationDB, UnknownQueryWordThrows)
{
    Fixture f(QStringLiteral("db_query"));
    try {
        f.db.Select(QStringLiteral("DROP TABLE"), nullptr);
        // Reached only when Select returned normally. FAIL records a failure and returns, so the
        // handler below does not catch it.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown params on call TApplicationDB.Select");
    }
}

TEST(ApplicationDB, RetiringMeasures)
{
    Fixture f(QStringLiteral("db_retire"));
    const QString folder = f.root + QStringLiteral("/m");
    const QString file = folder + QStringLiteral("/05-10-30-00.vl.data");
    f.touch(file);
    // The first choice of retired name is taken, so the new one gets a second dash instead of
    // overwriting the older copy.
    f.touch(folder + QStringLiteral("/-05-10-30-00.vl.data"));  // an earlier retired copy
    f.touch(folder + QStringLiteral("/05-10-30-00.vl.cache"));
    TdbRecordList list;
    auto m = std::make_unique<TdbMeasure>();
    m->path = file;
    // The list takes ownership of the record, and m is empty afterwards.
    list.Append(std::move(m));
    // Deleting a measurement record renames its file and then drops the record. The path alone is
    // used, so the folder need not lie under the data directory.
    EXPECT_EQ(list.Delete(0), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/--05-10-30-00.vl.data")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/-05-10-30-00.vl.data")));
    // Deleting through the plain record list moves the data file alone; the cache beside it keeps
    // its name.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/05-10-30-00.vl.cache")));

    // A file that is gone cannot be renamed: the record stays and the failure is reported.
    auto gone = std::make_unique<TdbMeasure>();
    gone->path = folder + QStringLiteral("/07-00-00-00.vl.data");
    list.Append(std::move(gone));
    EXPECT_EQ(list.Delete(0), dbresult::kRenameFailed);
    EXPECT_EQ(list.Count(), 1);
    try {
        list.Delete(5);
        FAIL();
    } catch (const std::out_of_range& e) {
        // The message carries the requested index and the count, which is still 1 because the
        // failed rename kept its record.
        EXPECT_STREQ(e.what(), "TdbRecordList.Delete index: 5 count:1");
    }
}

TEST(ApplicationDB, RecordListSortAndCurrent)
{
    TdbRecordList list;
    // Unordered, with 3 twice, so the sort must cope with equal keys and keep both records.
    for (int n : {5, 3, 9, 1, 3, 7}) {
        auto d = std::make_unique<TdbDevice>();
        d->number = n;
        list.Append(std::move(d));
    }
    list.Sort();  // no comparison: unchanged
    EXPECT_EQ(static_cast<TdbDevice*>(list.Item(0))->number, 5);
    list.SetCompare(
        [](const TdbRecord& a, const TdbRecord& b, void*) {
            // Returns negative, zero or positive. The static casts are valid because this list
            // holds nothing but TdbDevice records.
            return int(static_cast<const TdbDevice&>(a).number - static_cast<const TdbDevice&>(b).number);
        },
        nullptr);
    list.Sort();
    std::vector<std::int64_t> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(static_cast<TdbDevice*>(list.Item(i))->number);
    EXPECT_EQ(got, (std::vector<std::int64_t>{1, 3, 3, 5, 7, 9}));
    // No record is current until an index has been set.
    EXPECT_EQ(list.Current(), nullptr);
    list.SetCurrentIndex(2);
    EXPECT_EQ(list.Current(), list.Item(2));
    // With six records the last index is 5. Item answers an index past the end with null, whereas
    // Delete throws.
    EXPECT_EQ(list.Item(6), nullptr);
}

TEST(ApplicationDB, LenientFolderGuid)
{
    EXPECT_EQ(dbnames::ParseFolderGuid(kModel.toString()), kModel);
    EXPECT_EQ(dbnames::ParseFolderGuid(kModel.toString().toLower()), kModel);
    // A malformed group does not reject the whole name: 12x4 yields 4, the digits before the bad
    // character being dropped, and the next group is still read as 1.
    const TEGUID odd = dbnames::ParseFolderGuid(QStringLiteral("{12x4-1-2-3-4}"));
    EXPECT_EQ(odd.data1, 0x4u);
    EXPECT_EQ(odd.data2, 1);
}
