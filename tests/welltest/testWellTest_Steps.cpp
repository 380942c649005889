// The analysis' steps on their own: the reduction, the derivative's window, the period's edges,
// refusals, texts and the CSV table.
#include "welltestCurves.h"

#include "unitWellTest_Table.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace welltest;
using welltesttest::kBeginMs;

TEST(WellTestSteps, NumbersHaveThreeSignificantDigitsAndNoExponent)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.000278, "0.000278"}, {0.0123456, "0.0123"}, {1.0, "1.00"}, {12.345, "12.3"},
                 {1234.5, "1235"},       {0, "0"},              {-0.5, "-0.500"}, {99.96, "100"}, {0.0009996, "0.00100"}};
    for (const auto& c : cases) EXPECT_EQ(Number(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(WellTestSteps, KindNamesRoundTrip)
{
    for (TTestKind k : {TTestKind::Auto, TTestKind::Buildup, TTestKind::Drawdown}) EXPECT_EQ(KindByName(KindName(k)), k);
    EXPECT_EQ(KindByName(QStringLiteral("BuildUp")), TTestKind::Buildup);
    EXPECT_FALSE(KindByName(QStringLiteral("falloff")));
}

TEST(WellTestSteps, ReductionKeepsAFewTensOfPointsPerCycleEachTheMeanOfItsBin)
{
    // 1 s samples for 100 h: Δt from 1/3600 h, 5.6 log cycles, 20 bins a cycle at most.
    welltest::TReducer r(kBeginMs, kBeginMs + 100 * 3600000LL);
    for (std::int64_t s = 0; s <= 100 * 3600; ++s) r.Add(kBeginMs + s * 1000, double(s));  // p = Δt in seconds
    const auto bins = r.Bins();
    EXPECT_LE(bins.size(), 6u * 20u);
    EXPECT_GE(bins.size(), 5u * 20u);
    qint64 total = 0;
    for (size_t i = 0; i < bins.size(); ++i) {
        total += bins[i].samples;
        EXPECT_NEAR(bins[i].pressure, bins[i].dtHours * 3600, 1e-6 * bins[i].pressure);  // mean of a linear p
        if (i) {
            EXPECT_GT(bins[i].dtHours, bins[i - 1].dtHours);
        }
        // Where samples are dense, the bins are a twentieth of a log cycle apart.
        if (i && bins[i - 1].samples > 20 && i + 1 < bins.size()) {
            EXPECT_NEAR(std::log10(bins[i].dtHours / bins[i - 1].dtHours), 0.05, 0.005) << bins[i].dtHours;
        }
    }
    EXPECT_EQ(total, 100 * 3600);  // every sample after the begin, the one at the begin excluded
    EXPECT_EQ(r.SampleCount(), total);
    EXPECT_EQ(r.StartPressure(), 0.0);
}

TEST(WellTestSteps, StartPressureIsTheLastSampleAtOrBeforeTheBegin)
{
    const struct {
        std::vector<std::pair<std::int64_t, double>> samples;  // seconds from the begin, pressure
        std::optional<double> start;
        qint64 counted;
    } cases[] = {
        {{{-20, 1}, {-10, 2}, {5, 3}, {15, 4}}, 2.0, 2},
        {{{5, 3}, {-10, 2}, {0, 7}, {-20, 1}}, 7.0, 1},   // any order; the sample at the begin is p(0)
        {{{5, 3}, {15, 4}}, 3.0, 2},                      // none before: the first after
        {{{-5, 3}, {3601, 4}}, 3.0, 0},                   // after the end: left out
        {{}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        welltest::TReducer r(kBeginMs, kBeginMs + 3600000);
        for (const auto& [s, p] : c.samples) r.Add(kBeginMs + s * 1000, p);
        EXPECT_EQ(r.StartPressure(), c.start);
        EXPECT_EQ(r.SampleCount(), c.counted);
    }
}

TEST(WellTestSteps, BourdetDerivativeOfALogarithmIsItsFactorWhateverTheSpacing)
{
    // Δp = 3·ln x on uneven points: the weighted central difference is exact for it.
    std::vector<TPoint> pts;
    double x = 0.01;
    for (int i = 0; i < 60; ++i) {
        TPoint p;
        p.xHours = p.dtHours = x;
        p.dp = 3 * std::log(x);
        pts.push_back(p);
        x *= (i % 3 == 0) ? 1.05 : 1.17;
    }
    for (double L : {0.05, 0.1, 0.3}) {
        BourdetDerivative(pts, L);
        for (const TPoint& p : pts) {
            ASSERT_TRUE(p.hasDerivative);
            EXPECT_NEAR(p.derivative, 3.0, 1e-9) << "L = " << L << " x = " << p.xHours;
        }
    }
}

TEST(WellTestSteps, TheWindowReachesAtLeastLOnEachSide)
{
    // A step at x = 1 seen through the window: points farther than L from it keep a zero derivative.
    std::vector<TPoint> pts;
    for (int i = -20; i <= 20; ++i) {
        TPoint p;
        p.xHours = p.dtHours = std::pow(10.0, i / 20.0);
        p.dp = i >= 0 ? 1.0 : 0.0;
        pts.push_back(p);
    }
    BourdetDerivative(pts, 0.2);  // 4 points a side
    for (int i = -20; i <= 20; ++i) {
        const TPoint& p = pts[size_t(i + 20)];
        if (i < -4 || i > 3) EXPECT_DOUBLE_EQ(p.derivative, 0.0) << i;
        else EXPECT_GT(p.derivative, 0.0) << i;
    }
}

TEST(WellTestSteps, FlatSpanNeedsHalfALogCycle)
{
    const struct {
        double flatCycles;
        bool found;
    } cases[] = {{0.3, false}, {0.45, false}, {0.55, true}, {2.0, true}};
    for (const auto& c : cases) {
        // A rising derivative, then flat for flatCycles, then rising again (a boundary).
        std::vector<TPoint> pts;
        for (int i = 0; i <= 200; ++i) {
            TPoint p;
            const double lx = -2 + i * 0.025;
            p.xHours = p.dtHours = std::pow(10.0, lx);
            p.hasDerivative = true;
            p.derivative = lx < 0 ? std::pow(10.0, lx) : lx < c.flatCycles ? 1.0 : std::pow(10.0, lx - c.flatCycles);
            pts.push_back(p);
        }
        const TSpan s = FlatSpan(pts, 0.05, 0.5);
        EXPECT_EQ(s.Valid(), c.found) << c.flatCycles;
        if (s.Valid()) {
            EXPECT_NEAR(s.cycles, c.flatCycles, 0.06);
            EXPECT_NEAR(std::log10(s.beginHours), 0.0, 0.06);
        }
    }
}

TEST(WellTestSteps, RefusalsHaveTheirCodes)
{
    auto flat = [](double) { return 10.0; };
    const struct {
        const char* what;
        std::int64_t endMs;
        bool samples;
        double tp, smoothing;
        std::function<double(double)> p;
        int code;
    } cases[] = {
        {"end before begin", kBeginMs - 1, false, 0, 0.1, flat, welltestcode::kBadPeriod},
        {"no samples", kBeginMs + 3600000, false, 0, 0.1, flat, welltestcode::kNoData},
        {"no change", kBeginMs + 3600000, true, 0, 0.1, flat, welltestcode::kNoChange},
        {"L zero", kBeginMs + 3600000, true, 0, 0, flat, welltestcode::kBadSmoothing},
        {"L above 1", kBeginMs + 3600000, true, 0, 1.5, flat, welltestcode::kBadSmoothing},
        {"tp negative", kBeginMs + 3600000, true, -1, 0.1, flat, welltestcode::kBadTp},
        {"tp NaN", kBeginMs + 3600000, true, std::nan(""), 0.1, flat, welltestcode::kBadTp},
    };
    for (const auto& c : cases) {
        welltest::TReducer r(kBeginMs, c.endMs);
        if (c.samples)
            for (int s = 0; s <= 3600; s += 10) r.Add(kBeginMs + s * 1000, c.p(s / 3600.0));
        TOptions o;
        o.tpHours = c.tp;
        o.smoothing = c.smoothing;
        EXPECT_EQ(Analyse(r, o).code, c.code) << c.what;
    }
}

TEST(WellTestSteps, TheGivenKindOverridesTheData)
{
    // A falling pressure read as a build-up gives negative Δp (the operator's choice stands).
    welltest::TReducer r(kBeginMs, kBeginMs + 3600000);
    for (int s = 0; s <= 3600; ++s) r.Add(kBeginMs + s * 1000, 10.0 - s / 3600.0);
    TOptions o;
    o.kind = TTestKind::Buildup;
    const TResult given = Analyse(r, o);
    EXPECT_EQ(given.kind, TTestKind::Buildup);
    EXPECT_FALSE(given.kindDetected);
    EXPECT_LT(given.points.back().dp, 0);
    const TResult detected = Analyse(r);
    EXPECT_EQ(detected.kind, TTestKind::Drawdown);
    EXPECT_NEAR(detected.points.back().dp, 1.0, 0.1);  // the mean of the last bin
}

TEST(WellTestSteps, CsvTableHasAHeaderAndARowPerPoint)
{
    welltest::TReducer r(kBeginMs, kBeginMs + 3600000);
    for (int s = 0; s <= 3600; ++s) r.Add(kBeginMs + s * 1000, 10.0 + s / 3600.0);
    const TResult res = Analyse(r);
    const QByteArray csv = CsvTable(res, QStringLiteral("МПа"));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = csv.mid(3).trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(res.points.size()) + 1);
    EXPECT_TRUE(QString::fromUtf8(lines[0]).contains(QStringLiteral("\"Δp, МПа\""))) << lines[0].toStdString();
    const QList<QByteArray> last = lines.back().trimmed().split(',');
    ASSERT_EQ(last.size(), 6);
    EXPECT_NEAR(last[0].toDouble(), res.points.back().dtHours, 1e-9);
    EXPECT_NEAR(last[3].toDouble(), res.points.back().dp, 1e-9);
}
