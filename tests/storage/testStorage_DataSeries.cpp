// Data series: the four record layouts, reading, ranges, the series chunk and loading a list.
#include "storageTestBytes.h"
#include "unitStorage.h"
#include "unitStorage_DataSeries.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

using namespace storagetest;
namespace sc = storagecode;

namespace {

// A sensor kind's own series class, as the sensor layer derives them.
class TTestSensorSeries : public TMeasureDataSeries {
public:
    using TMeasureDataSeries::TMeasureDataSeries;
    // The loading tests compare this name to tell whether the list holds the object its creator
    // made or a plain TMeasureDataSeries.
    QString ClassName() const override { return QStringLiteral("TTestSensorSeries"); }
};

constexpr std::uint32_t kKnownMaster = 0x677BAC2Cu;
constexpr std::uint32_t kKnownModel = 0xB34B6B3Cu;

// Knows one (kind, model) pair, as a registry with one recorded model would.
TDataSeriesCreator oneKindCreator()
{
    // A null result is an answer, not a failure: the loader leaves that series out and still
    // returns 0, which the table case with the pair (1, 2) relies on.
    return [](std::uint32_t master, std::uint32_t model) -> std::unique_ptr<TMeasureDataSeries> {
        if (master != kKnownMaster || model != kKnownModel) return nullptr;
        // The creator receives just the two ids, so layout 1 is picked before the chunk's own data
        // type is known. Some chunks below carry layout 0, whose records are 14 bytes where layout
        // 1 has 12.
        return std::make_unique<TTestSensorSeries>(std::uint8_t(1));
    };
}

// One point with the fields of every layout. A test adds the same points to each layout and works
// out from the type which fields should come back.
struct Pt {
    std::int64_t time;
    std::uint16_t code;
    std::int32_t v1;
    std::int32_t v2;
};

// The points sit at the limits of their fields: lowest and highest 64-bit time, highest 16-bit
// code, lowest and highest 32-bit value. 86400000LL * 9000 is 777600000000000, too large for 32
// bits, so the LL suffix keeps the product from overflowing.
const Pt kPoints[] = {
    {0, 0x1002, 5, -5},
    {std::numeric_limits<std::int64_t>::min(), 0xFFFF, std::numeric_limits<std::int32_t>::min(), 1},
    {std::numeric_limits<std::int64_t>::max(), 1, std::numeric_limits<std::int32_t>::max(), -1},
    {86400000LL * 9000, 0, -123456, 0x7FFFFFFF},
};

// Returns void because a fatal GoogleTest assertion is a plain return. If a point is refused, only
// this helper ends and the calling test carries on with the points added so far.
void fill(TMeasureDataSeries& s)
{
    for (const Pt& p : kPoints) ASSERT_TRUE(s.AddPoint(p.time, p.code, p.v1, p.v2));
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------

TEST(DataSeries, EachLayoutStoresAndReadsItsFields)
{
    for (std::uint8_t type = 0; type <= 3; ++type) {
        TMeasureDataSeries s(type);
        fill(s);
        EXPECT_EQ(s.PointCount, 4);
        // A time takes 8 bytes, a code 2 and a value 4. Layouts 0 to 3 therefore have records of
        // 14, 12, 18 and 16 bytes, and four points take 56, 48, 72 and 64.
        EXPECT_EQ(s.Points.Size(), 4 * TMeasureDataSeries::RecordSize(type));
        s.Rewind();
        for (const Pt& p : kPoints) {
            // The cast makes the failure message show a number, since a uint8_t is streamed as a
            // character.
            ASSERT_TRUE(s.ReadNext()) << int(type);
            EXPECT_EQ(s.Current.Kind, type);
            EXPECT_EQ(s.Current.Time, p.time);
            // Layouts 0 and 2 store a code, layouts 2 and 3 a second value, and a field the layout
            // lacks reads as 0. The second point was added with code 0xFFFF, yet layout 1 gives
            // back 0 for it.
            EXPECT_EQ(s.Current.Code, (type == 0 || type == 2) ? p.code : 0);
            EXPECT_EQ(s.Current.Value1, p.v1);
            EXPECT_EQ(s.Current.Value2, type >= 2 ? p.v2 : 0);
            EXPECT_EQ(s.Current.Value1Copy, s.Current.Value1);
            EXPECT_EQ(s.Current.Value2Copy, s.Current.Value2);
        }
        EXPECT_FALSE(s.ReadNext());
    }
}

TEST(DataSeries, RecordBytesAreLittleEndianAndPacked)
{
    TMeasureDataSeries s(2);
    ASSERT_TRUE(s.AddPoint(0x0102030405060708LL, 0xA1B2, 0x11223344, -2));
    // The time comes out as 08 07 down to 01, the code 0xA1B2 as b2 a1, and -2 as fe ff ff ff in
    // two's complement. The first value follows the code at offset 10 with no padding, so the
    // record is 8 + 2 + 4 + 4 = 18 bytes.
    EXPECT_EQ(s.Points.Bytes().toHex(), QByteArray("0807060504030201b2a144332211feffffff"));
}

TEST(DataSeries, OnePointIsReadOnceThenFalse)
{
    TMeasureDataSeries s(0);
    ASSERT_TRUE(s.AddPoint(10, 2, 3));
    s.Rewind();
    EXPECT_TRUE(s.ReadNext());
    EXPECT_EQ(s.Current.Time, 10);
    EXPECT_FALSE(s.ReadNext());
}

TEST(DataSeries, AddPointRejectsAWrongSizeAndAlwaysAppends)
{
    TMeasureDataSeries s(1);
    // As long as the largest record, so each size passed below stays inside the array.
    const char rec[18] = {};
    // 14 is a valid record size, but for layout 0. A layout 1 series accepts exactly 12 bytes,
    // because one record of another length would shift all those after it.
    EXPECT_FALSE(s.AddPoint(rec, 14));
    EXPECT_FALSE(s.AddPoint(nullptr, 12));
    EXPECT_TRUE(s.AddPoint(rec, 12));
    ASSERT_TRUE(s.AddPoint(5, 0, 6));
    s.Rewind();
    // Reading now stands at byte 12 and the stream ends at 24. The next record has to go to 24
    // while reading stays at 12, so the reads that follow give the times 5 and then 7.
    ASSERT_TRUE(s.ReadNext());       // a reader in the middle of the stream...
    ASSERT_TRUE(s.AddPoint(7, 0, 8));  // ...does not make a new point overwrite the next one
    EXPECT_EQ(s.PointCount, 3);
    ASSERT_TRUE(s.ReadNext());
    EXPECT_EQ(s.Current.Time, 5);
    ASSERT_TRUE(s.ReadNext());
    EXPECT_EQ(s.Current.Time, 7);
    // Layout 4 does not exist, so there is no record size to write or read with, and both
    // operations return false.
    TMeasureDataSeries bad(4);
    EXPECT_FALSE(bad.AddPoint(1, 0, 1));
    EXPECT_FALSE(bad.ReadNext());
}

// ---- ranges -------------------------------------------------------------------------------------

TEST(DataSeries, AppendRecordsMakesRoomCountedAtOnce)
{
    TMeasureDataSeries s(3);
    ASSERT_TRUE(s.AddPoint(1000, 0, 7, 8));
    s.Rewind();
    ASSERT_TRUE(s.ReadNext());  // a reader in the middle keeps its place
    // The pointer leads to the first of the new records, at byte 16 here, and the caller writes
    // through it directly.
    char* at = s.AppendRecords(2);
    ASSERT_NE(at, nullptr);
    // Count and size grow before the caller has written a byte, so the caller has to fill all the
    // room before the new records are read.
    EXPECT_EQ(s.PointCount, 3);
    EXPECT_EQ(s.Points.Size(), 3 * 16);
    TMeasureDataSeries filled(3);
    // A second series of the same layout serves to build the two records in stored form, 2 * 16 =
    // 32 bytes, ready to be copied as one block.
    filled.AddPoint(2000, 0, 9, 10);
    filled.AddPoint(3000, 0, 11, 12);
    std::memcpy(at, filled.Points.ConstData(), 32);
    ASSERT_TRUE(s.ReadNext());
    EXPECT_EQ(s.Current.Time, 2000);
    EXPECT_EQ(s.Current.Value2, 10);
    ASSERT_TRUE(s.ReadNext());
    EXPECT_EQ(s.Current.Value1, 11);
    EXPECT_FALSE(s.ReadNext());

    // A count of zero or less gives null, as does a layout without a record size. Neither changes
    // PointCount, so a caller that gets null has nothing to undo.
    EXPECT_EQ(s.AppendRecords(0), nullptr);
    EXPECT_EQ(s.AppendRecords(-1), nullptr);
    TMeasureDataSeries unknown(7);
    EXPECT_EQ(unknown.AppendRecords(1), nullptr);
    EXPECT_EQ(unknown.PointCount, 0);
    EXPECT_EQ(s.PointCount, 3);
}

TEST(DataSeries, RangesFoldAtMostPointCountRecords)
{
    struct Case {
        std::uint8_t type;
        std::vector<std::pair<std::int64_t, std::int32_t>> points;
        std::int32_t pointCount;  // -1: as added
        std::int64_t tMin, tMax;
        std::int32_t vMin, vMax;
    };
    // The fold starts from the empty values in the last case and moves a limit when a point passes
    // it. The times 5, -3, 9 give -3 to 9, and the values 10, 20, -4 give -4 to 20. With -5 and -9
    // no value exceeds the starting maximum of 0, so the range is -9 to 0.
    const Case cases[] = {
        {0, {{5, 10}, {-3, 20}, {9, -4}}, -1, -3, 9, -4, 20},
        {1, {{1, -5}, {2, -9}}, -1, 1, 2, -9, 0},                 // all negative: ValueMax stays 0
        {2, {{1, 7}, {100, 70}}, 1, 1, 1, 7, 7},                  // PointCount limits the fold
        {3, {{4, 3}}, 5, 4, 4, 3, 3},                             // a short stream stops early
        {0, {}, -1, 0x00FFFFFFFFFFFFFFLL, 0, 0x7FFFFFFF, 0},     // empty
    };
    for (const Case& c : cases) {
        TMeasureDataSeries s(c.type);
        // The second value is 0 and must stay out of the fold: for layout 3 with the point (4, 3),
        // counting it would make ValueMin 0 instead of 3.
        for (auto [t, v] : c.points) ASSERT_TRUE(s.AddPoint(t, 0, v, 0));
        // Changes the count without touching the records. A count of 1 over two points folds the
        // first alone, and a count of 5 over one point ends when the second read fails.
        if (c.pointCount >= 0) s.PointCount = c.pointCount;
        s.RecalcTimeRange();
        s.RecalcValueRange();
        EXPECT_EQ(s.OnTimeMin, c.tMin) << int(c.type);
        EXPECT_EQ(s.OnTimeMax, c.tMax) << int(c.type);
        EXPECT_EQ(s.ValueMin, c.vMin) << int(c.type);
        EXPECT_EQ(s.ValueMax, c.vMax) << int(c.type);
    }
}

TEST(DataSeries, ResetEmptiesButKeepsIds)
{
    TMeasureDataSeries s(3);
    s.MasterUID = 1;
    fill(s);
    s.RecalcTimeRange();
    s.Reset();
    EXPECT_EQ(s.Points.Size(), 0);
    EXPECT_EQ(s.PointCount, 0);
    // An empty range has its minimum above its maximum, 72057594037927935 over 0 for the time.
    // Code that reads a range must expect this for a series without points.
    EXPECT_EQ(s.OnTimeMin, 0x00FFFFFFFFFFFFFFLL);
    EXPECT_EQ(s.OnTimeMax, 0);
    EXPECT_EQ(s.ValueMin, 2147483647);
    EXPECT_EQ(s.ValueMax, 0);
    EXPECT_EQ(s.MasterUID, 1u);
    // The layout stays because records added after a reset are still written in it.
    EXPECT_EQ(s.DataType, 3);
}

// ---- the series chunk ---------------------------------------------------------------------------

TEST(DataSeriesChunk, HeadLayout)
{
    TMeasureDataSeries s(2);
    s.MasterUID = 0x11111111u;
    s.ModelUID = 0x22222222u;
    s.LocaleUID = 0x33333333u;
    ASSERT_TRUE(s.AddPoint(1, 2, 3, 4));
    s.RecalcTimeRange();
    s.RecalcValueRange();
    // No list is there to number the series, so the test sets the id itself.
    s.ChunkId = 100005;
    TStorage st;
    ASSERT_EQ(s.SaveToStorage(st), 0);
    ASSERT_EQ(st.Chunks.Count(), 1);
    EXPECT_EQ(st.Chunks.Get(0)->Id, 100005);
    const QByteArray b = st.Chunks.Get(0)->Bytes();
    // 48 is the 4-byte size field plus the 44 bytes it announces, and 18 is one record of layout
    // 2.
    ASSERT_EQ(b.size(), 48 + 18);
    TByteReader r(b);
    // The size does not count its own 4 bytes. Three ids, the data type and the point count take
    // 20 bytes, the two times 16 and the two values 8, which makes 44.
    EXPECT_EQ(r.i32(), 44);
    EXPECT_EQ(r.u32(), 0x11111111u);
    EXPECT_EQ(r.u32(), 0x22222222u);
    EXPECT_EQ(r.u32(), 0x33333333u);
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i64(), 1);
    EXPECT_EQ(r.i64(), 1);
    // Both limits are 3, the point's first value. Its second value, 4, has no part in the stored
    // range.
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(b.mid(48), s.Points.Bytes());
    // A series cannot load itself and answers with a code of its own. Loading goes through the
    // list, which has the creator that turns the ids in the head into an object.
    EXPECT_EQ(s.LoadFromStorage(st), sc::kSeriesNotLoadedAlone);
}

TEST(DataSeriesList, EveryLayoutSurvivesAFileBitForBit)
{
    const QString path = testsupport::scratchDir("series") + "/m.vl.data";
    TMeasureDataSeriesList out;
    for (std::uint8_t type = 0; type <= 3; ++type) {
        TMeasureDataSeries* s = out.AddNew(type);
        s->MasterUID = 0xA0000000u + type;
        s->ModelUID = 0xB0000000u + type;
        s->LocaleUID = type * 7u;
        fill(*s);
        s->RecalcTimeRange();
        s->RecalcValueRange();
    }
    out.AddNew(1);  // a series with no points
    TStorage save;
    save.FileName = path;
    // A chunk with an id outside the series range comes first. The loader has to pass over it, and
    // it moves each series chunk one place further in this container.
    save.Chunks.Add(1001)->Write(QByteArray("other"));
    ASSERT_EQ(out.SaveToStorage(save), 0);
    // Series are numbered by their place in the list, so the five here get 100001 to 100005.
    for (int i = 0; i < out.Count(); ++i) EXPECT_EQ(out.Get(i)->ChunkId, 100001 + i);
    ASSERT_EQ(save.Save(), sc::kOk);

    TStorage load;
    load.FileName = path;
    ASSERT_EQ(load.Load(), sc::kOk);
    TMeasureDataSeriesList in;
    // Must come before the load: without a creator that knows the ids, series are left out with no
    // error and the count check below would fail.
    in.SetSeriesCreator(PlainDataSeriesCreator());
    ASSERT_EQ(in.LoadFromStorage(load), 0);
    ASSERT_EQ(in.Count(), out.Count());
    for (int i = 0; i < out.Count(); ++i) {
        const TMeasureDataSeries* a = out.Get(i);
        const TMeasureDataSeries* b = in.Get(i);
        EXPECT_EQ(b->ChunkId, a->ChunkId);
        // Comparing the head as bytes catches a difference in any field it stores, without naming
        // the fields one by one.
        EXPECT_EQ(b->HeadBytes(), a->HeadBytes()) << i;
        EXPECT_EQ(b->Points.Bytes(), a->Points.Bytes()) << i;
    }
    // The fifth series was saved without points. Its inverted empty range has to come back as it
    // was, not as zeros.
    const TMeasureDataSeries* empty = in.Get(4);
    EXPECT_EQ(empty->PointCount, 0);
    EXPECT_EQ(empty->OnTimeMin, 0x00FFFFFFFFFFFFFFLL);
    EXPECT_EQ(empty->OnTimeMax, 0);
    EXPECT_EQ(empty->ValueMin, 2147483647);
    EXPECT_EQ(empty->ValueMax, 0);

    // Saved again, the chunks are the same bytes.
    TStorage again;
    // The new container holds the series chunks alone, so its chunk i belongs with chunk i + 1 of
    // the first container, where chunk 1001 takes place 0.
    ASSERT_EQ(in.SaveToStorage(again), 0);
    for (int i = 0; i < in.Count(); ++i) EXPECT_EQ(again.Chunks.Get(i)->Bytes(), save.Chunks.Get(i + 1)->Bytes());
}

// One table over the chunks a series loader meets.
struct SeriesLoadCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::int32_t id;
    QByteArray data;
    int code;
    // The test puts one good series ahead of the chunk of the case. The count is 2 when the chunk
    // is loaded, 1 when it is passed over and 0 when it fails, since a failure also drops the
    // series loaded before it.
    int loaded;  // series in the list afterwards
};

// GoogleTest finds this by argument lookup, so it has to be in the same namespace as the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const SeriesLoadCase& c, std::ostream* os) { *os << c.name; }

class DataSeriesListLoad : public ::testing::TestWithParam<SeriesLoadCase> {};

TEST_P(DataSeriesListLoad, GivesTheCodeAndSeries)
{
    const SeriesLoadCase& c = GetParam();
    TStorage st;
    // A valid chunk with one 12-byte record of layout 1. The cases below use other ids, so it
    // never clashes with theirs.
    st.Chunks.Add(100001)->Write(seriesData(44, kKnownMaster, kKnownModel, 0, 1, 1, QByteArray(12, '\1')));
    st.Chunks.Add(c.id)->Write(c.data);
    TMeasureDataSeriesList list;
    list.SetSeriesCreator(oneKindCreator());
    EXPECT_EQ(list.LoadFromStorage(st), c.code);
    EXPECT_EQ(list.Count(), c.loaded);
}

// Two records of layout 0, 14 bytes each.
const QByteArray kTwoPoints(28, '\x05');

// Ids from 100000 to 100999 are series, and junk just outside them is ignored. Three bytes cannot
// hold the 4-byte size. A size of 43 is below the 44 bytes of known fields, and a size of 60 needs
// 64 bytes where the chunk has 50. The bytes FF FF FF 7F make 2147483647, where adding 4 in 32
// bits would overflow, so the loader has to reject it as longer than the chunk. Two bytes after
// the head are less than a record and do not make the load fail.
INSTANTIATE_TEST_SUITE_P(
    Chunks, DataSeriesListLoad,
    ::testing::Values(
        SeriesLoadCase{"Id100000Accepted", 100000, seriesData(44, kKnownMaster, kKnownModel, 1, 0, 2, kTwoPoints), 0, 2},
        SeriesLoadCase{"Id100999Accepted", 100999, seriesData(44, kKnownMaster, kKnownModel, 1, 0, 2, kTwoPoints), 0, 2},
        SeriesLoadCase{"Id99999Ignored", 99999, QByteArray("junk"), 0, 1},
        SeriesLoadCase{"Id101000Ignored", 101000, QByteArray("junk"), 0, 1},
        SeriesLoadCase{"UnknownSensorLeftOut", 100002, seriesData(44, 1, 2, 0, 0, 0), 0, 1},
        SeriesLoadCase{"NoHeaderSize", 100002, QByteArray("abc"), sc::kSeriesNoHeaderSize, 0},
        SeriesLoadCase{"EmptyChunk", 100002, QByteArray(), sc::kSeriesNoHeaderSize, 0},
        SeriesLoadCase{"HeaderSize43", 100002, seriesData(43, kKnownMaster, kKnownModel, 0, 0, 0), sc::kSeriesBadHead, 0},
        SeriesLoadCase{"HeadCut", 100002, seriesData(44, kKnownMaster, kKnownModel, 0, 0, 0).left(30), sc::kSeriesHeadShort, 0},
        SeriesLoadCase{"PartialRecordKept", 100002, seriesData(44, kKnownMaster, kKnownModel, 0, 0, 0) + QByteArray(2, 0),
                       0, 2},
        SeriesLoadCase{"HeaderSizeBeyondChunk", 100002, seriesData(60, kKnownMaster, kKnownModel, 0, 0, 0).left(50),
                       sc::kSeriesHeadShort, 0},
        SeriesLoadCase{"HeaderSizeHuge", 100002,
                       [] { QByteArray b = seriesData(44, kKnownMaster, kKnownModel, 0, 0, 0); b[0] = '\xFF'; b[1] = '\xFF'; b[2] = '\xFF'; b[3] = '\x7F'; return b; }(),
                       sc::kSeriesHeadShort, 0},
        SeriesLoadCase{"DataType4", 100002, seriesData(44, kKnownMaster, kKnownModel, 0, 4, 0), sc::kSeriesBadHead, 0},
        SeriesLoadCase{"DataType255", 100002, seriesData(44, kKnownMaster, kKnownModel, 0, 255, 0), sc::kSeriesBadHead, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataSeriesList, ALongerHeadIsSkippedAndItsFieldsReplaceTheDefaults)
{
    TStorage st;
    QByteArray pts;
    TByteWriter w(pts);
    // An 8-byte time and a 4-byte value, the 12 bytes of one layout 1 record.
    w.i64(1234);
    w.i32(-8);
    // The head announces 52 bytes, 8 more than the known fields. The loader has to find the points
    // by the stored size, at 4 + 52 = 56, because a fixed 48 would read the extra bytes as a
    // record.
    st.Chunks.Add(100003)->Write(seriesData(52, kKnownMaster, kKnownModel, 9, 1, 1, pts));
    TMeasureDataSeriesList list;
    list.SetSeriesCreator(oneKindCreator());
    ASSERT_EQ(list.LoadFromStorage(st), 0);
    ASSERT_EQ(list.Count(), 1);
    TMeasureDataSeries* s = list.Get(0);
    EXPECT_EQ(s->ClassName(), "TTestSensorSeries");
    EXPECT_EQ(s->ChunkId, 100003);
    EXPECT_EQ(s->LocaleUID, 9u);
    EXPECT_EQ(s->DataType, 1);
    EXPECT_EQ(s->Points.Bytes(), pts);  // the data starts at byte 56
    // No Rewind is needed here: a freshly loaded series stands at its first record.
    ASSERT_TRUE(s->ReadNext());
    EXPECT_EQ(s->Current.Time, 1234);
    EXPECT_EQ(s->Current.Value1, -8);
}

TEST(DataSeriesList, TheProcessWideCreatorIsUsedWhenTheListHasNone)
{
    TStorage st;
    st.Chunks.Add(100001)->Write(seriesData(44, kKnownMaster, kKnownModel, 0, 0, 0));
    TMeasureDataSeriesList list;
    // The creator is shared by the whole process, so it is cleared first to make the result
    // independent of what ran earlier.
    SetDataSeriesCreator({});
    ASSERT_EQ(list.LoadFromStorage(st), 0);
    EXPECT_EQ(list.Count(), 0);  // nobody knows any sensor: nothing loaded, no error
    SetDataSeriesCreator(oneKindCreator());
    ASSERT_EQ(list.LoadFromStorage(st), 0);
    EXPECT_EQ(list.Count(), 1);
    // Leaves the process without a creator, so later tests that set none do not pick up this one.
    SetDataSeriesCreator({});
}

TEST(DataSeriesList, GetOutsideTheRangeAndAddExisting)
{
    TMeasureDataSeriesList list;
    EXPECT_EQ(list.Get(0), nullptr);
    auto own = std::make_unique<TTestSensorSeries>(std::uint8_t(2));
    // Taken before the move, which leaves the unique_ptr empty. The list then owns the object, and
    // Add hands back this same address.
    TMeasureDataSeries* raw = own.get();
    EXPECT_EQ(list.Add(std::move(own)), raw);
    // A null series is refused and not counted, so an index inside the range never leads to an
    // empty place.
    EXPECT_EQ(list.Add(nullptr), nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(1), nullptr);
}

// ---- dumps --------------------------------------------------------------------------------------

TEST(DataSeriesDump, FramesAndFields)
{
    const QString path = testsupport::scratchDir("dump") + "/dump.txt";
    TMeasureDataSeriesList list;
    TMeasureDataSeries* s = list.AddNew(2);
    s->MasterUID = 0xABCDEFu;
    s->ModelUID = 1;
    s->LocaleUID = 0;
    // The list writes its own frame first and then has its series write theirs. Ids appear as
    // eight upper-case hex digits and the limits in decimal, so the empty OnTimeMin shows as
    // 72057594037927935.
    ASSERT_TRUE(list.Dump(path));
    const QString expected = QStringLiteral(
        "*--- TMeasureDataSeriesList\n|\n| SeriesCount : 1\n|\n*--------------------------\n\n"
        "*--- TMeasureDataSeries\n|\n"
        "| MasterUID  : 00ABCDEF\n| ModelUID   : 00000001\n| LocaleUID  : 00000000\n"
        "| DataType   : 2\n| PointCount : 0\n| OnTimeMin  : 72057594037927935\n| OnTimeMax  : 0\n"
        "| ValueMin   : 2147483647\n| ValueMax   : 0\n|\n*----------------------\n\n");
    EXPECT_EQ(QString::fromLatin1(testsupport::readAll(path)), expected);
    EXPECT_FALSE(s->Dump(QString()));
}

// ---- shared point bytes -------------------------------------------------------------------------

// A loaded series shares its records with the chunk; neither side may see the other's writes, and
// the records outlive the container they were read from.
TEST(DataSeriesShared, LoadedPointsAreIndependentOfTheChunk)
{
    TMeasureDataSeries source(1);
    for (int i = 0; i < 3; ++i) source.AddPoint(1000 + i, 0, 10 * i);
    // Declared outside the block so that it outlives the container, the lists and the loaded
    // series, and can be checked after all of them are gone.
    QByteArray points;
    {
        // Held by pointer so that the test can destroy the container while the loaded series is
        // still in use.
        auto storage = std::make_unique<TStorage>();
        source.ChunkId = TMeasureDataSeries::kFirstChunkId;
        ASSERT_EQ(source.SaveToStorage(*storage), 0);
        TMeasureDataSeriesList list;
        list.SetSeriesCreator(PlainDataSeriesCreator());
        ASSERT_EQ(list.LoadFromStorage(*storage), sc::kOk);
        ASSERT_EQ(list.Count(), 1);
        TMeasureDataSeries* s = list.Get(0);
        EXPECT_EQ(s->Points.Bytes(), source.Points.Bytes());

        // The chunk rewritten: the series keeps the records it was given.
        TStorageChunk* chunk = storage->Chunks.Get(0);
        chunk->SetData("xyz", 3);
        EXPECT_EQ(s->Points.Bytes(), source.Points.Bytes());

        // The series appended to: the chunk of a second load is untouched.
        TStorage again;
        // Saved afresh from the source, because the chunk in the first container now holds just
        // three bytes.
        ASSERT_EQ(source.SaveToStorage(again), 0);
        TMeasureDataSeriesList second;
        second.SetSeriesCreator(PlainDataSeriesCreator());
        ASSERT_EQ(second.LoadFromStorage(again), sc::kOk);
        const QByteArray before = again.Chunks.Get(0)->Bytes();
        second.Get(0)->AddPoint(2000, 0, 7);
        EXPECT_EQ(again.Chunks.Get(0)->Bytes(), before);
        // The series has grown by one 12-byte record, while the chunk it was loaded from kept its
        // bytes.
        EXPECT_EQ(second.Get(0)->Points.Size(), source.Points.Size() + 12);

        storage.reset();  // the container gone, the series still reads its records
        s->Rewind();
        // Counts the records and gives the expected value as well: the points were added with 10 *
        // i, so the reads give 0, 10 and 20.
        int n = 0;
        while (s->ReadNext()) EXPECT_EQ(s->Current.Value1, 10 * n++);
        EXPECT_EQ(n, 3);
        points = s->Points.ReadBytes(100);  // at the end: nothing
        EXPECT_TRUE(points.isEmpty());
        s->Rewind();
        // Asks for 100 bytes but gets the 36 that are left from the start, the three records.
        points = s->Points.ReadBytes(100);  // a copy of its own
    }
    EXPECT_EQ(points, source.Points.Bytes());
}

TEST(DataSeriesShared, ShareBytesClampsAndCopiesRawOwners)
{
    const QByteArray owner("0123456789");
    struct TCase { qsizetype offset, count; const char* expected; };
    // The range is cut to the owner's 10 bytes. From offset 8 a count of 50 leaves "89". Offset -4
    // becomes 0 with the count still 2, which gives "01". An offset past the end or a negative
    // count gives no bytes.
    const TCase cases[] = {{0, 10, "0123456789"}, {2, 3, "234"}, {8, 50, "89"}, {-4, 2, "01"}, {12, 3, ""}, {3, -1, ""}};
    for (const TCase& c : cases) {
        TMemoryStream m;
        m.ShareBytes(owner, c.offset, c.count);
        EXPECT_EQ(m.Bytes(), QByteArray(c.expected)) << c.offset << ' ' << c.count;
        EXPECT_EQ(m.Position(), 0);
    }
    static const char raw[] = "abcdef";
    TMemoryStream m;
    // fromRawData makes a QByteArray that only points at the caller's memory, so sharing it would
    // not keep the bytes alive.
    m.ShareBytes(QByteArray::fromRawData(raw, 6), 1, 3);
    EXPECT_EQ(m.Bytes(), QByteArray("bcd"));
    EXPECT_NE(m.ConstData(), raw + 1);  // an owner that owns nothing is copied
    // The write replaces the byte at position 1 and leaves the length at 3. It goes to the
    // stream's own copy, as the array behind the owner is constant.
    m.Seek(1);
    m.Write("X", 1);
    EXPECT_EQ(m.Bytes(), QByteArray("bXd"));
}
