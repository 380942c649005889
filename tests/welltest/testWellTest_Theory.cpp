// The analysis against closed-form solutions of the diffusivity equation: the derivative's plateau
// is qμB/4πkh, pure wellbore storage has a unit slope and no radial flow, a build-up analysed with
// Agarwal's time reaches the drawdown's plateau, and the gauge's quantisation does not move it.
#include "welltestCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace welltest;
using welltesttest::E1;
using welltesttest::Sample;
using welltesttest::TLineSource;

namespace {

constexpr double kEuler = 0.5772156649015329;
constexpr double kPi = 20.0;  // initial reservoir pressure, MPa

// Every derivative point whose time lies in the last `cycles` log cycles of the data, within
// `tolerance` of `plateau`; returns how many were checked.
int ExpectPlateau(const TResult& r, double plateau, double tolerance, double cycles = 2)
{
    const double lastX = r.points.back().xHours;
    int checked = 0;
    for (const TPoint& p : r.points) {
        if (std::log10(lastX / p.xHours) > cycles) continue;
        EXPECT_TRUE(p.hasDerivative) << p.dtHours;
        EXPECT_NEAR(p.derivative / plateau, 1.0, tolerance) << "Δt = " << p.dtHours << " h";
        ++checked;
    }
    return checked;
}

}  // namespace

TEST(WellTestTheory, LineSourceDrawdownHasTheRadialPlateau)
{
    const TLineSource line;
    const TReducer data = Sample([&](double h) { return kPi - line(h); }, 100);
    const TResult r = Analyse(data);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.kind, TTestKind::Drawdown);
    EXPECT_TRUE(r.kindDetected);
    EXPECT_DOUBLE_EQ(r.startPressure, kPi);
    // A few tens of points per log cycle, not the 360 000 samples.
    EXPECT_LT(r.points.size(), 200u);
    EXPECT_GE(ExpectPlateau(r, line.A, 0.02), 30);

    ASSERT_TRUE(r.radial.Valid());
    EXPECT_GE(r.radial.cycles, 2.0);
    EXPECT_NEAR(r.plateau / line.A, 1.0, 0.02);
    EXPECT_NEAR(r.semilogSlope / (line.A * std::log(10.0)), 1.0, 0.02);
    // Where radial flow begins, E1 has become its logarithm: e^(-c/t) ≥ 0.9 of the plateau.
    EXPECT_GT(r.radial.beginHours, line.c);
    EXPECT_LT(r.radial.beginHours, 0.1);
    // The MDH line is the log approximation E1(x) ≈ -γ - ln x: p(1 h) = pi - A(ln(1/c) - γ).
    EXPECT_NEAR(r.lineAt1h, kPi - line.A * (std::log(1 / line.c) - kEuler), 0.005 * line(1));
    EXPECT_FALSE(r.pStar);
    EXPECT_TRUE(RadialText(r).startsWith(QStringLiteral("Радиальный режим: с Δt = "))) << RadialText(r).toStdString();
    EXPECT_TRUE(RadialText(r).endsWith(QStringLiteral(" ч")));
}

TEST(WellTestTheory, PureWellboreStorageIsAUnitSlopeWithoutRadialFlow)
{
    // Δp = qBt / 24C: q = 100 m³/d, B = 1.2, C = 2.5 m³/MPa gives 2 MPa/h.
    const double q = 100, B = 1.2, C = 2.5;
    const TReducer data = Sample([&](double h) { return kPi + q * B * h / (24 * C); }, 10);
    const TResult r = Analyse(data);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.kind, TTestKind::Buildup);
    ASSERT_TRUE(r.unitSlope.Valid());
    EXPECT_NEAR(r.unitSlopeValue, 1.0, 0.02);
    EXPECT_EQ(r.unitSlope.last, int(r.points.size()) - 1);  // storage all the way
    // Unit slope: the derivative equals Δp (where samples are dense; the first seconds are too
    // sparse for a difference quotient of a straight line to be its derivative).
    for (size_t i = 0; i < r.points.size(); ++i) {
        const TPoint& p = r.points[i];
        ASSERT_TRUE(p.hasDerivative);
        if (p.samples >= 10 && i + 1 < r.points.size()) {
            EXPECT_NEAR(p.derivative / p.dp, 1.0, 0.03) << p.dtHours;
        }
    }
    EXPECT_FALSE(r.radial.Valid());
    EXPECT_EQ(RadialText(r), QStringLiteral("Радиальный режим: не достигнут (данные до Δt = %1 ч)").arg(Number(r.reachHours)));
    EXPECT_DOUBLE_EQ(r.reachHours, 10.0);
}

TEST(WellTestTheory, BuildupWithAgarwalTimeReachesTheDrawdownPlateau)
{
    // Produced for tp at rate q, then shut in: superposition of the line source,
    // Δp_bu(Δt) = A[E1(c/tp) - E1(c/(tp + Δt)) + E1(c/Δt)].
    const TLineSource line;
    const double tp = 10;
    const double pwf = kPi - line(tp);
    auto pws = [&](double dt) { return dt <= 0 ? pwf : kPi - line(tp + dt) + line(dt); };
    const TReducer data = Sample(pws, 100);

    TOptions agarwal;
    agarwal.tpHours = tp;
    const TResult r = Analyse(data, agarwal);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.kind, TTestKind::Buildup);
    EXPECT_TRUE(r.agarwal);
    EXPECT_NEAR(r.points.back().xHours, tp * 100 / (tp + 100), 0.1);
    EXPECT_GE(ExpectPlateau(r, line.A, 0.02), 30);
    ASSERT_TRUE(r.radial.Valid());
    EXPECT_NEAR(r.plateau / line.A, 1.0, 0.02);
    // Infinite-acting: the Horner line extrapolates to the initial pressure.
    ASSERT_TRUE(r.pStar);
    EXPECT_NEAR(*r.pStar, kPi, 0.01 * line(tp));

    // Against plain Δt the same build-up's derivative falls away late, A·tp/(tp + Δt): the reason
    // for Agarwal's time.
    const TResult plain = Analyse(data);
    ASSERT_EQ(plain.code, 0);
    EXPECT_FALSE(plain.agarwal);
    int late = 0;
    for (size_t i = 0; i + 1 < plain.points.size(); ++i) {
        const TPoint& p = plain.points[i];
        if (p.dtHours < 10) continue;
        EXPECT_NEAR(p.derivative / (line.A * tp / (tp + p.dtHours)), 1.0, 0.03) << p.dtHours;
        ++late;
    }
    EXPECT_GE(late, 15);
}

TEST(WellTestTheory, QuantisationNoiseKeepsThePlateauWithinFivePercent)
{
    // Rounded to 2 kPa with a noise of one quantum: Δp's first samples are a few quanta only.
    const TLineSource line;
    const double quantum = 0.002;
    const TReducer data = Sample([&](double h) { return kPi + line(h); }, 100, 1, quantum);
    TOptions o;
    o.smoothing = 0.1;
    const TResult r = Analyse(data, o);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.kind, TTestKind::Buildup);
    EXPECT_GE(ExpectPlateau(r, line.A, 0.05), 30);
    ASSERT_TRUE(r.radial.Valid());
    EXPECT_NEAR(r.plateau / line.A, 1.0, 0.05);
    EXPECT_NEAR(r.semilogSlope / (line.A * std::log(10.0)), 1.0, 0.05);
}

TEST(WellTestTheory, StorageThenRadialFlowIsFoundInThatOrder)
{
    // Wellbore storage ahead of the line source, the early-time sum of the two limits kept
    // closed-form: Δp = min(storage, line source) is a unit slope that meets the plateau.
    const TLineSource line;
    auto dp = [&](double h) { return std::min(8.0 * h, line(h)); };
    const TResult r = Analyse(Sample([&](double h) { return kPi + dp(h); }, 50));
    ASSERT_EQ(r.code, 0);
    ASSERT_TRUE(r.unitSlope.Valid());
    ASSERT_TRUE(r.radial.Valid());
    EXPECT_NEAR(r.unitSlopeValue, 1.0, 0.02);
    EXPECT_LT(r.unitSlope.endHours, r.radial.beginHours);
    EXPECT_NEAR(r.plateau / line.A, 1.0, 0.02);
    // Storage ends where 8·t meets the line source (about 0.05 h).
    EXPECT_GT(r.unitSlope.endHours, 0.01);
    EXPECT_LT(r.unitSlope.endHours, 0.1);
}
