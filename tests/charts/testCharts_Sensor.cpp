// Chart sensors and sections: limits and value navigation, the level-of-detail index, the section
// layout, grids, the scale number format, and the reduced line drawing against drawing every point.
#include "chartsTestHelpers.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <random>

using namespace chartstest;

// The sensor stands alone here, with no chart around it. Low and High follow the points as they
// are added, while UserMin and UserMax take part only through the bits in UserMode: with mode 0
// the range stays -3..9 even though -50 and 150 are set.
TEST(ChartSensor, LimitsFollowThePointsAndTheUserMode)
{
    TExChartSensor s;
    s.AddPoint(5, 100);
    s.AddPoint(-3, 200);
    s.AddPoint(9, 300);
    EXPECT_EQ(s.Limits.TimeMin, 100);
    EXPECT_EQ(s.Limits.TimeMax, 300);
    EXPECT_EQ(s.Limits.ValueMin, -3);
    EXPECT_EQ(s.Limits.ValueMax, 9);
    EXPECT_EQ(s.Limits.Low, -3);
    EXPECT_EQ(s.Limits.High, 9);

    s.Limits.UserMin = -50;
    s.Limits.UserMax = 150;
    struct Case { std::uint32_t mode; double low, high; } cases[] = {
        {0, -3, 9}, {limitmode::FixedLow, -50, 9}, {limitmode::FixedHigh, -3, 150},
        {limitmode::FixedLow | limitmode::FixedHigh, -50, 150}};
    for (const auto& c : cases) {
        s.Limits.UserMode = c.mode;
        // The limits are worked out again from the new mode here, so a case doesn't inherit Low or
        // High from the one before it.
        s.ResetLimits();
        EXPECT_EQ(s.Limits.Low, c.low) << c.mode;
        EXPECT_EQ(s.Limits.High, c.high) << c.mode;
    }
    // A fixed limit stops the wheel's shift.
    s.Limits.UserMode = limitmode::FixedLow;
    s.ResetLimits();
    s.ShiftValues(5);
    EXPECT_EQ(s.Limits.Low, -50);

    const TExChartPoint p = s.Point(1);
    EXPECT_EQ(p.Time, 200);
    EXPECT_EQ(p.Value, -3);
}

// Points arrive at times 300, 100 and 200 and must read back by index in time order, with value
// and tag still attached to their time. Interpolation relies on that order: 150 lies halfway
// between value 1 at 100 and value 2 at 200, giving 1.5.
TEST(ChartSensor, PointsOutOfOrderAreSortedForDrawing)
{
    TExChartSensor s;
    s.AddPoint(3, 300, 30);
    s.AddPoint(1, 100, 10);
    s.AddPoint(2, 200, 20);
    EXPECT_EQ(s.Point(0).Time, 100);
    EXPECT_EQ(s.Point(0).Tag, 10);
    EXPECT_EQ(s.Point(2).Value, 3);
    EXPECT_DOUBLE_EQ(s.Interpolate(150), 1.5);
}

// Compares RangeMinMax with a plain scan over random index ranges. The seed is fixed, so a failing
// range comes up again on the next run.
TEST(ChartSensor, IndexAnswersLikeAScan)
{
    TExChartSensor s;
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 1);
    double v = 0;
    const int n = 300000;
    for (int i = 0; i < n; ++i) s.AddPoint(v += step(rng), i);
    std::uniform_int_distribution<int> pick(0, n);
    for (int k = 0; k < 300; ++k) {
        int lo = pick(rng), hi = pick(rng);
        // Every third round caps the length at k, at most 297 points, and clamps to n so the end
        // stays valid. Round 0 gives lo equal to hi, so the empty range is always covered.
        if (k % 3 == 0) hi = std::min(n, lo + k);  // short ranges too
        if (lo > hi) std::swap(lo, hi);
        double mn = 0, mx = 0;
        // The range is half open: lo is included, hi is not, and hi may equal the point count. An
        // empty range returns false, and its minimum and maximum are then not looked at.
        const bool any = s.RangeMinMax(lo, hi, &mn, &mx);
        ASSERT_EQ(any, lo < hi);
        if (!any) continue;
        const auto& values = s.Values();
        const auto [a, b] = std::minmax_element(values.begin() + lo, values.begin() + hi);
        ASSERT_EQ(mn, *a) << lo << ".." << hi;
        ASSERT_EQ(mx, *b) << lo << ".." << hi;
    }
    // About 20 bytes a point, the index included.
    EXPECT_LT(double(s.MemoryBytes()) / n, 26.0);
}

TEST(ChartSensor, ValueZoomPanAndRect)
{
    TExChartSensor s;
    s.AddPoint(0, 0);
    s.AddPoint(100, 1000);
    s.Rect = TChartRect{50, 10, 450, 210};
    // No layout runs in this test, so the drawing size is set by hand. The height of 190 is the
    // 200 pixels of Rect less 5 at each end, which matches the 15..205 checked below.
    s.DrawWidth = 400;
    s.DrawHeight = 190;
    const TChartRect dr = s.DrawRect(0);
    EXPECT_EQ(dr.Top, 15);
    EXPECT_EQ(dr.Bottom, 205);

    // Zooming keeps the value under the point.
    const QPoint at(100, 100);
    const double before = s.ValueAtPixel(at.y(), 0);
    // A step of 10 widens the range from 100 to 120, a tenth of it for each end in total. The
    // point is not at mid-height, so the two ends must move by different amounts to keep its value
    // in place.
    s.ZoomValuesAt(at, 10);
    EXPECT_NEAR(s.Limits.High - s.Limits.Low, 120, 1e-9);
    EXPECT_NEAR(s.ValueAtPixel(at.y(), 0), before, 1e-9);

    // p = 0, a point outside, or no drawing height: nothing changes.
    const double low = s.Limits.Low, high = s.Limits.High;
    s.ZoomValuesAt(at, 0);
    // This point is left of Rect, whose left edge is 50.
    s.ZoomValuesAt(QPoint(10, 10), 10);
    EXPECT_EQ(s.Limits.Low, low);
    EXPECT_EQ(s.Limits.High, high);
    s.DrawHeight = 0;
    s.ZoomValuesAt(at, 10);
    s.PanValues(10);
    EXPECT_EQ(s.Limits.Low, low);
    s.DrawHeight = 190;

    s.ResetLimits();
    // 19 of 190 pixels is a tenth of the height, so a range of 100 shifts by 10 at both ends and
    // keeps its width.
    s.PanValues(19);
    EXPECT_NEAR(s.Limits.Low, 10, 1e-9);
    EXPECT_NEAR(s.Limits.High, 110, 1e-9);

    // The rectangle's extent becomes the range; an empty one becomes 0..1.
    s.ResetLimits();
    // 95 pixels up from the bottom is half the drawing height, hence the lower half of 0..100.
    s.ZoomValuesToRect(TChartRect{60, dr.Bottom - 95, 200, dr.Bottom});
    EXPECT_NEAR(s.Limits.Low, 0, 1e-9);
    EXPECT_NEAR(s.Limits.High, 50, 1e-9);
    s.ZoomValuesToRect(TChartRect{60, 100, 200, 100});
    EXPECT_EQ(s.Limits.Low, 0);
    EXPECT_EQ(s.Limits.High, 1);
}

TEST(ChartSections, LayoutHorizontalAndVertical)
{
    for (int direction : {0, 1}) {
        TChartFixture f(800, 600, direction);
        f.chart.Sections.Item(0)->Size = 50;
        f.chart.Sections.AddNew(50);
        // The argument counts sections from 1, while Sections.Item counts from 0: sensor c, added
        // with 2, ends up in Item(1).
        TExChartSensor* a = f.AddSensor(1);
        TExChartSensor* b = f.AddSensor(1);
        TExChartSensor* c = f.AddSensor(2);
        f.chart.Layout();
        const int th = f.chart.TextHeight;
        // Two columns, as many as the fuller section has sensors, not one for each of the three
        // sensors in the chart.
        EXPECT_EQ(f.chart.ScaleColumnWidth(), 2 * (th + 10));
        const TChartRect s1 = f.chart.Sections.Item(0)->Rect;
        const TChartRect s2 = f.chart.Sections.Item(1)->Rect;
        const TChartRect plot = f.chart.PlotRect;
        if (direction == 0) {
            // The first section is the lowest; two pixels between them.
            EXPECT_EQ(s1.Bottom, plot.Bottom);
            EXPECT_EQ(s2.Bottom, s1.Top - 2);
            EXPECT_EQ(s1.Height(), plot.Height() * 50 / 100);
            EXPECT_EQ(s1.Left, plot.Left + f.chart.ScaleColumnWidth());
            EXPECT_EQ(a->DrawHeight, s1.Height() - 10);
            // The second sensor's label takes the outer column. With a text height of 14 a column
            // is 24 wide, so the label runs from 53 to 34 pixels left of the section.
            EXPECT_EQ(b->LabelRect, (TChartRect{s1.Left - 2 * (th + 10) - 5, s1.Top + 5, s1.Left - 2 * (th + 10) + th, s1.Bottom - 5}));
        } else {
            EXPECT_EQ(s1.Left, plot.Left);
            EXPECT_EQ(s2.Left, s1.Right + 2);
            EXPECT_EQ(s1.Width(), plot.Width() * 50 / 100);
            EXPECT_EQ(s1.Top, plot.Top + f.chart.ScaleColumnWidth());
            EXPECT_EQ(a->DrawWidth, s1.Width() - 10);
        }
        EXPECT_EQ(a->IndexInSection, 1);
        EXPECT_EQ(b->IndexInSection, 2);
        EXPECT_EQ(c->IndexInSection, 1);
        EXPECT_EQ(c->Rect, s2);
    }

    TExChartSectionList list;
    TExChartSection* x = list.AddNew(60);
    TExChartSection* y = list.AddNew(30);
    EXPECT_EQ(x->ID, 1);
    EXPECT_EQ(y->ID, 2);
    // The sizes share 100 percent: x holds 60, so the 70 asked for is cut to 40.
    list.SetSize(y, 70);
    EXPECT_EQ(y->Size, 40);
    list.AddNew(10);
    // Three sections get 100 / 3 in whole numbers, 33 each, so the sizes add up to 99.
    list.MakeEqual();
    EXPECT_EQ(x->Size, 33);
    EXPECT_EQ(list.Find(3)->Size, 33);
}

TEST(ChartSections, StepGridZeroDrawsAsOne)
{
    auto render = [](int step) {
        TChartFixture f(400, 300);
        f.chart.Sections.Item(0)->StepGrid = step;
        f.chart.Window.Set(At(2025, 3, 1, 10), At(2025, 3, 1, 11));
        f.chart.Render();
        return f.image;
    };
    EXPECT_EQ(render(0), render(1));
    // Shows that the grid step does change the picture; without this the equality above would also
    // hold if the grid were never drawn.
    EXPECT_NE(render(1), render(3));
}

// The two decimals are dropped together when both are zero, not one by one: 1234.5 keeps its
// padded zero, while 999.999 rounds up to 1,000. A negative value that rounds to zero loses its
// sign.
TEST(ChartScales, NumberFormat)
{
    struct Case { double v; const char* text; } cases[] = {
        {0, "0"}, {100, "100"}, {1234.5, "1,234.50"}, {1234567.891, "1,234,567.89"}, {-2.25, "-2.25"},
        {0.004, "0"}, {-0.004, "0"}, {0.005, "0.01"}, {999.999, "1,000"}};
    for (const auto& c : cases) EXPECT_EQ(chartformat::ScaleNumber(c.v), QString::fromLatin1(c.text)) << c.v;
}

// The reduced drawing must put exactly the pixels on the image that drawing every point does.
TEST(ChartLines, ReductionDrawsTheSamePixelsAsEveryPoint)
{
    // Even steps with gaps; and the same with every third run of 5000 points a burst a
    // millisecond apart (columns of very different point counts).
    auto walk = [](bool bursts) {
        // Both walks start from the same seed and draw the same numbers, so their values are
        // identical and only the times differ.
        std::mt19937 rng(11);
        std::normal_distribution<double> step(0, 1);
        std::vector<std::pair<TChartTime, double>> points;
        double v = 0;
        TChartTime t = At(2025, 3, 1, 0);
        for (int i = 0; i < 200000; ++i) {
            // In a burst run, such as points 5000 to 9999, the time moves by 1 ms. Otherwise it
            // moves by 100 ms, or by 5100 ms when the index is a multiple of 17, which makes the
            // gaps.
            t += bursts && (i / 5000) % 3 == 1 ? 1 : 100 + (i % 17 == 0 ? 5000 : 0);
            v += step(rng);
            points.emplace_back(t, v);
        }
        return points;
    };
    const auto even = walk(false), bursty = walk(true);
    // The bursty walk covers a shorter time than the even one, so its windows are cut from its own
    // first time and span.
    const TChartTime first = even.front().first, last = even.back().first, span = last - first;
    const TChartTime bFirst = bursty.front().first, bSpan = bursty.back().first - bFirst;
    struct Case {
        const char* name;
        TChartTime begin, end;
        int direction;
        bool selected;
        bool showPoint;
        const std::vector<std::pair<TChartTime, double>>* points = nullptr;
    } cases[] = {
        {"whole", first, last, 0, false, false},
        {"one percent", first + span / 2, first + span / 2 + span / 100, 0, false, false},
        {"starts before the data", first - span / 3, first + span / 3, 0, true, false},
        {"few points a column", first + span / 3, first + span / 3 + span / 2000, 0, false, true},
        {"vertical", first + span / 4, last - span / 4, 1, false, false},
        {"vertical selected", first, first + span / 50, 1, true, false},
        {"bursts, whole", bFirst, bFirst + bSpan, 0, false, false, &bursty},
        {"bursts, ten percent", bFirst + bSpan / 3, bFirst + bSpan / 3 + bSpan / 10, 0, true, false, &bursty},
        {"bursts, vertical", bFirst + bSpan / 5, bFirst + bSpan / 2, 1, false, false, &bursty},
    };
    for (const auto& c : cases) {
        QImage images[2];
        for (int mode = 0; mode < 2; ++mode) {
            // A new fixture for each mode keeps the two pictures independent, so the line mode is
            // the one thing that differs between them.
            TChartFixture f(900, 500, c.direction);
            TExChartSensor* s = f.AddSensor();
            // A case without its own points falls back to the even walk.
            for (const auto& [pt, pv] : c.points ? *c.points : even) s->AddPoint(pv, pt);
            s->SetFlag(sensorflag::Selected, c.selected);
            s->SetFlag(sensorflag::ShowPoint, c.showPoint);
            f.chart.RecalcDataRange();
            f.chart.ResetView();
            // The case's window is set after the view reset, so the reset cannot replace it before
            // rendering.
            f.chart.Window.Set(c.begin, c.end);
            f.chart.Lines = mode == 0 ? TExChart::LineMode::Reduced : TExChart::LineMode::PerPoint;
            f.chart.Render();
            images[mode] = f.image;
        }
        // Counting the differing pixels shows in a failure message how far apart the pictures are.
        int differ = 0;
        for (int y = 0; y < images[0].height(); ++y)
            for (int x = 0; x < images[0].width(); ++x) differ += images[0].pixel(x, y) != images[1].pixel(x, y);
        EXPECT_EQ(differ, 0) << c.name;
    }
}

TEST(ChartLines, TwoPointsInOneColumnAtOneHeightDrawNothing)
{
    TChartFixture f(400, 300);
    f.chart.SetShowScales(false);
    // With scales and grid off, the red pixels counted below can be put down to the series.
    f.chart.Sections.Item(0)->ShowGrid = false;
    TExChartSensor* s = f.AddSensor();
    const TChartTime b = At(2025, 3, 1, 10);
    s->AddPoint(5, b + 1000);
    s->AddPoint(5, b + 1001);
    s->Limits.UserMin = 0;
    s->Limits.UserMax = 10;
    // Fixing both limits at 0 and 10 puts the value 5 at mid-height, well inside the area, so the
    // absence of red is not caused by clipping.
    s->Limits.UserMode = limitmode::FixedLow | limitmode::FixedHigh;
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    f.chart.Render();
    int red = 0;
    for (int y = 0; y < f.image.height(); ++y)
        for (int x = 0; x < f.image.width(); ++x) red += f.image.pixel(x, y) == qRgb(0xFF, 0, 0);
    EXPECT_EQ(red, 0);
}

// Points that all hold one value get an automatic range of the minimum span around it; with both
// limits fixed to that value High = Low. Either way the series is drawn, flat across the middle of
// its area, in both directions.
TEST(ChartLines, OneValueSeriesIsDrawnFlatAcrossTheMiddle)
{
    for (int direction : {0, 1})
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(testing::Message() << "direction " << direction << " fixed " << fixed);
        TChartFixture f(400, 300, direction);
        f.chart.SetShowScales(false);
        f.chart.Sections.Item(0)->ShowGrid = false;
        TExChartSensor* s = f.AddSensor();
        if (fixed) {
            s->Limits.UserMin = s->Limits.UserMax = 3.644;
            s->Limits.UserMode = limitmode::FixedLow | limitmode::FixedHigh;
        }
        const TChartTime b = At(2025, 3, 1, 10);
        for (int i = 0; i < 4; ++i) s->AddPoint(3.644, b + i * 600000);
        f.chart.RecalcDataRange();
        f.chart.ResetView();
        f.chart.Render();
        // Makes sure the case is really the one meant: an empty range when fixed, a widened one
        // when automatic. An assertion stops the test here, before the pixels are judged under the
        // wrong range.
        if (fixed) ASSERT_EQ(s->Limits.High, s->Limits.Low);
        else ASSERT_GT(s->Limits.High, s->Limits.Low);

        // The first red pixel sets the row, or the column in the vertical direction, and any red
        // pixel off it clears oneLine. The value -1 means none has been found yet.
        int red = 0, across = -1;
        bool oneLine = true;
        for (int y = 0; y < f.image.height(); ++y)
            for (int x = 0; x < f.image.width(); ++x) {
                if (f.image.pixel(x, y) != qRgb(0xFF, 0, 0)) continue;
                ++red;
                const int at = direction == 0 ? y : x;
                if (across < 0) across = at;
                oneLine = oneLine && at == across;
            }
        // More than 50 pixels rules out a lone dot, which would also pass the straightness check.
        EXPECT_GT(red, 50);
        EXPECT_TRUE(oneLine);
        const TChartRect r = s->DrawRect(direction);
        // The middle is measured from the edge where the scale starts, the bottom or the left.
        // Half the size is a whole-number division, so for an odd size the starting edge matters.
        const int middle = direction == 0 ? r.Bottom - s->DrawHeight / 2 : r.Left + s->DrawWidth / 2;
        // The automatic range puts the value at the middle up to the rounding of half the height.
        EXPECT_NEAR(across, middle, fixed ? 0 : 1);
    }
}
