// The bench's built-in well test ("buildup"): its drawdown response against the closed forms it
// must approach (pure wellbore storage early, the semi-log line of radial flow with skin later),
// and the build-up it records once a minute, analysed with Agarwal's time: the storage hump, then
// radial flow at the theoretical plateau.
#include "unitSim_Environment.h"
#include "unitWellTest_Analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vsim;

namespace {
// The model's constants in the closed forms: C_D = 300, S = 2, 2·10⁴ t_D per hour, 0.1 MPa per p_D.
constexpr double kCD = 300, kS = 2, kTdPerHour = 2e4, kMpa = 0.1;
}  // namespace

TEST(WellTestScenario, DrawdownFollowsStorageThenRadialFlow)
{
    // Early: p_D = t_D / C_D.
    for (double td : {0.5, 1.0, 2.0}) {
        const double h = td / kTdPerHour;
        EXPECT_NEAR(buildupDrawdownMpa(h) / (kMpa * td / kCD), 1.0, 0.02) << td;
    }
    // Radial flow before the fault is felt: p_D = ½(ln t_D + 0.80907) + S.
    for (double h : {3.0, 5.0, 7.0}) {
        const double td = h * kTdPerHour;
        EXPECT_NEAR(buildupDrawdownMpa(h) / (kMpa * (0.5 * (std::log(td) + 0.80907) + kS)), 1.0, 0.01) << h;
    }
}

TEST(WellTestScenario, TheRecordedBuildupShowsStorageThenRadialFlow)
{
    EnvironmentModel env;
    env.scenario = Scenario::Buildup;
    env.originSec = 800000000;
    const std::int64_t shutIn = (env.originSec + std::int64_t(kBuildupFlowHours * 3600)) * 1000;
    welltest::TReducer reduced(shutIn, shutIn + 48 * 3600000LL);
    // Once a minute, the samples not aligned with the shut-in, as a gauge's scheme records them.
    for (std::int64_t t = env.originSec * 1000 + 17000; t <= shutIn + 48 * 3600000LL; t += 60000) {
        const double p = env.at(t).mpa;
        EXPECT_LT(p, kBuildupInitialMpa + 1e-9);
        reduced.Add(t, p);
    }
    welltest::TOptions o;
    o.tpHours = kBuildupFlowHours;
    const welltest::TResult r = welltest::Analyse(reduced, o);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.kind, welltest::TTestKind::Buildup);
    ASSERT_TRUE(r.radial.Valid()) << welltest::RadialText(r).toStdString();
    EXPECT_NEAR(r.plateau / (kMpa / 2), 1.0, 0.05);
    EXPECT_GT(r.radial.beginHours, 0.5);
    EXPECT_LT(r.radial.beginHours, 5.0);
    // Storage with skin: the derivative's hump before radial flow.
    double hump = 0;
    for (int i = 0; i < r.radial.first; ++i) hump = std::max(hump, r.points[size_t(i)].derivative);
    EXPECT_GT(hump, 3 * r.plateau);
}
