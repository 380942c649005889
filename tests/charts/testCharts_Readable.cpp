// What keeps a chart picture readable at a glance: value scale labels that differ from each other
// and a minimum span for automatic scales, time ticks and labels on round times, time labels
// without ".000" when no tick needs it, and labels kept whole inside the axis band.
#include "chartsTestHelpers.h"

#include "unitExChart_Axis.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <set>

using namespace chartstest;

namespace {

constexpr TChartTime kHour = charttime::kMsPerHour;

std::vector<TExChartAxisMark> marksOf(const TExChart& c, int kind)
{
    std::vector<TExChartAxisMark> out;
    for (const auto& m : c.AxisTime.Marks)
        if (m.Kind == kind) out.push_back(m);
    return out;
}

QStringList labelsOf(const TExChartSensor& s, int steps)
{
    return chartformat::ScaleLabels(s.Limits.Low, s.Limits.High, steps, s.ScaleConvert);
}

void expectDistinct(const QStringList& labels, const char* what)
{
    for (qsizetype i = 1; i < labels.size(); ++i)
        EXPECT_NE(labels[i - 1], labels[i]) << what << ": " << labels.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace

// A flat series (noise far below the scale's last digit) gets an automatic scale wide enough that
// its labels differ and the noise no longer fills the height.
TEST(ChartScales, FlatSeriesGetDistinctLabels)
{
    struct Case {
        const char* what;
        double centre, noise, divisor;
        int steps;
    } cases[] = {
        {"pressure 3.64 +-0.002 MPa", 3.64, 0.002, 1, 3},
        {"one value only", 3.644, 0.0, 1, 3},
        {"temperature 25 +-0.0001", 25.0, 0.0001, 1, 3},
        {"around zero", 0.0, 1e-6, 1, 3},
        {"negative", -12.5, 0.001, 1, 5},
        {"battery 3600 mV +-0.5 shown in V", 3600.0, 0.5, 1000, 3},
        {"raw codes 8e6 +-3", 8000000.0, 3.0, 1, 3},
        {"a single grid step", 101.3, 0.004, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChartFixture f(600, 400);
        f.chart.Sections.Item(0)->StepGrid = c.steps;
        TExChartSensor* s = f.AddSensor();
        s->ScaleConvert.Divisor = c.divisor;
        const TChartTime b = At(2025, 3, 1, 10);
        for (int i = 0; i < 200; ++i) s->AddPoint(c.centre + (i % 3 - 1) * c.noise, b + i * 60000);
        f.chart.RecalcDataRange();
        f.chart.ResetView();

        const QStringList labels = labelsOf(*s, c.steps);
        ASSERT_EQ(labels.size(), c.steps + 1);
        expectDistinct(labels, c.what);
        // The mask's two decimals are enough for an automatic scale.
        for (const QString& l : labels) {
            if (l.contains(QLatin1Char('.'))) {
                EXPECT_LE(l.size() - l.indexOf(QLatin1Char('.')), 3) << l.toStdString();
            }
        }
        // The data stays inside the range and covers only part of it.
        const double range = s->Limits.High - s->Limits.Low;
        EXPECT_LE(s->Limits.Low, s->Limits.ValueMin);
        EXPECT_GE(s->Limits.High, s->Limits.ValueMax);
        EXPECT_LT(s->Limits.ValueMax - s->Limits.ValueMin, 0.5 * range);
        // Centred: the line sits in the middle of the height.
        EXPECT_NEAR((s->Limits.Low + s->Limits.High) / 2, (s->Limits.ValueMin + s->Limits.ValueMax) / 2, range * 1e-6);
    }
}

TEST(ChartScales, MinimumSpanOfAnAutomaticScale)
{
    struct Case {
        double low, high, divisor;
        int steps;
        double span;
    } cases[] = {
        {3.638, 3.642, 1, 3, 0.06},           // two of the mask's last digit per label step
        {3.638, 3.642, 1, 5, 0.10},
        {24999.5, 25000, 1, 3, 25},          // a thousandth of the magnitude
        {-25000, -25000, 1, 3, 25},
        {3600, 3600.5, 1000, 3, 60},          // labels in V: 0.02 V per step is 20 mV
        {0, 0, 1, 0, 0.02},                   // no grid steps count as one
    };
    for (const auto& c : cases) {
        TExChartSensorConvert convert;
        convert.Divisor = c.divisor;
        EXPECT_NEAR(chartscale::MinimumSpan(c.low, c.high, c.steps, convert), c.span, c.span * 1e-9) << c.low << " " << c.steps;
    }
    // A range that is wide enough stays as it is.
    TChartFixture f;
    TExChartSensor* s = f.AddSensor();
    s->AddPoint(10, At(2025, 3, 1, 10));
    s->AddPoint(11, At(2025, 3, 1, 11));
    f.chart.RecalcDataRange();
    f.chart.ResetView();
    EXPECT_EQ(s->Limits.Low, 10);
    EXPECT_EQ(s->Limits.High, 11);
}

// A user-set limit is never moved; a flat series under a range fixed on one side is widened on the
// free side only, and a range fixed on both sides keeps exactly its limits, labels told apart by
// more decimals.
TEST(ChartScales, FixedRangeIsNeverChanged)
{
    struct Case {
        std::uint32_t mode;
        double userMin, userMax;
        double low, high;  // expected
    } cases[] = {
        {limitmode::FixedLow | limitmode::FixedHigh, 3.640, 3.644, 3.640, 3.644},
        {limitmode::FixedLow | limitmode::FixedHigh, 3.644, 3.644, 3.644, 3.644},
        {limitmode::FixedLow, 3.640, 0, 3.640, 3.640 + 0.06},
        {limitmode::FixedHigh, 0, 3.650, 3.650 - 0.06, 3.650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TChartFixture f;
        TExChartSensor* s = f.AddSensor();
        s->Limits.UserMin = c.userMin;
        s->Limits.UserMax = c.userMax;
        s->Limits.UserMode = c.mode;
        const TChartTime b = At(2025, 3, 1, 10);
        for (int i = 0; i < 10; ++i) s->AddPoint(3.641 + (i % 2) * 0.001, b + i * 60000);
        f.chart.RecalcDataRange();
        f.chart.ResetView();
        if (c.mode & limitmode::FixedLow) EXPECT_EQ(s->Limits.Low, c.userMin);
        else EXPECT_NEAR(s->Limits.Low, c.low, 1e-12);
        if (c.mode & limitmode::FixedHigh) EXPECT_EQ(s->Limits.High, c.userMax);
        else EXPECT_NEAR(s->Limits.High, c.high, 1e-12);
        if (s->Limits.High > s->Limits.Low) expectDistinct(labelsOf(*s, 3), "fixed");
    }
}

// More decimals only when the mask's two do not tell the labels apart.
TEST(ChartScales, DecimalsFollowTheStepBetweenLabels)
{
    struct Case {
        double low, high;
        int steps;
        const char* labels;
    } cases[] = {
        {0, 30, 3, "0|10|20|30"},
        {3.6, 3.9, 3, "3.60|3.70|3.80|3.90"},
        {1000, 1600, 3, "1,000|1,200|1,400|1,600"},
        {3.64, 3.67, 3, "3.64|3.65|3.66|3.67"},              // exactly one unit of the last digit
        {3.640, 3.644, 4, "3.640|3.641|3.642|3.643|3.644"},
        {4, 4.003, 3, "4|4.001|4.002|4.003"},                // a zero decimal part is still dropped
        {3.6400, 3.6404, 4, "3.6400|3.6401|3.6402|3.6403|3.6404"},
        {-0.003, 0.003, 3, "-0.003|-0.001|0.001|0.003"},
        {5, 5, 3, "5|5|5|5"},                                 // one value: nothing to tell apart
    };
    for (const auto& c : cases) {
        const QStringList got = chartformat::ScaleLabels(c.low, c.high, c.steps, TExChartSensorConvert{});
        EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromLatin1(c.labels)) << c.low << " " << c.high;
    }
    struct Decimals { double step; int decimals; } decimals[] = {
        {0.01, 2}, {0.5, 2}, {100, 2}, {0.0099, 3}, {0.005, 3}, {0.001, 3}, {0.0009, 4}, {0, 2}, {-0.005, 3}};
    for (const auto& d : decimals) EXPECT_EQ(chartformat::ScaleDecimals(d.step), d.decimals) << d.step;
    // Through the scale conversion: 0.5 mV steps shown in V need four decimals.
    TExChartSensorConvert mv;
    mv.Divisor = 1000;
    EXPECT_EQ(chartformat::ScaleLabels(3600, 3601.5, 3, mv).join(QLatin1Char('|')),
              QStringLiteral("3.6000|3.6005|3.6010|3.6015"));
}

TEST(ChartAxis, RoundStridesAndFirstTicks)
{
    struct Stride { TChartTime step; double pxPerStep, minPixels; TChartTime stride; } strides[] = {
        {kHour, 11, 4, kHour},
        {kHour, 1.1, 4, 6 * kHour},
        {kHour, 0.5, 4, 12 * kHour},
        {kHour, 0.2, 4, 24 * kHour},
        {kHour, 0.01, 4, 28 * 24 * kHour},  // past 14 days: doubled
        {900000, 2.1, 4, 1800000},
        {7 * 60000, 2.1, 4, 14 * 60000},      // a step no round duration is a multiple of
        {500, 1, 4, 2000},
        {0, 1, 4, 0},
    };
    for (const auto& s : strides)
        EXPECT_EQ(chartaxis::RoundStride(s.step, s.pxPerStep / double(std::max<TChartTime>(1, s.step)), s.minPixels), s.stride)
            << s.step << " " << s.pxPerStep;

    struct First { TChartTime t, stride, first; } firsts[] = {
        {At(2025, 3, 1, 7, 23, 11, 250), kHour, At(2025, 3, 1, 8)},
        {At(2025, 3, 1, 7), kHour, At(2025, 3, 1, 7)},
        {At(2025, 3, 1, 7), 6 * kHour, At(2025, 3, 1, 12)},
        {At(2025, 3, 1, 7), 24 * kHour, At(2025, 3, 2, 0)},
        {At(1999, 12, 31, 22, 10), kHour, At(1999, 12, 31, 23)},
        {At(2025, 3, 1, 7, 0, 0, 1), 1000, At(2025, 3, 1, 7, 0, 1)},
    };
    for (const auto& f : firsts) EXPECT_EQ(chartaxis::FirstOnStride(f.t, f.stride), f.first) << f.t;
}

// Over days, ticks fall on whole hours and labels on round multiples of hours or days, wherever the
// window starts.
TEST(ChartAxis, TicksAndLabelsOnRoundTimesOverDays)
{
    const std::set<TChartTime> round = {kHour, 2 * kHour, 3 * kHour, 6 * kHour, 12 * kHour, 24 * kHour, 48 * kHour,
                                        7 * 24 * kHour};
    struct Case {
        TChartTime begin;
        int days, width, direction;
    } cases[] = {
        {At(2025, 3, 1, 7, 23, 11, 250), 3, 800, 0},
        {At(2025, 3, 1, 7), 3, 800, 0},
        {At(2025, 3, 1, 5), 1, 500, 0},
        {At(2025, 3, 1, 0), 10, 1600, 0},
        {At(2025, 3, 1, 7), 40, 1000, 0},
        {At(2025, 3, 1, 7, 23), 3, 800, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << " " << c.days << " days " << c.width << " px dir " << c.direction);
        TChartFixture f(c.width, c.direction == 0 ? 300 : c.width, c.direction);
        f.chart.Window.Set(c.begin, c.begin + c.days * 24 * kHour);
        f.chart.Render();
        const int start = c.direction == 0 ? f.chart.AxisTime.AxisRect.Left : f.chart.AxisTime.AxisRect.Top;
        int ticks = 0;
        for (const auto& m : marksOf(f.chart, 0)) {
            if (m.Pos == start && m.Time == c.begin) continue;  // the axis start's own tick
            EXPECT_EQ(m.Time % kHour, 0) << m.Time;
            ++ticks;
        }
        EXPECT_GT(ticks, 2);
        for (int kind : {2, 3}) {
            const auto labels = marksOf(f.chart, kind);
            ASSERT_GE(labels.size(), kind == 2 ? 3u : 1u);
            if (kind == 3) {
                // The window's first day has its date (at the first label, or at the axis start
                // when that label falls on a later day); after it, dates come with the first label
                // of a day.
                EXPECT_EQ(charttime::DayNumber(labels[0].Time), charttime::DayNumber(c.begin));
                for (size_t i = 1; i < labels.size(); ++i)
                    EXPECT_EQ(labels[i].Time, charttime::DayStart(labels[i].Time)) << labels[i].Text.toStdString();
                continue;
            }
            TChartTime step = labels[1].Time - labels[0].Time;
            for (size_t i = 2; i < labels.size(); ++i) step = std::min(step, labels[i].Time - labels[i - 1].Time);
            EXPECT_TRUE(round.count(step)) << "label step " << step / double(kHour) << " h";
            for (const auto& m : labels) EXPECT_EQ(m.Time % step, 0) << m.Text.toStdString();
        }
    }
}

TEST(ChartAxis, MillisecondsOnlyWhenTicksFallBetweenSeconds)
{
    struct Case {
        const char* what;
        TChartTime begin, end, step, subStep;
        bool fraction;  // some label shows milliseconds
    } cases[] = {
        {"hours", At(2025, 3, 1, 10), At(2025, 3, 1, 14), kHour, 900000, false},
        {"hours from an odd start", At(2025, 3, 1, 10, 17, 3, 125), At(2025, 3, 1, 14), kHour, 900000, false},
        {"seconds", At(2025, 3, 1, 10), At(2025, 3, 1, 10, 0, 10), 1000, 100, false},
        {"half seconds", At(2025, 3, 1, 10), At(2025, 3, 1, 10, 0, 3), 500, 100, true},
        {"no tick in the window: its start", At(2025, 3, 1, 10, 23, 17, 345), At(2025, 3, 1, 10, 23, 40), kHour, 900000, true},
        {"no tick in the window, whole start", At(2025, 3, 1, 10, 23, 17), At(2025, 3, 1, 10, 23, 40), kHour, 900000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChartFixture f(1000, 300);
        f.chart.AxisTime.MainTicks.Step = c.step;
        f.chart.AxisTime.SubTicks.Step = c.subStep;
        f.chart.Window.Set(c.begin, c.end);
        f.chart.Render();
        const auto labels = marksOf(f.chart, 2);
        ASSERT_FALSE(labels.empty());
        bool fraction = false;
        for (const auto& m : labels) {
            fraction = fraction || m.Text.contains(QLatin1Char('.'));
            // Each text is the mask's (with or without its milliseconds) at the label's time.
            const QString full = charttime::Format(f.chart.AxisTime.MaskTime, m.Time);
            EXPECT_TRUE(m.Text == full || m.Text == full.left(full.size() - 4)) << m.Text.toStdString();
        }
        EXPECT_EQ(fraction, c.fraction);
        if (c.fraction) {
            for (const auto& m : labels) EXPECT_TRUE(m.Text.contains(QLatin1Char('.'))) << "one mask for all labels";
        }
    }

    struct Mask { const char* mask; const char* without; } masks[] = {
        {"hh:nn:ss.zzz", "hh:nn:ss"}, {"hh:nn:ss,zzz", "hh:nn:ss"}, {"hh:nn:ss.z", "hh:nn:ss"},
        {"hh:nn:ss.ZZZ", "hh:nn:ss"}, {"hh:nn", "hh:nn"}, {"hh:nn 'zz'", "hh:nn 'zz'"},
        {"zzz", "zzz"}, {"hh:nn:ss.zzz 'x", "hh:nn:ss.zzz 'x"}};
    for (const auto& m : masks)
        EXPECT_EQ(chartaxis::WithoutMilliseconds(QString::fromLatin1(m.mask)), QString::fromLatin1(m.without)) << m.mask;
}

// No time or date label is cut at the far end of the axis (nor at its start): each one lies whole
// inside the band, shifted in or left out.
TEST(ChartAxis, LabelsStayWholeInsideTheBand)
{
    struct Case {
        TChartTime begin, end;
        int width, height, direction;
        bool scales;
    } cases[] = {
        // A labelled tick closer to the far end than half its label.
        {At(2025, 3, 1, 10), At(2025, 3, 1, 12, 3), 600, 300, 0, true},
        {At(2025, 3, 1, 10), At(2025, 3, 1, 12, 3), 600, 300, 0, false},
        {At(2025, 3, 1, 0), At(2025, 3, 3, 23, 50), 700, 300, 0, true},
        {At(2025, 3, 1, 23), At(2025, 3, 2, 0, 2), 300, 300, 0, true},      // a date at the end
        {At(2025, 3, 1, 10), At(2025, 3, 1, 12, 1), 400, 500, 1, true},
        {At(2025, 3, 1, 23), At(2025, 3, 2, 0, 4), 400, 300, 1, true},      // a time and date block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " dir " << c.direction << " scales " << c.scales);
        TChartFixture f(c.width, c.height, c.direction);
        f.chart.SetShowScales(c.scales);
        f.chart.Window.Set(c.begin, c.end);
        f.chart.Render();
        const TChartRect& band = f.chart.AxisTime.AxisRect;
        const QFontMetrics fm(f.chart.Font());
        int labels = 0;
        TChartTime lastTime = 0;
        for (int kind : {2, 3})
            for (const auto& m : marksOf(f.chart, kind)) {
                ++labels;
                lastTime = std::max(lastTime, m.Time);
                if (c.direction == 0) {
                    EXPECT_GE(m.Pos, band.Left) << m.Text.toStdString();
                    EXPECT_LE(m.Pos + fm.horizontalAdvance(m.Text), band.Right) << m.Text.toStdString();
                } else {
                    EXPECT_GE(m.Pos, band.Top) << m.Text.toStdString();
                    EXPECT_LE(m.Pos + f.chart.TextHeight, band.Bottom) << m.Text.toStdString();
                }
            }
        EXPECT_GE(labels, 2);
    }

    struct Place { int centre, length, low, high, start; } places[] = {
        {50, 20, 0, 100, 40}, {5, 20, 0, 100, 0}, {95, 20, 0, 100, 80}, {99, 100, 0, 100, 0}};
    for (const auto& p : places) EXPECT_EQ(chartaxis::PlaceLabel(p.centre, p.length, p.low, p.high), p.start) << p.centre;
    EXPECT_FALSE(chartaxis::PlaceLabel(50, 101, 0, 100).has_value());
}
