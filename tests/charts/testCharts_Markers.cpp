// Markers: the marker file (round trip, seconds and milliseconds, missing sections, a hostile
// TotalCount, a save that keeps the previous version) and the flags of the marker bar.
#include "chartsTestHelpers.h"

#include "unitCore_IniFile.h"
#include "unitExChart_Markers.h"
#include "unitMarkers.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace chartstest;

namespace {

// Builds a marker from UTF-8 text. The description is derived from the name, so a reloaded marker
// can be checked against a known text. An end of 0 is used for markers without an end. Index is
// not set here; the tests check the value that loading gives it.
TMarkerData marker(const char* name, TChartTime begin, TChartTime end, int status = markerstatus::Shown)
{
    TMarkerData d;
    d.Name = QString::fromUtf8(name);
    d.Description = QStringLiteral("описание ") + d.Name;
    d.Begin = begin;
    d.End = end;
    d.Status = status;
    return d;
}

}  // namespace

// Follows three markers through a rename, a toggle and a deletion, with a save after each step.
// The reloaded list must be the second and third markers in their changed form.
TEST(Markers, RoundTripAddEditToggleDeleteReload)
{
    const QString path = testsupport::scratchDir(QStringLiteral("markers-rt")) + QStringLiteral("/m.vl.marker");
    TStorageMarkerList list;
    list.Add()->Data = marker("Спуск", At(2025, 4, 11, 8, 0, 0, 250), At(2025, 4, 11, 9));
    list.Add()->Data = marker("КВД", At(2025, 4, 11, 12), 0);
    // Starts with status 0, hidden, so that the toggle below has to switch it on.
    list.Add()->Data = marker("Подъём", At(2025, 4, 12, 7), At(2025, 4, 12, 8), 0);
    ASSERT_EQ(list.Save(path), markercode::kOk);

    // Edit, toggle, delete, each saved at once as the window does.
    list.Get(1)->Data.Name = QStringLiteral("КВД-2");
    ASSERT_EQ(list.Save(path), markercode::kOk);
    // The exclusive or flips only the Shown bit and leaves other status bits alone: here 0 becomes
    // Shown.
    list.Get(2)->Data.Status ^= markerstatus::Shown;
    ASSERT_EQ(list.Save(path), markercode::kOk);
    list.Delete(0);
    list.Delete(7);  // out of range: ignored
    ASSERT_EQ(list.Save(path), markercode::kOk);

    TStorageMarkerList back;
    back.Load(path);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Get(0)->Data.Name, QStringLiteral("КВД-2"));
    EXPECT_EQ(back.Get(0)->Data.Begin, At(2025, 4, 11, 12));
    EXPECT_EQ(back.Get(0)->Data.End, 0);
    // Indexes follow the position in the file: this marker was second, and after the deletion and
    // save it is the first, index 0.
    EXPECT_EQ(back.Get(0)->Data.Index, 0);
    EXPECT_EQ(back.Get(1)->Data.Status & markerstatus::Shown, markerstatus::Shown);
    EXPECT_EQ(back.Get(1)->Data.Description, QStringLiteral("описание Подъём"));
    EXPECT_EQ(back.Get(5), nullptr);
    // The version before the last save is kept.
    TStorageMarkerList previous;
    // The last save came after the deletion, so the version before it still holds all three
    // markers.
    previous.Load(path + QStringLiteral(".bak"));
    EXPECT_EQ(previous.Count(), 3);
}

TEST(Markers, FileLayoutSecondsAndMilliseconds)
{
    const QString path = testsupport::scratchDir(QStringLiteral("markers-layout")) + QStringLiteral("/m.vl.marker");
    TMarkerList list;
    // Times are in milliseconds and stored as two keys, whole seconds and the rest: 1234567
    // becomes Begin=1234 and BeginSS=567, 7654321 becomes End=7654 and EndSS=321.
    list.Add()->Data = marker("A", 1234567, 7654321, 1);
    ASSERT_EQ(list.Save(path), 0);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("common"), QStringLiteral("TotalCount")), 1);
    struct Case { const char* key; int value; } cases[] = {
        {"Begin", 1234}, {"BeginSS", 567}, {"End", 7654}, {"EndSS", 321}, {"Status", 1}};
    // Sections are numbered from 1, so the first marker is in marker.1. The default of -1 equals
    // none of the expected values, which makes a missing key fail.
    for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger(QStringLiteral("marker.1"), QLatin1String(c.key), -1), c.value) << c.key;
}

TEST(Markers, LoadWalksOnlyTheSectionsThatExist)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("markers-load"));
    // A loaded marker's Index comes from its section number less one, not from its place in the
    // list: marker.5 is the only one loaded in the second case and has index 4.
    struct Case { const char* text; int count; const char* firstName; int firstIndex; } cases[] = {
        // TotalCount 3 with the second section missing: two markers.
        {"[common]\nTotalCount=3\n[marker.1]\nName=a\n[marker.3]\nName=c\n", 2, "a", 0},
        // A hostile count costs nothing and loads what is there.
        {"[common]\nTotalCount=2000000000\n[marker.5]\nName=e\nBegin=10\nBeginSS=5\n", 1, "e", 4},
        // Sections past TotalCount are not markers.
        {"[common]\nTotalCount=1\n[marker.1]\nName=a\n[marker.2]\nName=b\n", 1, "a", 0},
        {"[common]\nTotalCount=-4\n[marker.1]\nName=a\n", 0, "", 0},
        {"[marker.1]\nName=a\n", 0, "", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir + QStringLiteral("/m%1.vl.marker").arg(++n);
        ASSERT_TRUE(testsupport::writeAll(path, QByteArray(c.text)));
        TMarkerList list;
        list.Load(path);
        ASSERT_EQ(list.Count(), c.count) << c.text;
        // With no markers there is no first one to look at, and Get(0) must not be dereferenced.
        if (c.count == 0) continue;
        EXPECT_EQ(list.Get(0)->Data.Name, QLatin1String(c.firstName));
        EXPECT_EQ(list.Get(0)->Data.Index, c.firstIndex);
    }
    TMarkerList list;
    // A file that does not exist loads as an empty list.
    list.Load(dir + QStringLiteral("/missing.vl.marker"));
    EXPECT_EQ(list.Count(), 0);
}

TEST(Markers, ACarriageReturnInsideALineSavesAndLoadsBackTheSame)
{
    // A hand-edited (or damaged) file: CRs that end no line, in a name, a description and a number.
    const QString dir = testsupport::scratchDir(QStringLiteral("markers-cr"));
    const QString path = dir + QStringLiteral("/m.vl.marker"), saved = dir + QStringLiteral("/saved.vl.marker");
    ASSERT_TRUE(testsupport::writeAll(path, "[common]\r\nTotalCount=1\r\n[marker.1]\r\nName=\"two\rparts\r\n"
                                            "Description=a\r\rb\r\nBegin=10\r5\r\nStatus=1\r\n"));
    TMarkerList list;
    ASSERT_EQ(list.Load(path), 1);  // "10 5" is no time: that marker is left out
    ASSERT_TRUE(testsupport::writeAll(path, "[common]\r\nTotalCount=1\r\n[marker.1]\r\nName=\"two\rparts\r\n"
                                            "Description=a\r\rb\r\nBegin=10\r\nStatus=1\r\n"));
    ASSERT_EQ(list.Load(path), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0)->Data.Name, QStringLiteral("\"two parts"));
    EXPECT_EQ(list.Get(0)->Data.Description, QStringLiteral("a  b"));
    ASSERT_EQ(list.Save(saved), markercode::kOk);
    TMarkerList back;
    ASSERT_EQ(back.Load(saved), 0);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->Data, list.Get(0)->Data);
}

TEST(Markers, TimesThatCannotBeHeldLeaveTheMarkerOut)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("markers-range"));
    // The limits written out by hand, not taken from the code: INT64 max 9223372036854775807 ms, and
    // the earliest time whose seconds × 1000 still fit, -9223372036854775000 ms.
    constexpr TChartTime kMax = 9223372036854775807LL;
    constexpr TChartTime kEarliest = -9223372036854775000LL;
    struct Case { const char* begin; const char* beginSS; const char* end; const char* endSS; bool kept; TChartTime b, e; } cases[] = {
        {"9223372036854775807", "0", "0", "0", false, 0, 0},        // the file: seconds far past the limit
        {"9223372036854775807", "807", "1", "0", false, 0, 0},
        {"-9223372036854775808", "0", "0", "0", false, 0, 0},
        {"9223372036854776", "0", "0", "0", false, 0, 0},           // first second over the limit
        {"9223372036854775", "808", "0", "0", false, 0, 0},         // one millisecond over
        {"-9223372036854775", "-1", "0", "0", false, 0, 0},         // one millisecond before the earliest
        {"-9223372036854775", "-808", "0", "0", false, 0, 0},       // INT64 min: could not be written back
        {"0", "0", "9223372036854775", "9223372036854775807", false, 0, 0},  // End's milliseconds
        {"99999999999999999999", "0", "0", "0", false, 0, 0},      // no 64-bit number at all
        {"9223372036854775", "807", "-9223372036854775", "0", true, kMax, kEarliest},  // the edges that fit
        {"-9223372036854774", "-1000", "9223372036854774", "1807", true, kEarliest, kMax},
        {"1234", "567", "", "", true, 1234567, 0},                   // missing keys count as 0
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir + QStringLiteral("/m%1.vl.marker").arg(++n);
        // A good marker on each side: only the bad one goes.
        const QByteArray text = QByteArray("[common]\nTotalCount=3\n[marker.1]\nName=first\nBegin=1\n") +
                                "[marker.2]\nName=mid\nBegin=" + c.begin + "\nBeginSS=" + c.beginSS + "\nEnd=" + c.end +
                                "\nEndSS=" + c.endSS + "\n[marker.3]\nName=last\nEnd=2\n";
        ASSERT_TRUE(testsupport::writeAll(path, text));
        TMarkerList list;
        EXPECT_EQ(list.Load(path), c.kept ? 0 : 1) << text.constData();
        ASSERT_EQ(list.Count(), c.kept ? 3 : 2) << text.constData();
        EXPECT_EQ(list.Get(0)->Data.Name, QStringLiteral("first"));
        EXPECT_EQ(list.Get(0)->Data.Begin, 1000);
        EXPECT_EQ(list.Get(list.Count() - 1)->Data.Name, QStringLiteral("last"));
        EXPECT_EQ(list.Get(list.Count() - 1)->Data.End, 2000);
        EXPECT_EQ(list.Get(list.Count() - 1)->Data.Index, 2);
        if (!c.kept) continue;
        EXPECT_EQ(list.Get(1)->Data.Begin, c.b) << text.constData();
        EXPECT_EQ(list.Get(1)->Data.End, c.e) << text.constData();
        // The edge values go back to the file and read back unchanged.
        ASSERT_EQ(list.Save(path), markercode::kOk);
        TMarkerList back;
        EXPECT_EQ(back.Load(path), 0);
        ASSERT_EQ(back.Count(), 3);
        EXPECT_EQ(back.Get(1)->Data, list.Get(1)->Data);
    }
}

TEST(Markers, FailedSaveKeepsTheMarkerFileAndSaysSo)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("markers-fail"));
    const QString path = dir + QStringLiteral("/m.vl.marker");
    TMarkerList list;
    list.Add()->Data = marker("keep", 1000, 2000);
    // The first save has no earlier version to keep, so it succeeds before the ".bak" path is
    // blocked. The inner folder x makes that blocking folder non-empty, so a plain removal cannot
    // clear it.
    ASSERT_EQ(list.Save(path), 0);
    // A folder in the place of the ".bak": the previous version cannot be kept, nothing is replaced.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".bak/x")));
    // The name now differs between memory and disk, so the reload shows which version the failed
    // save left behind.
    list.Get(0)->Data.Name = QStringLiteral("new");
    EXPECT_NE(list.Save(path), 0);
    TMarkerList back;
    back.Load(path);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->Data.Name, QStringLiteral("keep"));
    // A file in a folder that does not exist cannot be written.
    EXPECT_EQ(list.Save(dir + QStringLiteral("/no/such/folder/m.vl.marker")), markercode::kWriteFailed);
}

TEST(Markers, AFullDiskKeepsTheMarkerFileAndSaysSo)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString dir = testsupport::scratchDir(QStringLiteral("markers-fulldisk"));
    const QString path = dir + QStringLiteral("/m.vl.marker");
    TMarkerList list;
    list.Add()->Data = marker("keep", 1000, 2000);
    ASSERT_EQ(list.Save(path), markercode::kOk);
    const QByteArray before = testsupport::readAll(path);
    // Two more markers make the file longer: the disk fills before none, half or all of the old
    // length is written. The failure is seen before the previous version is copied to ".bak".
    list.Add()->Data = marker("second", 3000, 4000);
    list.Add()->Data = marker("third", 5000, 6000);
    for (const qint64 limit : {qint64(0), qint64(before.size() / 2), qint64(before.size())}) {
        SCOPED_TRACE(limit);
        int rc = markercode::kOk;
        {
            testsupport::FileSizeLimit guard(limit);
            rc = list.Save(path);
        }
        EXPECT_EQ(rc, markercode::kWriteFailed);
        EXPECT_EQ(testsupport::readAll(path), before);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"m.vl.marker"});
    }
    TMarkerList back;
    back.Load(path);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->Data.Name, QStringLiteral("keep"));
}

TEST(MarkerBar, FlagsShareAPixelAndSkipMarkersOutsideTheWindow)
{
    TMarkerFlagInput in;
    in.Plot = TChartRect{100, 20, 900, 420};
    in.Window = TExChartInterval(0, 800000);  // 1 px = 1000 ms
    in.PixelsPerMs = 0.001;
    // A flag's position is AxisStart plus its begin time in pixels: 100000 ms gives 100 + 100 =
    // 200, and 500000 ms gives 600.
    in.AxisStart = 100;
    in.TextHeight = 12;
    // A fixed 7 px a character keeps the layout independent of the installed fonts.
    in.TextWidth = [](const QString& s) { return int(s.size()) * 7; };

    // The two begin 1 ms apart, a thousandth of a pixel, so they share one flag and their names
    // are joined in its label.
    const TMarkerData a = marker("one", 100000, 0), b = marker("two", 100001, 0);
    // The begin time alone decides: "early" gets no flag although its end lies inside the window.
    const TMarkerData outside = marker("late", 900000, 850000), before = marker("early", -5000, 400000);
    // Fifteen characters: the label keeps the first twelve and adds an ellipsis. A name of exactly
    // twelve after trimming, as checked below, stays whole.
    const TMarkerData longName = marker("пятнадцатьбукв!", 500000, 0);
    std::vector<TExChartMarker> flags;
    const TChartRect bar = LayoutMarkerFlags(in, {&a, &b, &outside, &before, &longName}, flags);
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].Pos, 200);
    EXPECT_EQ(flags[0].Markers.size(), 2u);
    EXPECT_EQ(flags[0].Label, QStringLiteral("one \u2022 two"));
    EXPECT_EQ(flags[1].Pos, 600);
    EXPECT_EQ(flags[1].Label, QStringLiteral("пятнадцатьбу\u2026"));
    // One row: the bar shrinks to it.
    EXPECT_EQ(bar.Top, 20);
    EXPECT_EQ(bar.Height(), 12 + 8);
    EXPECT_EQ(markertext::ShortName(QStringLiteral("  twelve chars  ")), QStringLiteral("twelve chars"));

    std::vector<TExChartMarker> none;
    // With no flag to show, the bar is an empty rectangle and takes no room from the plot.
    EXPECT_TRUE(LayoutMarkerFlags(in, {&outside}, none).IsEmpty());
    EXPECT_TRUE(none.empty());
}

TEST(MarkerBar, CrowdedFlagsGoToFurtherRowsAndStayInsideTheBar)
{
    TMarkerFlagInput in;
    in.Plot = TChartRect{0, 0, 400, 1000};
    in.Window = TExChartInterval(0, 400000);
    in.PixelsPerMs = 0.001;
    in.TextHeight = 10;
    in.SizePercent = 50;
    // Every label is 80 px wide while the first five markers are only 20 px apart, so their flags
    // cannot all fit in one row.
    in.TextWidth = [](const QString&) { return 80; };
    std::vector<TMarkerData> ms;
    for (int i = 0; i < 5; ++i) ms.push_back(marker("m", 100000 + i * 20000, 0));
    // This marker begins 1 px before the end of the window, so its box has to be placed further
    // left to stay inside the plot.
    ms.push_back(marker("end", 399000, 0));
    std::vector<const TMarkerData*> ptrs;
    // The pointers are taken only once the vector is complete; adding a marker later could move
    // its elements and leave them dangling.
    for (const auto& m : ms) ptrs.push_back(&m);
    std::vector<TExChartMarker> flags;
    const TChartRect bar = LayoutMarkerFlags(in, ptrs, flags);
    ASSERT_EQ(flags.size(), 6u);
    int rows = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        // Rows count from 0, so the highest row plus one is the number of rows used.
        rows = std::max(rows, flags[i].Row + 1);
        EXPECT_LE(flags[i].Box.Right, in.Plot.Right) << i;
        for (size_t j = 0; j < i; ++j) {
            if (flags[i].Row != flags[j].Row) continue;
            // Two boxes in one row are apart when one starts at or after the other's right edge;
            // touching is allowed.
            EXPECT_TRUE(flags[i].Box.Left >= flags[j].Box.Right || flags[j].Box.Left >= flags[i].Box.Right) << i << " " << j;
        }
    }
    EXPECT_GT(rows, 1);
    // Each row takes the text height plus 8 px, so two rows would make a bar of 36 px.
    EXPECT_EQ(bar.Height(), rows * (10 + 8));
}
