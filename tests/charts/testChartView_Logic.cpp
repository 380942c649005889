// The chart window's rules as tables: mouse modes, cursor cursors, enabled actions, texts, section
// sizes, settings applied to a chart, the files beside a measurement and the thumbnail.
#include "chartsTestHelpers.h"

#include "unitChartView_Logic.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QImageReader>

using namespace chartstest;
using namespace chartview;

// Pins the press rules as data: not ready gives kNone, and a press while placing stays kPlacing
// whatever the button or position. Otherwise the left button pans if the point is in both the plot
// and the data, while the right button needs just the plot, so a zoom rectangle may start beside
// the data.
TEST(ChartViewRules, PressModes)
{
    struct Case { bool ready; int mode; Qt::MouseButton button; bool inPlot; bool inData; int expected; } cases[] = {
        {false, kNone, Qt::LeftButton, true, true, kNone},
        {true, kNone, Qt::LeftButton, true, true, kPanning},
        {true, kNone, Qt::LeftButton, true, false, kNone},
        {true, kNone, Qt::LeftButton, false, true, kNone},
        {true, kNone, Qt::RightButton, true, false, kZoomRect},
        {true, kNone, Qt::RightButton, false, false, kNone},
        {true, kNone, Qt::MiddleButton, true, true, kNone},
        {true, kPlacing, Qt::LeftButton, true, true, kPlacing},
        {true, kPlacing, Qt::RightButton, false, false, kPlacing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PressMode(c.ready, c.mode, c.button, c.inPlot, c.inData), c.expected)
            << c.ready << c.mode << int(c.button) << c.inPlot << c.inData;
    // Leaving drops a pan or a zoom rectangle, but placing a cursor survives it, so the user can
    // move out of the chart and come back to click.
    struct Leave { int mode, expected; } leaves[] = {{kNone, kNone}, {kPanning, kNone}, {kZoomRect, kNone}, {kPlacing, kPlacing}};
    for (const auto& l : leaves) EXPECT_EQ(LeaveMode(l.mode), l.expected);
    // One side longer than 32 pixels is enough, in either direction: (50,50) to (50,17) spans 0 by
    // 33 and passes, while (10,10) to (-20,40) spans 30 by 30 and fails.
    struct Rect { QPoint a, b; bool accepted; } rects[] = {
        {{0, 0}, {32, 32}, false}, {{0, 0}, {33, 0}, true}, {{50, 50}, {50, 17}, true}, {{10, 10}, {-20, 40}, false}};
    for (const auto& r : rects) EXPECT_EQ(ZoomRectAccepted(r.a, r.b), r.accepted);
    // The sign flips on purpose of the zoom rule: a notch of +120 gives -5, and a negative
    // percentage shortens the window in TExChart::Zoom, so that notch zooms in.
    EXPECT_EQ(WheelStep(120), -5);
    EXPECT_EQ(WheelStep(-120), 5);
    EXPECT_EQ(WheelStep(0), 0);
}

// Walks one TCursorSlots through a whole session, so each step relies on the state left by the one
// before. ToggleSlot and PlaceClick return the mouse mode to go on with; Placing holds the number
// of the slot waiting for a click, and 0 means none. A slot value of 0 means empty.
TEST(ChartViewRules, CursorSlots)
{
    TCursorSlots s;
    // Slot 2 cannot be placed before slot 1.
    EXPECT_EQ(ToggleSlot(s, 2), kNone);
    EXPECT_EQ(s.Placing, 0);
    EXPECT_EQ(ToggleSlot(s, 1), kPlacing);
    EXPECT_EQ(s.Placing, 1);
    // A click outside the data ends placing and leaves the slot empty.
    EXPECT_EQ(PlaceClick(s, 5000, false), kNone);
    EXPECT_EQ(s.Slot1, 0);
    EXPECT_EQ(s.Placing, 0);
    ToggleSlot(s, 1);
    PlaceClick(s, 5000, true);
    EXPECT_EQ(s.Slot1, 5000);
    // Slot 2 is accepted now because slot 1 holds 5000; the same call at the start returned kNone.
    EXPECT_EQ(ToggleSlot(s, 2), kPlacing);
    PlaceClick(s, 9000, true);
    EXPECT_EQ(s.Slot2, 9000);
    // Pressed again while placing: cleared, placing stops.
    ToggleSlot(s, 2);
    EXPECT_EQ(ToggleSlot(s, 2), kNone);
    EXPECT_EQ(s.Slot2, 0);
    EXPECT_EQ(s.Slot1, 5000);
    // Slot 1 still holds 5000 here: the first press starts placing it again, the second empties
    // it.
    ToggleSlot(s, 1);
    ToggleSlot(s, 1);
    EXPECT_EQ(s.Slot1, 0);
}

TEST(ChartViewRules, EnabledActions)
{
    TCursorSlots none, one;
    one.Slot1 = 1000;
    // The expected flags are positional, so a change of field order in TActionState silently
    // changes what these rows mean. The third and fourth need a filled cursor slot; the last three
    // need a row below count, which is why row 0 of 0 and row -1 of 2 both leave them off.
    struct Case { bool ready; TCursorSlots cursors; int count; int row; TActionState expected; } cases[] = {
        {false, none, 0, -1, {false, true, false, false, false, false, false}},
        {true, none, 0, -1, {true, true, false, false, false, false, false}},
        {true, one, 0, -1, {true, true, true, true, false, false, false}},
        {true, none, 2, -1, {true, true, false, false, false, false, false}},
        {true, none, 2, 1, {true, true, false, false, true, true, true}},
        {true, one, 0, 0, {true, true, true, true, false, false, false}},
    };
    // The message prints just count and row, so the first three cases look alike ("0-1") when one
    // fails.
    for (const auto& c : cases) EXPECT_TRUE(Actions(c.ready, c.cursors, c.count, c.row) == c.expected) << c.count << c.row;
}

TEST(ChartViewRules, Texts)
{
    const TChartTime t = At(2025, 4, 11, 14, 5, 6, 78);
    EXPECT_EQ(CursorTimeText(t, true), QStringLiteral("11/04/2025 14:05:06.078"));
    EXPECT_EQ(CursorTimeText(t, false), QStringLiteral("---"));
    EXPECT_EQ(SlotText(0), QStringLiteral("---"));
    EXPECT_EQ(SlotText(t), QStringLiteral("11/04/2025 14:05:06.078"));
    TMarkerData m;
    m.Name = QStringLiteral("КВД");
    m.Begin = t;
    // The marker grid and the delete question give dates in the short format ("dd/mm/yy").
    EXPECT_EQ(MarkerTimeText(m), QStringLiteral("11/04/25 14:05:06.078"));
    // With End still at its default the marker was shown as a single moment; setting it turns the
    // same marker into a range.
    m.End = At(2025, 4, 12, 1);
    EXPECT_EQ(MarkerTimeText(m), QStringLiteral("11/04/25 14:05:06.078 - 12/04/25 01:00:00.000"));
    // The question leaves out the milliseconds that the grid text shows.
    EXPECT_EQ(DeleteQuestion(m), QStringLiteral("Диапазон с кодом работ\nКВД\nИнтервал : 11/04/25 14:05:06 - "
                                                "12/04/25 01:00:00\nВы уверены что желаете удалить эти данные?"));

    TExChartSensor s;
    s.Caption = QStringLiteral("Давление");
    s.UOM = QStringLiteral("МПа");
    s.ScaleConvert.Divisor = 1000;
    // The rows go from the strongest rule down: a hidden sensor shows its bare caption even inside
    // the data, then a cursor outside the data gives "---", then a missing value gives "-/-". With
    // the divisor of 1000, 12345 becomes 12.345 with its unit, while the raw 12345678 becomes
    // 12346, rounded to a whole number and without a unit.
    struct Case { bool visible; bool inData; double value; bool raw; const char* text; } cases[] = {
        {false, true, 12345, false, "Давление"},
        {true, false, 12345, false, "Давление :  ---"},
        {true, true, kChartNoValue, false, "Давление : -/-"},
        {true, true, 12345, false, "Давление : 12.345МПа"},
        {true, true, 12345678, true, "Давление : 12346"},
    };
    for (const auto& c : cases) {
        s.SetVisible(c.visible);
        s.CursorValue = c.value;
        EXPECT_EQ(SensorNodeText(s, c.inData, c.raw), QString::fromUtf8(c.text));
    }
}

TEST(ChartViewRules, SectionSizesAddUpToAtMostAHundred)
{
    TChartViewSettings s;
    SetSectionCount(s, 3);
    ASSERT_EQ(s.Sections.size(), 3u);
    for (const auto& v : s.Sections) EXPECT_EQ(v.Size, 33);
    // The cases share one settings object, so their order matters. Each size is capped by what the
    // other sections leave: 50 becomes 100 - 33 - 33 = 34, and after section 0 drops to 10, 90
    // becomes 100 - 10 - 33 = 57. A negative size becomes 0. Expected -1 marks an index out of
    // range, where the call just has to return.
    struct Case { int index, size, expected; } cases[] = {{0, 50, 34}, {0, 10, 10}, {1, 90, 57}, {2, -5, 0}, {9, 50, -1}};
    for (const auto& c : cases) {
        SetSectionSize(s, c.index, c.size);
        if (c.expected < 0) continue;
        EXPECT_EQ(s.Sections[size_t(c.index)].Size, c.expected) << c.index << " " << c.size;
    }
    // Changing the count shares the height out evenly again, discarding the uneven sizes 10, 57
    // and 0 set above.
    SetSectionCount(s, 4);
    for (const auto& v : s.Sections) EXPECT_EQ(v.Size, 25);
}

// Fewer sections: a sensor on a section that is gone moves to the last one (0, "the sensor's own
// section", stays; the chart's own section is bounded when the settings are applied).
TEST(ChartViewRules, FewerSectionsMoveTheirSensorsToTheLastOne)
{
    struct Case {
        int count;
        std::vector<int> before, after;
    } cases[] = {
        {3, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {2, {1, 2, 3, 0}, {1, 2, 2, 0}},
        {1, {1, 2, 3, 0}, {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        TChartViewSettings s;
        // Every case starts from three sections, so that the later call with c.count is the one
        // that shrinks the list.
        SetSectionCount(s, 3);
        for (size_t i = 0; i < c.before.size(); ++i) {
            TChartViewSensor e;
            e.MasterUID = std::uint32_t(i + 1);
            e.SectionID = c.before[i];
            s.Sensors.push_back(e);
        }
        SetSectionCount(s, c.count);
        std::vector<int> after;
        for (const TChartViewSensor& e : s.Sensors) after.push_back(e.SectionID);
        EXPECT_EQ(after, c.after) << c.count;
    }

    // Applied to a chart: a sensor whose entry names section 3 (or none, over a chart default of 2)
    // of a one-section chart is drawn in section 1.
    TChartFixture f;
    TChartViewSettings s;
    SetSectionCount(s, 1);
    TExChartSensor* a = f.AddSensor(1);
    TExChartSensor* b = f.AddSensor(2);
    // Distinct MasterUIDs keep the entries of the two sensors apart, as each entry below is tied
    // to its sensor by the copied key.
    a->Key.MasterUID = 0x10;
    b->Key.MasterUID = 0x20;
    for (auto [x, id] : {std::pair{a, 3}, std::pair{b, 0}}) {
        TChartViewSensor e;
        e.MasterUID = x->Key.MasterUID;
        e.SensorUID = x->Key.SensorUID;
        e.LocaleUID = x->Key.LocaleUID;
        e.Visible = true;
        e.SectionID = id;
        s.Sensors.push_back(e);
    }
    ApplySensors(f.chart, s);
    EXPECT_EQ(a->SectionID, 1);
    EXPECT_EQ(b->SectionID, 1);
}

// Covers both directions: settings pushed into a chart and its marker list, then a sensor's state
// stored back and carried to a second chart. The one Colors array serves two targets: index 0
// arrives in the chart's colours, index 9 in the marker list's.
TEST(ChartViewRules, SettingsAppliedToTheChartAndSensorsStored)
{
    TChartFixture f;
    TExChartMarkerList markers;
    TChartViewSettings s;
    s.Direction = 1;
    s.Colors[0].Value = 0x202020;
    s.Colors[9].Value = 0x123456;  // MarkerSelect
    s.AxisTime.ShowTime = false;
    s.Markers = {false, 30};
    ApplyChart(f.chart, s, &markers);
    EXPECT_EQ(f.chart.Direction(), 1);
    EXPECT_EQ(f.chart.Colors.Value(TkxChartInteriorColors::MainBack), 0x202020u);
    EXPECT_EQ(markers.Colors.Value(TExChartMarkerListColors::MarkerSelect), 0x123456u);
    EXPECT_FALSE(f.chart.AxisTime.ShowTime);
    EXPECT_EQ(f.chart.Sections.Count(), 2);  // none configured: two of 50 %
    EXPECT_FALSE(markers.Visible);
    EXPECT_EQ(markers.Size, 30);

    TExChart chart;
    TChartViewSensors view;
    view.Create(chart);
    TChartViewSettings t;
    // ApplySensors also writes to the settings: t starts without entries and comes back with one
    // for each of the view's sensors.
    ApplySensors(chart, t);
    ASSERT_EQ(t.Sensors.size(), 7u);  // entries made from the defaults
    EXPECT_FALSE(t.Sensors[6].Visible);  // "Резистивиметр"
    view.Pressure->SetVisible(false);
    view.Pressure->Color = 0x00AA00;
    // The edits above live in the sensor alone until StoreSensor copies them into its entry in t.
    // The fresh chart built next can get them from nowhere else, and Temperature checks that other
    // entries stay untouched.
    StoreSensor(t, *view.Pressure);
    TExChart again;
    TChartViewSensors view2;
    view2.Create(again);
    ApplySensors(again, t);
    EXPECT_FALSE(view2.Pressure->Visible());
    EXPECT_EQ(view2.Pressure->Color, 0x00AA00u);
    EXPECT_TRUE(view2.Temperature->Visible());
}

TEST(ChartViewFiles, CompanionsAndThumbnail)
{
    const TMeasureCompanions c = CompanionsOf(QStringLiteral("/d/x/2025/04/11-08-00-00.vl.data"));
    EXPECT_EQ(c.Picture, QStringLiteral("/d/x/2025/04/11-08-00-00.vl.img"));
    EXPECT_EQ(c.Marker, QStringLiteral("/d/x/2025/04/11-08-00-00.vl.marker"));
    // A name without the .vl.data ending has no companions, which shows as an empty path.
    EXPECT_TRUE(CompanionsOf(QStringLiteral("/d/x/other.csv")).Picture.isEmpty());

    TChartFixture f;
    TExChartSensor* s = f.AddSensor();
    for (int i = 0; i < 100; ++i) s->AddPoint(i % 7, At(2025, 4, 11, 0) + i * 60000);
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    // The window and the hidden scales differ from what ResetView and the defaults give, so the
    // checks after writing would notice a chart that was reset instead of restored.
    f.chart.Window.Set(At(2025, 4, 11, 0, 10), At(2025, 4, 11, 0, 20));
    f.chart.SetShowScales(false);
    const QString path = testsupport::scratchDir(QStringLiteral("chartview-thumb")) + QStringLiteral("/t.vl.img");
    // An empty string means success; a failure returns its text, as the path in a missing folder
    // shows at the end.
    ASSERT_EQ(WriteThumbnail(f.chart, path), QString());
    QImageReader reader(path);
    // The .img suffix names no image format, so the reader has to recognise the JPEG by its
    // content. The size is not in the proportions of the 800 by 400 chart.
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(133, 100));
    // The chart is left as it was.
    EXPECT_EQ(f.chart.Window.Begin(), At(2025, 4, 11, 0, 10));
    EXPECT_FALSE(f.chart.ShowScales());
    // The chart holds a pointer to the fixture's image, so after drawing the thumbnail it must
    // point there again, or later drawing would miss the screen image.
    EXPECT_EQ(f.chart.Bitmap(), &f.image);
    EXPECT_FALSE(WriteThumbnail(f.chart, QStringLiteral("/no/such/folder/t.vl.img")).isEmpty());
}
