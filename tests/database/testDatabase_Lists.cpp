// The dictionary's items and counting, and a gauge's measurement rows, on generated stores.
#include "unitDatabase_StoreGenerator.h"
#include "unitDictionary_Items.h"
#include "unitMeasureList_Rows.h"
#include "unitTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace {
const TEGUID kModelA(0x0A000001, 0x1111, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
const TEGUID kModelB(0x0B000002, 0x2222, 0x0002, {8, 7, 6, 5, 4, 3, 2, 1});

// A scratch store with a database on it. The path callback holds its own copy of the data path, so
// the shared database does not depend on this object staying alive.
struct Store {
    QString root;
    std::shared_ptr<TApplicationDB> db;
    explicit Store(const QString& name, bool makeData = true) : root(testsupport::scratchDir(name))
    {
        const QString data = root + QStringLiteral("/Data");
        db = std::make_shared<TApplicationDB>(
            [](const TEGUID& g) -> std::optional<TName> {
                if (g == kModelA) return TName{QStringLiteral("Модель А"), QStringLiteral("A"), {}, {}};
                if (g == kModelB) return TName{QStringLiteral("Модель Б"), QStringLiteral("B"), {}, {}};
                return std::nullopt;
            },
            [data](const QString& n) -> QString {
                return n == QLatin1String("Configuration.Directories.Data") ? data : QString();
            });
        // Without the folder the database is still built and still answers with its path, so a
        // missing store can be tested.
        if (makeData) QDir(root).mkpath(QStringLiteral("Data"));
    }
    QString data() const { return root + QStringLiteral("/Data"); }
    // Fills one gauge through the store generator and returns the number of measurements written.
    // pictureEvery 0 means no pictures, 1 a picture for each measurement, and 2 one for
    // measurements 0, 2, 4 and so on.
    int generate(const TEGUID& model, std::uint32_t serial, int measures, int pictureEvery, bool caches = true,
                 int seriesBytes = 256)
    {
        TdbIdentity id;
        id.model = model;
        id.serial = serial;
        TStoreShape shape;
        shape.devices = {id};
        shape.measuresPerDevice = measures;
        shape.pictureEvery = pictureEvery;
        shape.caches = caches;
        shape.seriesBytes = seriesBytes;
        return storegen::Generate(*db, shape);
    }
    QString deviceFolder(const TEGUID& model, std::uint32_t serial) const
    {
        // The folder name is the plain decimal serial, without the zero padding that SerialText
        // adds for display.
        return data() + QLatin1Char('/') + model.toString() + QLatin1Char('/') + QString::number(serial);
    }
};

// A database whose queries can be made to fail.
class TFailingDB : public TApplicationDB {
public:
    using TApplicationDB::TApplicationDB;
    // Beginning of the queries that must fail; an empty value lets them all through. It may be
    // changed between calls.
    QString failOn;
    int Select(const QString& query, TdbRecordList* list) override
    {
        // The emptiness test is needed because each string starts with the empty string. The
        // comparison is case-sensitive, so the text must match the query as the dictionary writes
        // it.
        if (!failOn.isEmpty() && query.startsWith(failOn)) throw std::runtime_error("disk gone");
        return TApplicationDB::Select(query, list);
    }
};
}  // namespace

TEST(DictionaryItems, SerialAndFreshTexts)
{
    const struct {
        std::int64_t serial;
        const char* text;
    } serials[] = {{42, "00000042"}, {0, "00000000"}, {12345678, "12345678"}, {123456789, "123456789"}};
    // Short serials are padded to eight digits, and a ninth digit is kept rather than cut:
    // 123456789 stays as it is.
    for (const auto& c : serials) EXPECT_EQ(dictionary::SerialText(c.serial), QString::fromLatin1(c.text)) << c.serial;
    // Zero is shown as a dash so that gauges with something new stand out.
    EXPECT_EQ(dictionary::FreshText(0), QStringLiteral("-"));
    EXPECT_EQ(dictionary::FreshText(3), QStringLiteral("3"));
}

TEST(DictionaryItems, EmptyOrMissingDataFolderGivesNoItems)
{
    for (const bool makeData : {true, false}) {
        Store s(QStringLiteral("dict_empty_%1").arg(makeData), makeData);
        TDictionaryItems items(s.db);
        int errors = 0;
        items.SetErrorSink([&](const QString&, const char*) { ++errors; });
        EXPECT_FALSE(items.Refresh().Any());
        EXPECT_EQ(items.Count(), 0);
        // With no items the count must still finish and leave the counting state off.
        items.CountAll();
        EXPECT_FALSE(items.Counting());
        // Neither an empty nor a missing data folder is an error; the sink must stay silent in
        // both cases.
        EXPECT_EQ(errors, 0);
    }
}

TEST(DictionaryItems, CountsTotalAndNewByPictureFiles)
{
    Store s(QStringLiteral("dict_counts"));
    // 5 measurements, pictures on 0, 2, 4 -> 3 pictures: 5 and 2 new; every picture -> "-".
    const struct {
        std::uint32_t serial;
        int pictureEvery;
        int total;
        int fresh;
        const char* freshText;
    } cases[] = {{42, 2, 5, 2, "2"}, {43, 3, 5, 3, "3"}, {44, 1, 5, 0, "-"}, {45, 0, 5, 5, "5"}};
    // Pictures start at measurement 0. With every third one, 0 and 3 have pictures and three of
    // five are new; with 0 no pictures are made and all five are new.
    for (const auto& c : cases) ASSERT_EQ(s.generate(kModelA, c.serial, 5, c.pictureEvery), 5);
    TDictionaryItems items(s.db);
    const auto changes = items.Refresh();
    EXPECT_EQ(changes.modelsAdded, 1);
    EXPECT_EQ(changes.devicesAdded, 4);
    // The number of devices under a model is known after Refresh alone; the measurement totals
    // need the counting that follows.
    EXPECT_EQ(items.FindModel(kModelA)->deviceCount, 4);
    items.CountAll();
    for (const auto& c : cases) {
        const TDictionaryItem* item = items.FindDevice(kModelA, c.serial);
        ASSERT_NE(item, nullptr) << c.serial;
        EXPECT_EQ(item->total, c.total) << c.serial;
        EXPECT_EQ(item->fresh, c.fresh) << c.serial;
        EXPECT_EQ(dictionary::FreshText(item->fresh), QString::fromLatin1(c.freshText)) << c.serial;
    }
    EXPECT_EQ(dictionary::SerialText(items.FindDevice(kModelA, 42)->serial), QStringLiteral("00000042"));
}

namespace {
// The counts as a plain walk of a device folder finds them: measurement files, and those of them
// without a picture file beside.
TApplicationDB::TCounts walkCounts(const TApplicationDB& db, const QString& folder)
{
    // Uses its own directory walk and shares no code with the database's counting apart from the
    // extensions, so agreement between the two means something.
    TApplicationDB::TCounts counts;
    const QString dataExt = QLatin1Char('.') + db.DataExtension();
    // Hidden files are asked for and then dropped by name below, which keeps the rule for leading
    // dots explicit in the loop.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = info.fileName();
        if (!name.endsWith(dataExt) || name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('.'))) continue;
        ++counts.total;
        // Cuts the whole .vl.data ending and puts the picture extension in its place:
        // 03-08-00-00.vl.data is checked against 03-08-00-00.vl.img.
        const QString stem = info.filePath().chopped(dataExt.size());
        if (!QFileInfo::exists(stem + QLatin1Char('.') + db.PictureExtension())) ++counts.fresh;
    }
    return counts;
}

int folderCount(const QString& folder)
{
    // Starts at 1 for the folder itself, which the iterator does not return. A gauge with 2026/12
    // inside gives 3.
    int n = 1;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Every folder of the tree modified an hour ago, so the kept counts are trusted at once. False
// when a folder's time could not be set (then every count lists the folders again).
bool ageFolders(const QString& root)
{
    // Folder times are set through std::filesystem, since QFile cannot open a directory to change
    // its time.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code error;
    bool all = true;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        std::filesystem::last_write_time(std::filesystem::path(it.next().toStdWString()), old, error);
        // Each successful call clears the error code, so failures are gathered here; otherwise
        // only the last folder would decide.
        all = all && !error;
    }
    // The iterator yields what lies below root but not root, whose own time matters as well.
    std::filesystem::last_write_time(std::filesystem::path(root.toStdWString()), old, error);
    return all && !error;
}

QStringList measureFiles(const TApplicationDB& db, const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.") + db.DataExtension()}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    // Years, months and file names are zero padded, so path order is time order: first() is the
    // oldest measurement and last() the newest.
    files.sort();
    return files;
}

std::uint32_t deviceSeconds(int year, int month, int day)
{
    // Seconds from 2000-01-01 00:00 to 09:30 on the given day. For 2 January 2000 that is 86400 +
    // 34200 = 120600.
    return std::uint32_t(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).secsTo(QDateTime(QDate(year, month, day), QTime(9, 30))));
}
}  // namespace

// Checks two things after each kind of change: the kept counts equal a complete recount, and the
// work done to reach them is limited to the folders of the gauge that changed.
TEST(DictionaryItems, CountsAfterAChangeEqualAFullRecountAndListOnlyTheChangedGauge)
{
    TdbIdentity gauge;
    gauge.model = kModelA;
    gauge.serial = 42;
    auto writeMeasure = [](TApplicationDB& db, const TdbIdentity& id, std::uint32_t start) {
        const QString path = db.MeasureFileName(&id, start).path;
        // The database call gives the name; the folder is made here because the new measurement
        // may fall in a month that has none yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("measure") == 7;
    };
    // Each change returns true only if it really took place, so a case cannot pass because nothing
    // happened.
    const struct {
        const char* name;
        std::function<bool(Store&)> change;
        std::uint32_t changed;  // the gauge whose folders change
    } cases[] = {
        {"add in the month", [&](Store& s) { return writeMeasure(*s.db, gauge, deviceSeconds(2026, 12, 20)); }, 42},
        {"add in a new month", [&](Store& s) { return writeMeasure(*s.db, gauge, deviceSeconds(2027, 2, 3)); }, 42},
        {"delete", [](Store& s) { return QFile::remove(measureFiles(*s.db, s.deviceFolder(kModelA, 42)).first()); }, 42},
        {"retire",
         [](Store& s) {
             const QFileInfo f(measureFiles(*s.db, s.deviceFolder(kModelA, 42)).last());
             return QFile::rename(f.filePath(), f.path() + QStringLiteral("/-") + f.fileName());
         },
         42},
        {"mark read",
         [](Store& s) {
             // The second measurement has no picture (every other one has): its chart is shown.
             const QString measure = measureFiles(*s.db, s.deviceFolder(kModelA, 42)).at(1);
             // DataExtension has no leading dot, so the dot stays after chopping and the picture
             // extension can be appended directly.
             const QString picture = measure.chopped(s.db->DataExtension().size()) + s.db->PictureExtension();
             // If a picture were already there, writing it again would not alter the fresh count
             // and the case would prove nothing.
             if (QFileInfo::exists(picture)) return false;
             QFile f(picture);
             return f.open(QIODevice::WriteOnly) && f.write("jpeg") == 4;
         },
         42},
        {"new gauge folder", [](Store& s) { return s.generate(kModelA, 50, 4, 2) == 4; }, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, named after the case with spaces turned into
        // underscores.
        Store s(QStringLiteral("dict_change_") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_EQ(s.generate(kModelA, 42, 10, 2), 10);
        ASSERT_EQ(s.generate(kModelA, 43, 10, 3), 10);
        ASSERT_EQ(s.generate(kModelB, 7, 6, 0), 6);
        // Has to come before the first count: recently modified folders are not trusted, and their
        // counts would be read again whether or not anything changed.
        const bool aged = ageFolders(s.data());
        TDictionaryItems items(s.db);
        items.Refresh();
        items.CountAll();
        // FoldersListed is a running total, so the work of the second count is the difference from
        // this value.
        const std::int64_t listedBefore = s.db->FoldersListed();

        ASSERT_TRUE(c.change(s));
        items.Refresh();
        items.CountAll();
        const std::int64_t listed = s.db->FoldersListed() - listedBefore;
        // At least one folder must be read again, otherwise the change would have gone unnoticed.
        EXPECT_GT(listed, 0);
        // Only the changed gauge's folders are read again (when the folders could be dated back).
        if (aged) EXPECT_LE(listed, folderCount(s.deviceFolder(kModelA, c.changed)));

        int devices = 0;
        for (int i = 0; i < items.Count(); ++i) {
            const TDictionaryItem* item = items.Item(i);
            // Models and devices share one list; model items have no device folder to compare
            // with.
            if (!item->IsDevice()) continue;
            ++devices;
            const auto expected = walkCounts(*s.db, s.deviceFolder(item->model, std::uint32_t(item->serial)));
            EXPECT_EQ(item->total, expected.total) << item->serial;
            EXPECT_EQ(item->fresh, expected.fresh) << item->serial;
            // A database that never counted before finds the same.
            const auto recount = TApplicationDB(
                [](const TEGUID&) -> std::optional<TName> { return TName{}; },
                [d = s.data()](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? d : QString(); })
                                     .CountMeasures(item->model, item->serial);
            EXPECT_EQ(item->total, recount.total) << item->serial;
            EXPECT_EQ(item->fresh, recount.fresh) << item->serial;
        }
        // The store starts with gauges 42, 43 and 7, and only the new-folder case adds a fourth.
        EXPECT_EQ(devices, c.changed == 50 ? 4 : 3);
    }
}

TEST(DictionaryItems, RefreshFollowsDeviceFoldersButKeepsModels)
{
    Store s(QStringLiteral("dict_refresh"));
    ASSERT_EQ(s.generate(kModelA, 1, 1, 0), 1);
    ASSERT_EQ(s.generate(kModelB, 2, 1, 0), 1);
    TDictionaryItems items(s.db);
    items.Refresh();
    // Two model items and one device item under each.
    ASSERT_EQ(items.Count(), 4);
    EXPECT_FALSE(items.Refresh().Any());  // nothing changed on disk

    ASSERT_EQ(s.generate(kModelA, 3, 1, 0), 1);
    auto changes = items.Refresh();
    EXPECT_EQ(changes.devicesAdded, 1);
    EXPECT_EQ(items.FindModel(kModelA)->deviceCount, 2);

    // The folder vanishes behind the dictionary's back, so Refresh has to find out by comparing
    // its items with the disk.
    ASSERT_TRUE(QDir(s.deviceFolder(kModelA, 1)).removeRecursively());
    changes = items.Refresh();
    EXPECT_EQ(changes.devicesRemoved, 1);
    EXPECT_EQ(items.FindDevice(kModelA, 1), nullptr);
    EXPECT_EQ(items.FindModel(kModelA)->deviceCount, 1);

    // A model folder removed leaves its model item in place.
    ASSERT_TRUE(QDir(s.data() + QLatin1Char('/') + kModelB.toString()).removeRecursively());
    items.Refresh();
    EXPECT_NE(items.FindModel(kModelB), nullptr);
}

TEST(DictionaryItems, RefreshDuringCountingCountsAgainFromTheFirstItem)
{
    Store s(QStringLiteral("dict_again"));
    for (std::uint32_t serial : {1u, 2u, 3u}) ASSERT_EQ(s.generate(kModelA, serial, 2, 0), 2);
    TDictionaryItems items(s.db);
    items.Refresh();
    int counted = 0;
    // Called for device items and not for the model item, which is why the expected number below
    // is a multiple of four devices.
    items.SetCountedSink([&](TDictionaryItem&) { ++counted; });
    // Only begins the pass. The work is done one item per CountStep, so a caller can do other
    // things in between.
    items.StartCounting();
    ASSERT_TRUE(items.CountStep());  // the model item
    ASSERT_TRUE(items.CountStep());  // device 1
    // A measurement arrives and the refresh restarts the count while the pass runs.
    ASSERT_EQ(s.generate(kModelA, 4, 3, 0), 3);
    items.Refresh();
    // While a pass is running this does not reset it; it records a request for one more pass,
    // which the next line reads back.
    items.StartCounting();
    EXPECT_TRUE(items.CountAgainRequested());
    // CountStep keeps returning true through the repeated pass as well, so the loop ends only when
    // the request has been served.
    while (items.CountStep()) {
    }
    EXPECT_FALSE(items.Counting());
    EXPECT_FALSE(items.CountAgainRequested());
    // First pass: devices 1..4 (4 was appended before the pass reached it); second pass: all four.
    EXPECT_EQ(counted, 8);
    EXPECT_EQ(items.FindDevice(kModelA, 4)->total, 3);
}

TEST(DictionaryItems, FailingQueriesAreToldWithWhereAndTheOthersGoOn)
{
    const QString root = testsupport::scratchDir(QStringLiteral("dict_fail"));
    const QString data = root + QStringLiteral("/Data");
    QDir(root).mkpath(QStringLiteral("Data"));
    // Built by hand because Store creates a plain TApplicationDB, whose queries cannot be made to
    // fail.
    auto db = std::make_shared<TFailingDB>(
        [](const TEGUID& g) -> std::optional<TName> {
            if (g == kModelA || g == kModelB) return TName{QStringLiteral("M"), QStringLiteral("M"), {}, {}};
            return std::nullopt;
        },
        [data](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
    for (const TEGUID& m : {kModelA, kModelB}) {
        TdbIdentity id;
        id.model = m;
        id.serial = 7;
        // Registration alone makes a listed device; the test needs no measurements.
        ASSERT_TRUE(db->RegisterDevice(&id));
    }
    TDictionaryItems items(db);
    QStringList where;
    // The sink gets the exception's text and an identifier of the query that failed. The text is
    // checked on each call, the identifiers are collected.
    items.SetErrorSink([&](const QString& message, const char* id) {
        EXPECT_EQ(message, QStringLiteral("disk gone"));
        where << QString::fromLatin1(id);
    });
    // Includes the GUID, so the device query for model A fails while the same query for model B
    // goes through.
    db->failOn = QStringLiteral("DEVICE ") + kModelA.toString();
    items.Refresh();
    EXPECT_EQ(where, QStringList{QString::fromLatin1(dictionary::kDeviceQueryId)});
    EXPECT_NE(items.FindDevice(kModelB, 7), nullptr);  // the next model went on
    EXPECT_EQ(items.FindDevice(kModelA, 7), nullptr);

    where.clear();
    // Replaces the earlier prefix, so device queries work again. The one identifier expected now
    // is that of the model query.
    db->failOn = QStringLiteral("MASTER");
    items.Refresh();
    EXPECT_EQ(where, QStringList{QString::fromLatin1(dictionary::kModelQueryId)});
}

TEST(MeasureListRows, DateFilters)
{
    using measurelist::TDateFilter;
    const QDate d1(2026, 12, 1), d2(2026, 12, 2), d3(2026, 12, 3);
    // The range holds the filter, the first date, the last date and today's date. Today is passed
    // in, so the results do not depend on the clock. An invalid day passes the All filter and
    // fails the Period filter.
    const struct {
        measurelist::TDateRange range;
        QDate day;
        bool accepted;
    } cases[] = {
        {{TDateFilter::All, {}, {}, {}}, d1, true},
        {{TDateFilter::All, {}, {}, {}}, QDate(), true},
        {{TDateFilter::Today, {}, {}, d2}, d2, true},
        {{TDateFilter::Today, {}, {}, d2}, d1, false},
        {{TDateFilter::Day, d3, {}, {}}, d3, true},
        {{TDateFilter::Day, d3, {}, {}}, d2, false},
        {{TDateFilter::Period, d1, d2, {}}, d2, true},
        {{TDateFilter::Period, d1, d2, {}}, d3, false},
        {{TDateFilter::Period, d3, d2, {}}, d2, true},  // given backwards
        {{TDateFilter::Period, d1, d3, {}}, QDate(), false},
    };
    int i = 0;
    for (const auto& c : cases) EXPECT_EQ(c.range.Accepts(c.day), c.accepted) << "case " << i++;
    // The year and month come from the two folders and the day from the start of the file name:
    // 2026/12/03-08-00-00 gives 3 December 2026.
    EXPECT_EQ(measurelist::DayOfPath(QStringLiteral("/d/{G}/42/2026/12/03-08-00-00.vl.data")), d3);
    // A path without year and month folders gives an invalid date and not a guessed one.
    EXPECT_FALSE(measurelist::DayOfPath(QStringLiteral("/d/x.vl.data")).isValid());
}

TEST(MeasureListRows, SelectFiltersByDayAndLoadsFromCacheOrInfoChunks)
{
    // Runs the same checks with caches present and without them, when the details have to be read
    // from the measurement containers.
    for (const bool caches : {true, false}) {
        Store s(QStringLiteral("rows_load_%1").arg(caches));
        // 10 measurements 5 hours apart from 2026-12-01 08:00: days 1, 1, 1, 1, 2, 2, 2, 2, 3, 3.
        ASSERT_EQ(s.generate(kModelA, 42, 10, 2, caches, 4096), 10);
        TMeasureListRows rows(s.db);
        // Left at its defaults, the range lets each day through.
        measurelist::TDateRange all;
        ASSERT_EQ(rows.Select(kModelA, 42, all), 10);
        // Select finds the files without reading them. Rows carry this mark until LoadAll has
        // fetched their data.
        EXPECT_EQ(rows.Row(0).Mark(), QStringLiteral("Loading"));
        rows.LoadAll();
        int fresh = 0;
        for (int i = 0; i < rows.Count(); ++i) {
            const TMeasureListRow& row = rows.Row(i);
            EXPECT_TRUE(row.Mark().isEmpty()) << row.record->path.toStdString();
            ASSERT_NE(row.data, nullptr);
            // The size given to the generator, which shows that the details really came from the
            // stored measurement on both routes.
            EXPECT_EQ(row.data->Info.Size, 4096);
            fresh += row.IsNew() ? 1 : 0;
            // The fallback leaves a cache for the next listing.
            EXPECT_TRUE(QFileInfo::exists(s.db->CacheFileOf(row.record->path).path));
        }
        EXPECT_EQ(fresh, 5);  // the dictionary's "new" of the same store
        // Sorted by ascending time first, so that row 0 is surely the first measurement generated.
        rows.Sort(measurelist::TSortKey::Time, true);
        EXPECT_EQ(rows.Row(0).data->Info.Name, storegen::MeasureName(0));

        measurelist::TDateRange day{measurelist::TDateFilter::Day, QDate(2026, 12, 2), {}, {}};
        // A new Select replaces the earlier rows: the result is the four measurements of 2
        // December, not ten plus four.
        EXPECT_EQ(rows.Select(kModelA, 42, day), 4);
        measurelist::TDateRange period{measurelist::TDateFilter::Period, QDate(2026, 12, 2), QDate(2026, 12, 3), {}};
        // Both ends of the period belong to it: four measurements on 2 December and two on 3
        // December make six.
        EXPECT_EQ(rows.Select(kModelA, 42, period), 6);
    }
}

TEST(MeasureListRows, AFailingFileGetsItsMarkAndTheOthersLoad)
{
    Store s(QStringLiteral("rows_fail"));
    // Generated without caches, so loading has to open the containers and will meet the damaged
    // one.
    ASSERT_EQ(s.generate(kModelA, 5, 3, 0, false), 3);
    TMeasureListRows rows(s.db);
    ASSERT_EQ(rows.Select(kModelA, 5, {}), 3);
    // Sorting by time works before the data is loaded, and it fixes which file is the middle one.
    rows.Sort(measurelist::TSortKey::Time, true);
    // The middle file is damaged.
    QFile damaged(rows.Row(1).record->path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a container");
    // Closing writes out the buffered bytes, so LoadAll sees the damaged content.
    damaged.close();
    QStringList messages;
    rows.SetMessageSink([&](const QString& m) { messages << m; });
    rows.LoadAll();
    EXPECT_TRUE(rows.Row(0).Mark().isEmpty());
    EXPECT_EQ(rows.Row(1).Mark(), QStringLiteral("! data not info"));
    EXPECT_TRUE(rows.Row(2).Mark().isEmpty());
    // One failing file gives one message, and the message names the file.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QFileInfo(rows.Row(1).record->path).fileName()));
}

TEST(MeasureListRows, SortKeys)
{
    Store s(QStringLiteral("rows_sort"));
    ASSERT_EQ(s.generate(kModelA, 8, 3, 0), 3);
    TMeasureListRows rows(s.db);
    rows.Select(kModelA, 8, {});
    // Names and descriptions come from the loaded data, so sorting by them needs this step first.
    rows.LoadAll();
    rows.Sort(measurelist::TSortKey::Time, false);
    // Descending time puts the last of the three measurements, number 2 counted from 0, on top.
    EXPECT_EQ(rows.Row(0).data->Info.Name, storegen::MeasureName(2));
    // Names: "Замер 1", "Замер 2", "Замер 3"; descriptions follow the same order.
    rows.Sort(measurelist::TSortKey::Name, true);
    EXPECT_EQ(rows.Row(0).data->Info.Name, storegen::MeasureName(0));
    rows.Sort(measurelist::TSortKey::Description, false);
    EXPECT_EQ(rows.Row(0).data->Info.Name, storegen::MeasureName(2));
    rows.Sort(measurelist::TSortKey::File, true);
    // File names begin with the day and time, so ascending file order is also the order of
    // generation here.
    EXPECT_EQ(rows.Row(0).data->Info.Name, storegen::MeasureName(0));
}

TEST(MeasureListRows, DeleteRetiresFilesAndTheCountFollows)
{
    Store s(QStringLiteral("rows_delete"));
    ASSERT_EQ(s.generate(kModelA, 9, 3, 1), 3);
    TMeasureListRows rows(s.db);
    rows.Select(kModelA, 9, {});
    rows.LoadAll();
    // Both paths are taken before the deletion, since row 0 is a different measurement afterwards.
    const QString path = rows.Row(0).record->path;
    const QString cache = s.db->CacheFileOf(path).path;
    // Deleting a row retires the cache along with the data file, and 0 means success.
    ASSERT_EQ(rows.Delete(0), 0);
    EXPECT_EQ(rows.Count(), 2);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(cache));
    // Nothing is removed: the retired files keep their bytes under "-" names.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).path() + QStringLiteral("/-") + QFileInfo(path).fileName()));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(cache).path() + QStringLiteral("/-") + QFileInfo(cache).fileName()));
    TDictionaryItems items(s.db);
    items.Refresh();
    items.CountAll();
    // Three were generated and one retired. The dictionary's count and the new Select below must
    // both leave the dashed file out.
    EXPECT_EQ(items.FindDevice(kModelA, 9)->total, 2);
    EXPECT_EQ(rows.Select(kModelA, 9, {}), 2);
}
