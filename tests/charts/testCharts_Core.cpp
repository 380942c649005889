// The chart core: time helpers, the view (align, zoom, scroll, pan), the time axis with its ticks and
// labels, the cursor and the mouse and wheel rules.
#include "chartsTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace chartstest;

namespace {

std::vector<TExChartAxisMark> marksOf(const TExChart& c, int kind)
{
    std::vector<TExChartAxisMark> out;
    for (const auto& m : c.AxisTime.Marks)
        if (m.Kind == kind) out.push_back(m);
    return out;
}

}  // namespace

TEST(ChartTime, IntervalBoundsAndRounding)
{
    TExChartInterval i;
    EXPECT_EQ(i.Begin(), -1);
    EXPECT_EQ(i.End(), -1);
    i.Set(10, 20);
    EXPECT_TRUE(i.Contains(10));
    EXPECT_TRUE(i.Contains(20));
    EXPECT_FALSE(i.Contains(21));

    struct Case { TChartTime t, hourStart, nextHour; } cases[] = {
        {At(2025, 3, 1, 10, 20), At(2025, 3, 1, 10), At(2025, 3, 1, 11)},
        {At(2025, 3, 1, 13, 0), At(2025, 3, 1, 13), At(2025, 3, 1, 14)},
        // The last hour of a day rounds up to the day's last millisecond.
        {At(2025, 3, 1, 23, 30), At(2025, 3, 1, 23), At(2025, 3, 1, 23, 59, 59, 999)},
        // Before 2000 (negative times) the rounding still goes down.
        {At(1999, 12, 31, 22, 10), At(1999, 12, 31, 22), At(1999, 12, 31, 23)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(charttime::HourStart(c.t), c.hourStart);
        EXPECT_EQ(charttime::NextHour(c.t), c.nextHour);
    }
    EXPECT_EQ(charttime::DayEnd(At(2025, 3, 1, 5)), At(2025, 3, 1, 23, 59, 59, 999));
}

TEST(ChartView, AlignTimeAndEmptyData)
{
    TChartFixture f;
    TExChartSensor* s = f.AddSensor();
    s->AddPoint(1, At(2025, 3, 1, 10, 20));
    s->AddPoint(2, At(2025, 3, 1, 13, 5));
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    EXPECT_EQ(f.chart.Window.Begin(), At(2025, 3, 1, 10));
    EXPECT_EQ(f.chart.Window.End(), At(2025, 3, 1, 14));

    f.chart.AxisTime.AlignTime = false;
    f.chart.ResetView();
    EXPECT_EQ(f.chart.Window.Begin(), At(2025, 3, 1, 10, 20));
    EXPECT_EQ(f.chart.Window.End(), At(2025, 3, 1, 13, 5));

    // Without points the range stays its empty sentinel and the window is kept as it was.
    TChartFixture empty;
    const TExChartInterval before = empty.chart.Window;
    empty.chart.RecalcDataRange();
    EXPECT_EQ(empty.chart.DataRange.Begin(), 0x00FFFFFFFFFFFFFFLL);
    EXPECT_EQ(empty.chart.DataRange.End(), 0);
    empty.chart.ResetView();
    EXPECT_EQ(empty.chart.Window.Begin(), before.Begin());
    EXPECT_EQ(empty.chart.Window.End(), before.End());
    empty.chart.Render();  // and draws without trouble
}

TEST(ChartView, ZoomScrollCenter)
{
    TChartFixture f;
    const TChartTime b = At(2025, 3, 1, 10);
    struct Case { double p; TChartTime length; } cases[] = {{5, 110000}, {-5, 90000}, {0, 100000}, {2.5, 105000}};
    for (const auto& c : cases) {
        f.SetWindow(b, b + 100000);
        f.chart.Zoom(c.p);
        EXPECT_EQ(f.chart.Window.Length(), c.length) << c.p;
        EXPECT_EQ(f.chart.Window.Begin() + f.chart.Window.End(), 2 * b + 100000) << "stays centred";
    }

    f.chart.DataRange.Set(b, b + 1000000);
    f.SetWindow(b + 500000, b + 600000);
    f.chart.ScrollPercent(5);
    EXPECT_EQ(f.chart.Window.Begin(), b + 505000);
    f.chart.ScrollHome();
    EXPECT_EQ(f.chart.Window.Begin(), b);
    EXPECT_EQ(f.chart.Window.Length(), 100000);
    f.chart.ScrollEnd();
    EXPECT_EQ(f.chart.Window.End(), b + 1000000);
    f.chart.Center(b + 300000);
    EXPECT_EQ(f.chart.Window.Begin(), b + 250000);
    EXPECT_EQ(f.chart.Window.End(), b + 350000);
}

TEST(ChartView, EmptyWindowKeepsScaleAndDrawsNoTicks)
{
    TChartFixture f;
    f.SetWindow(At(2025, 3, 1, 10), At(2025, 3, 1, 11));
    const double ppm = f.chart.PixelsPerMs;
    f.chart.Window.Set(At(2025, 3, 1, 10), At(2025, 3, 1, 10));
    f.chart.Render();
    EXPECT_DOUBLE_EQ(f.chart.PixelsPerMs, ppm);
    EXPECT_TRUE(marksOf(f.chart, 0).empty());
    EXPECT_FALSE(f.chart.PointToTime(QPoint(f.chart.AxisTime.AxisRect.Left + 5, 10)));
}

TEST(ChartAxis, SubTicksStopBeforeTheNextHour)
{
    TChartFixture f(1000, 300);
    f.chart.Window.Set(At(2025, 3, 1, 10), At(2025, 3, 1, 12));
    f.chart.Render();
    std::vector<TChartTime> mains, subs;
    for (const auto& m : marksOf(f.chart, 0)) mains.push_back(m.Time);
    for (const auto& m : marksOf(f.chart, 1)) subs.push_back(m.Time);
    EXPECT_EQ(mains, (std::vector<TChartTime>{At(2025, 3, 1, 10), At(2025, 3, 1, 11)}));
    EXPECT_EQ(subs, (std::vector<TChartTime>{At(2025, 3, 1, 10, 15), At(2025, 3, 1, 10, 30), At(2025, 3, 1, 10, 45),
                                             At(2025, 3, 1, 11, 15), At(2025, 3, 1, 11, 30), At(2025, 3, 1, 11, 45)}));
    // A step of 0 draws only the first tick.
    f.chart.AxisTime.MainTicks.Step = 0;
    f.chart.Render();
    EXPECT_EQ(marksOf(f.chart, 0).size(), 1u);
}

TEST(ChartAxis, OverlappingTimeLabelsAreSkipped)
{
    for (int direction : {0, 1}) {
        TChartFixture f(500, 500, direction);
        f.chart.SetShowScales(false);
        f.chart.Window.Set(At(2025, 3, 1, 0), At(2025, 3, 2, 0));
        f.chart.Render();
        const auto ticks = marksOf(f.chart, 0);
        const auto labels = marksOf(f.chart, 2);
        ASSERT_GT(ticks.size(), 10u) << direction;
        ASSERT_GE(labels.size(), 2u) << direction;
        EXPECT_LT(labels.size(), ticks.size()) << direction;
        // Labels never run into each other.
        for (size_t i = 1; i < labels.size(); ++i) EXPECT_GT(labels[i].Pos, labels[i - 1].Pos + 10) << direction;
    }
}

TEST(ChartAxis, DateLabelAgainAfterMidnight)
{
    TChartFixture f(900, 300);
    f.chart.Window.Set(At(2025, 3, 1, 22), At(2025, 3, 2, 2));
    f.chart.Render();
    const auto dates = marksOf(f.chart, 3);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0].Time, At(2025, 3, 1, 22));
    EXPECT_EQ(dates[0].Text, QStringLiteral("01/03/25"));
    EXPECT_EQ(dates[1].Time, At(2025, 3, 2, 0));
    EXPECT_EQ(dates[1].Text, QStringLiteral("02/03/25"));
    const auto times = marksOf(f.chart, 2);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times[0].Text, QStringLiteral("22:00:00"));  // whole-hour ticks need no milliseconds
}

TEST(ChartCursor, PointToTimeAndInterpolation)
{
    TChartFixture f;
    TExChartSensor* s = f.AddSensor();
    const TChartTime b = At(2025, 3, 1, 10);
    s->AddPoint(0, b);
    s->AddPoint(10, b + 10000);
    EXPECT_DOUBLE_EQ(s->Interpolate(b + 5000), 5.0);
    // Outside the points the end pairs are extended.
    EXPECT_DOUBLE_EQ(s->Interpolate(b + 20000), 20.0);
    EXPECT_DOUBLE_EQ(s->Interpolate(b - 10000), -10.0);

    TExChartSensor one;
    EXPECT_EQ(one.Interpolate(b), kChartNoValue);
    one.AddPoint(3, b);
    EXPECT_EQ(one.Interpolate(b), kChartNoValue) << "one point gives no value";
    TExChartSensor same;
    same.AddPoint(1, b);
    same.AddPoint(2, b);
    EXPECT_EQ(same.Interpolate(b + 1), kChartNoValue) << "two points at one time give no value";

    f.chart.AxisTime.AlignTime = false;
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    f.chart.Layout();
    const TChartRect& axis = f.chart.AxisTime.AxisRect;
    ASSERT_TRUE(f.chart.PointToTime(QPoint(axis.Left, 0)));
    EXPECT_EQ(f.chart.AxisTime.CursorTime, b);
    EXPECT_TRUE(f.chart.AxisTime.CursorInside);
    EXPECT_FALSE(f.chart.PointToTime(QPoint(axis.Left - 1, 0)));
    EXPECT_FALSE(f.chart.PointToTime(QPoint(axis.Right + 1, 0)));

    // The mouse in the middle gives every visible sensor its value there.
    f.chart.MouseMove(QPoint((axis.Left + axis.Right) / 2, f.chart.Sections.Item(0)->Rect.Top + 20));
    EXPECT_TRUE(s->Has(sensorflag::CursorValid));
    EXPECT_NEAR(s->CursorValue, 5.0, 0.1);
    EXPECT_EQ(f.chart.HoveredSection(), f.chart.Sections.Item(0));
}

TEST(ChartNavigation, ZoomAtPanAndZoomToRect)
{
    TChartFixture f;
    TExChartSensor* s = f.AddSensor();
    const TChartTime b = At(2025, 3, 1, 10);
    for (int i = 0; i <= 100; ++i) s->AddPoint(i, b + i * 36000);
    f.chart.AxisTime.AlignTime = false;
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    f.chart.Layout();
    const TChartRect axis = f.chart.AxisTime.AxisRect;
    const TChartRect sec = f.chart.Sections.Item(0)->Rect;

    // The time under the mouse stays under it.
    const QPoint at(axis.Left + axis.Width() / 4, sec.Top + 30);
    ASSERT_TRUE(f.chart.PointToTime(at));
    const TChartTime before = f.chart.AxisTime.CursorTime;
    f.chart.ZoomAt(at, -5);
    EXPECT_EQ(f.chart.Window.Length(), 3240000);
    ASSERT_TRUE(f.chart.PointToTime(at));
    EXPECT_NEAR(double(f.chart.AxisTime.CursorTime), double(before), 2.0 * f.chart.MsPerPixel);

    // Panning 100 px to the left moves the window 100 px later and the values with the mouse.
    f.chart.ResetView();
    f.chart.Layout();
    const TChartTime begin = f.chart.Window.Begin();
    const double low = s->Limits.Low;
    const double perPixel = (s->Limits.High - s->Limits.Low) / s->DrawHeight;
    f.chart.Pan(QPoint(axis.Left + 300, sec.Top + 50), QPoint(axis.Left + 200, sec.Top + 60));
    EXPECT_EQ(f.chart.Window.Begin(), begin + std::llround(100 * f.chart.MsPerPixel));
    EXPECT_NEAR(s->Limits.Low, low + 10 * perPixel, 1e-9);

    // A rectangle zooms time and values to its extent.
    f.chart.ResetView();
    f.chart.Layout();
    const double ms = f.chart.MsPerPixel;
    const TChartTime b0 = f.chart.Window.Begin();
    f.chart.ZoomToRect(QPoint(axis.Left + 400, sec.Top + 100), QPoint(axis.Left + 100, sec.Top + 40));
    EXPECT_EQ(f.chart.Window.Begin(), b0 + std::llround(100 * ms));
    EXPECT_EQ(f.chart.Window.End(), b0 + std::llround(400 * ms));
    EXPECT_LT(s->Limits.High - s->Limits.Low, 100.0);
}

TEST(ChartMouse, HitTestZonesAndWheel)
{
    TChartFixture f;
    TExChartSensor* s = f.AddSensor();
    const TChartTime b = At(2025, 3, 1, 10);
    s->AddPoint(0, b);
    s->AddPoint(100, b + 3600000);
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    f.chart.Render();
    const TChartRect axis = f.chart.AxisTime.AxisRect;
    const TChartRect sec = f.chart.Sections.Item(0)->Rect;
    const TChartRect label = s->LabelRect;
    ASSERT_FALSE(label.IsEmpty());

    EXPECT_EQ(f.chart.HitTest(QPoint(axis.Left + 10, axis.Top + 5)), charthit::Axis);
    EXPECT_EQ(f.chart.HitTest(QPoint(axis.Left + 10, sec.Top + 10)), charthit::AxisSpan);
    EXPECT_EQ(f.chart.HitTest(QPoint(label.Left + 2, label.Top + 10)), charthit::SensorLabel);
    EXPECT_EQ(f.chart.HitTest(QPoint(1, 1)), charthit::None);

    // Over the axis: the wheel scrolls by 5 %; with Ctrl it zooms.
    const TChartTime len = f.chart.Window.Length();
    const TChartTime begin = f.chart.Window.Begin();
    EXPECT_TRUE(f.chart.Wheel(Qt::NoModifier, QPoint(axis.Left + 10, axis.Top + 5), 5));
    EXPECT_EQ(f.chart.Window.Begin(), begin + len / 20);
    EXPECT_TRUE(f.chart.Wheel(Qt::ControlModifier, QPoint(axis.Left + 10, axis.Top + 5), -5));
    EXPECT_LT(f.chart.Window.Length(), len);
    EXPECT_FALSE(f.chart.Wheel(Qt::AltModifier, QPoint(axis.Left + 10, axis.Top + 5), 5));

    // Over a label: the values shift by 5 % of their range.
    const double low = s->Limits.Low, high = s->Limits.High;
    EXPECT_TRUE(f.chart.Wheel(Qt::NoModifier, QPoint(label.Left + 2, label.Top + 10), 5));
    EXPECT_DOUBLE_EQ(s->Limits.Low, low + (high - low) * 0.05);

    // Over the plot inside the data: time and the section's values zoom together.
    f.chart.ResetView();
    f.chart.Layout();
    const double range = s->Limits.High - s->Limits.Low;
    const TChartTime len2 = f.chart.Window.Length();
    EXPECT_TRUE(f.chart.Wheel(Qt::NoModifier, QPoint(axis.Left + axis.Width() / 2, (sec.Top + sec.Bottom) / 2), 5));
    EXPECT_GT(f.chart.Window.Length(), len2);
    EXPECT_NEAR(s->Limits.High - s->Limits.Low, range * 1.1, 1e-9);

    // Hovering a label and selecting it.
    f.chart.Layout();
    f.chart.MouseMove(QPoint(s->LabelRect.Left + 2, s->LabelRect.Top + 10));
    f.chart.SelectHovered();
    EXPECT_TRUE(s->Selected());
}

TEST(ChartPicture, FixedSizePictureLeavesTheScreenImageAttached)
{
    TChartFixture f(640, 480);
    TExChartSensor* s = f.AddSensor();
    const TChartTime b = At(2025, 3, 1, 10);
    for (int i = 0; i < 50; ++i) s->AddPoint(i % 7, b + i * 60000);
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    const QImage thumb = f.chart.RenderPicture(1064, 800);
    EXPECT_EQ(thumb.size(), QSize(1064, 800));
    EXPECT_EQ(f.chart.Bitmap(), &f.image);
    EXPECT_EQ(f.chart.Width(), 640);
    EXPECT_EQ(f.chart.AxisTime.AxisRect.Right, 640 - 8);
    // Something of the line's colour is on the picture.
    bool line = false;
    for (int y = 0; y < thumb.height() && !line; ++y)
        for (int x = 0; x < thumb.width() && !line; ++x) line = thumb.pixel(x, y) == qRgb(0xFF, 0, 0);
    EXPECT_TRUE(line);
}

// A physical value and the raw code it comes from draw the same shape in one section: the physical
// line lies on top, whichever was added first.
TEST(ChartPicture, PhysicalLinesLieOverTheRawCodes)
{
    for (const bool physicalFirst : {true, false}) {
        TChartFixture f(400, 300);
        TExChartSensor* a = f.AddSensor();
        TExChartSensor* b = f.AddSensor();
        TExChartSensor* physical = physicalFirst ? a : b;
        TExChartSensor* raw = physicalFirst ? b : a;
        physical->SetFlag(sensorflag::Calibrated, true);
        physical->SetColor(0x0000FF);  // red (BGR)
        raw->SetColor(0xFF0000);       // blue
        const TChartTime t0 = At(2025, 3, 1, 10);
        for (int i = 0; i < 60; ++i) {
            physical->AddPoint(i, t0 + i * 60000);
            raw->AddPoint(1000 + 10 * i, t0 + i * 60000);
        }
        f.chart.RecalcDataRange();
        f.chart.ResetView();
        const QImage picture = f.chart.RenderPicture(400, 300);
        // The right half of the plot: the lines, none of the scales' texts.
        int red = 0, blue = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = picture.width() / 2; x < picture.width(); ++x) {
                red += picture.pixel(x, y) == qRgb(0xFF, 0, 0);
                blue += picture.pixel(x, y) == qRgb(0, 0, 0xFF);
            }
        EXPECT_GT(red, 100) << "physical added " << (physicalFirst ? "first" : "second");
        EXPECT_LT(blue, red / 10) << "physical added " << (physicalFirst ? "first" : "second");
    }
}

TEST(ChartNavigation, VerticalRunsTimeDownwards)
{
    TChartFixture f(500, 800, 1);
    TExChartSensor* s = f.AddSensor();
    const TChartTime b = At(2025, 3, 1, 10);
    s->AddPoint(0, b);
    s->AddPoint(100, b + 3600000);
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    f.chart.Render();
    const TChartRect axis = f.chart.AxisTime.AxisRect;
    const TChartRect sec = f.chart.Sections.Item(0)->Rect;
    EXPECT_EQ(axis.Left, 4);
    EXPECT_EQ(f.chart.PlotRect.Left, axis.Right + 2);
    EXPECT_EQ(f.chart.TimeToPixel(b), axis.Top);
    EXPECT_EQ(f.chart.TimeToPixel(f.chart.Window.End()), axis.Top + axis.Height());
    ASSERT_TRUE(f.chart.PointToTime(QPoint(sec.Left + 10, axis.Top)));
    EXPECT_EQ(f.chart.AxisTime.CursorTime, b);

    // Dragging 50 px up shows later times; dragging right moves the values with the mouse.
    const TChartTime begin = f.chart.Window.Begin();
    const double low = s->Limits.Low;
    f.chart.Pan(QPoint(sec.Left + 100, sec.Top + 200), QPoint(sec.Left + 120, sec.Top + 150));
    EXPECT_EQ(f.chart.Window.Begin(), begin + std::llround(50 * f.chart.MsPerPixel));
    EXPECT_LT(s->Limits.Low, low);

    // Selecting a sensor of another section keeps Shift+wheel from touching this one.
    f.chart.Sections.AddNew(0);
    TExChartSensor* other = f.AddSensor(2);
    other->AddPoint(1, b);
    other->AddPoint(2, b + 1000);
    other->SetFlag(sensorflag::Selected, true);
    f.chart.ResetView();
    f.chart.Layout();
    const double range = s->Limits.High - s->Limits.Low;
    const QPoint inside(f.chart.Sections.Item(0)->Rect.Left + 50, axis.Top + axis.Height() / 2);
    EXPECT_FALSE(f.chart.Wheel(Qt::ShiftModifier, inside, 5));
    EXPECT_EQ(s->Limits.High - s->Limits.Low, range);
}

// The time grid written into the image's rows puts exactly the pixels of the dotted pen: lines a few
// pixels apart (an hourly axis over weeks), in both directions, with the sections' own grids and
// frames under them, sections without a grid, a chart smaller than its image, a custom colour, and
// images the direct way does not write into.
TEST(ChartAxis, DirectGridDrawsTheSamePixelsAsTheDottedPen)
{
    struct Case {
        const char* name;
        int width, height, direction;
        int chartWidth, chartHeight;  // 0: the image's size
        int days;                     // window length
        QImage::Format format;
        bool secondWithoutGrid;
    };
    const Case cases[] = {
        {"horizontal, 1 hour a tick", 900, 500, 0, 0, 0, 2, QImage::Format_RGB32, false},
        {"horizontal, ticks 3-4 px apart", 1200, 601, 0, 0, 0, 40, QImage::Format_RGB32, true},
        {"vertical, ticks 3-4 px apart", 601, 1200, 1, 0, 0, 40, QImage::Format_ARGB32_Premultiplied, false},
        {"vertical, second section without grid", 700, 900, 1, 0, 0, 7, QImage::Format_ARGB32, true},
        {"chart smaller than its image", 900, 500, 0, 650, 333, 20, QImage::Format_RGB32, false},
        {"tiny chart", 120, 90, 0, 0, 0, 3, QImage::Format_RGB32, false},
        {"16-bit image (pen only)", 800, 400, 0, 0, 0, 10, QImage::Format_RGB16, false},
    };
    for (const auto& c : cases) {
        QImage images[2];
        for (int mode = 0; mode < 2; ++mode) {
            QImage image(c.width, c.height, c.format);
            image.fill(Qt::green);  // pixels the chart does not draw must stay as they were
            TExChart chart;
            chart.Attach(&image);
            chart.SetDirection(c.direction);
            chart.SetOpaque(false);
            if (c.chartWidth) {
                chart.SetWidth(c.chartWidth);
                chart.SetHeight(c.chartHeight);
            }
            chart.Sections.AddNew(60);
            chart.Sections.AddNew(40);
            chart.Sections.Item(1)->ShowGrid = !c.secondWithoutGrid;
            chart.Colors.SetValue(QStringLiteral("MainGrid"), 0x4080C0);
            const TChartTime begin = At(2025, 3, 1, 0);
            chart.Window.Set(begin, begin + TChartTime(c.days) * 86400000);
            chart.Grid = mode == 0 ? TExChart::GridMode::Direct : TExChart::GridMode::Pen;
            chart.Render();
            images[mode] = image;
        }
        int differ = 0;
        for (int y = 0; y < images[0].height(); ++y)
            for (int x = 0; x < images[0].width(); ++x) differ += images[0].pixel(x, y) != images[1].pixel(x, y);
        EXPECT_EQ(differ, 0) << c.name;
        // The grid is there at all.
        int dots = 0;
        QImage probe(1, 1, c.format);  // the grid colour as this format keeps it
        probe.fill(ToQColor(0x4080C0));
        const QRgb grid = probe.pixel(0, 0);
        for (int y = 0; y < images[0].height(); ++y)
            for (int x = 0; x < images[0].width(); ++x) dots += images[0].pixel(x, y) == grid;
        EXPECT_GT(dots, 100) << c.name;
    }
}

TEST(ChartTime, LabelTextsDependOnlyOnWhatTheMaskShows)
{
    using charttime::MaskDependence;
    struct Case { const char* mask; MaskDependence dependence; } cases[] = {
        {"dd/mm/yy", MaskDependence::Day},
        {"dddd d mmmm yyyy", MaskDependence::Day},
        {"hh:nn:ss.zzz", MaskDependence::TimeOfDay},
        {"h:nn a/p", MaskDependence::TimeOfDay},
        {"h:nn am/pm", MaskDependence::Moment},  // the m of the marker counts as a date element
        {"tt", MaskDependence::TimeOfDay},
        {"hh:mm", MaskDependence::Moment},  // m after h is minutes, but taken as a date element
        {"dd/mm/yy hh:nn", MaskDependence::Moment},
        {"c", MaskDependence::Moment},
        {"'hour' dd", MaskDependence::Day},
        {"\"day\" hh", MaskDependence::TimeOfDay},
        {"dd 'h", MaskDependence::Moment},  // an unclosed quote
        {"", MaskDependence::Day},
    };
    for (const auto& c : cases) {
        const QString mask = QString::fromUtf8(c.mask);
        EXPECT_EQ(charttime::DependenceOf(mask), c.dependence) << c.mask;
        // Cached or not, every text is the formatted one: times hours and minutes apart over
        // days, both directions, before and after 2000.
        charttime::TLabelTexts texts(mask);
        for (TChartTime start : {At(2025, 3, 1, 0), At(1999, 12, 30, 22, 30)}) {
            for (int i = 0; i < 300; ++i) {
                const TChartTime t = start + TChartTime(i) * 3600000 * 7 / 4 + (i % 3) * 61001;
                ASSERT_EQ(texts.Text(t), charttime::Format(mask, t)) << c.mask << " " << i;
            }
            for (int i = 300; i > 0; --i) {
                const TChartTime t = start + TChartTime(i) * 900000;
                ASSERT_EQ(texts.Text(t), charttime::Format(mask, t)) << c.mask << " " << i;
            }
        }
    }
}
