#include "unitSim_Environment.h"

#include "unitSim_History.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vsim {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;

struct Named {
    Scenario s;
    const char* name;
};
constexpr Named kNames[] = {{Scenario::Bench, "bench"},
                            {Scenario::Wellhead, "wellhead"},
                            {Scenario::Downhole, "downhole"},
                            {Scenario::Ramp, "ramp"},
                            {Scenario::Step, "step"},
                            {Scenario::File, "file"},
                            {Scenario::Buildup, "buildup"}};

// Every step is reversible, so different inputs stay different while their bits are spread over
// the whole word.
std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// Downhole run: run-in at 0.5 m/s to 2500 m, 48 h on station (24 h drawdown, 24 h build-up),
// pull-out at the same speed, then the surface.
Sample downhole(double sec)
{
    constexpr double depthMax = 2500, speed = 0.5, station = 48 * 3600.0;
    const double runIn = depthMax / speed;
    double depth = 0, wellEffect = 0;
    if (sec < 0) {
        depth = 0;
    } else if (sec < runIn) {
        depth = sec * speed;
    } else if (sec < runIn + station) {
        depth = depthMax;
        const double s = sec - runIn;
        const double half = station / 2;
        if (s < half) {
            wellEffect = -3.0 * (1 - std::exp(-s / 7200.0));
        } else {
            const double low = -3.0 * (1 - std::exp(-half / 7200.0));
            wellEffect = low * std::exp(-(s - half) / 7200.0);
        }
    } else if (sec < 2 * runIn + station) {
        depth = depthMax - (sec - runIn - station) * speed;
    }
    Sample r;
    r.mpa = 0.1 + 9.81 * depth / 1000.0 + (depth > 0 ? wellEffect : 0);
    r.celsius = 15 + 0.03 * depth;
    r.conductivity = depth > 100 ? 40 : 0;
    return r;
}
// The well of the built-in test in dimensionless terms: storage C_D, skin S, a sealing fault at
// half of kFaultImage well radii (its image well), and how many t_D an hour is.
constexpr double kStorage = 300, kSkin = 2, kFaultImage = 4000, kTdPerHour = 2e4;

// The Laplace-space well pressure: the reservoir's constant-rate answer (line source with skin and
// the fault's image) with wellbore storage, p̄ = p̄r / (1 + C_D s² p̄r).
double wellLaplace(double s)
{
    const double r = std::sqrt(s);
    const double k1 = std::cyl_bessel_k(1.0, r);
    const double reservoir = (std::cyl_bessel_k(0.0, r) + kSkin * r * k1 + std::cyl_bessel_k(0.0, kFaultImage * r)) / (s * r * k1);
    return reservoir / (1 + kStorage * s * s * reservoir);
}

// Stehfest's inversion, 12 terms: enough for a monotonic well response in double precision.
double stehfest(double td)
{
    constexpr int n = 12;
    static const auto weights = [] {
        std::array<double, n + 1> v{};
        auto fact = [](int k) {
            double f = 1;
            for (int i = 2; i <= k; ++i) f *= i;
            return f;
        };
        for (int i = 1; i <= n; ++i) {
            double sum = 0;
            for (int k = (i + 1) / 2; k <= std::min(i, n / 2); ++k)
                sum += std::pow(double(k), n / 2) * fact(2 * k) / (fact(n / 2 - k) * fact(k) * fact(k - 1) * fact(i - k) * fact(2 * k - i));
            v[size_t(i)] = ((i + n / 2) % 2 ? -1.0 : 1.0) * sum;
        }
        return v;
    }();
    const double a = std::log(2.0) / td;
    double p = 0;
    for (int i = 1; i <= n; ++i) p += weights[size_t(i)] * wellLaplace(i * a);
    return a * p;
}
}  // namespace

double buildupDrawdownMpa(double hours)
{
    if (!(hours > 0)) return 0;
    return kBuildupMpaPerUnit * stehfest(hours * kTdPerHour);
}

QString scenarioName(Scenario s)
{
    for (const auto& n : kNames)
        if (n.s == s) return QString::fromLatin1(n.name);
    return {};
}

std::optional<Scenario> scenarioByName(const QString& name)
{
    for (const auto& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.s;
    return std::nullopt;
}

double noise(std::uint32_t seed, int channel, std::int64_t t)
{
    const std::uint64_t h = mix((std::uint64_t(seed) << 32) ^ (std::uint64_t(channel) << 56) ^ std::uint64_t(t));
    // The top 53 bits fit a double exactly; dividing by 2^53 gives [0, 1), which is then stretched
    // to [-1, 1).
    return double(h >> 11) / double(1ULL << 53) * 2.0 - 1.0;
}

Sample EnvironmentModel::at(std::int64_t deviceMs) const
{
    const double sec = double(deviceMs) / 1000.0;
    const double since = sec - double(originSec);
    Sample r{baseCelsius, baseMpa, baseConductivity};
    switch (scenario) {
    case Scenario::Bench:
        break;
    case Scenario::Ramp:
        r.celsius += celsiusPerHour * since / 3600.0;
        r.mpa += mpaPerHour * since / 3600.0;
        break;
    case Scenario::Step:
        if (since >= double(stepAfterSec)) {
            r.celsius += stepCelsius;
            r.mpa += stepMpa;
        }
        break;
    case Scenario::Wellhead: {
        const double dayHour = std::fmod(sec, 86400.0) / 3600.0;
        r.celsius = 12 + 6 * std::sin(kTwoPi * (dayHour - 9) / 24);
        r.mpa = 6 + 0.3 * std::sin(kTwoPi * sec / (6 * 3600.0));
        // Every 3 days a 12-hour shut-in builds the pressure up.
        const double inCycle = std::fmod(sec, 3 * 86400.0);
        if (inCycle < 12 * 3600.0) r.mpa += 2 * (1 - std::exp(-inCycle / 7200.0));
        const std::int64_t s = deviceMs / 1000;
        r.celsius += 0.05 * noise(seed, 16, s);
        r.mpa += 0.002 * noise(seed, 32, s);
        break;
    }
    case Scenario::File:
        if (history) {
            r.mpa = history->mpaAt(since);
            if (const auto c = history->celsiusAt(since)) r.celsius = *c;
        }
        break;
    case Scenario::Buildup: {
        // Flowing from the start, shut in after kBuildupFlowHours: superposition of the rate's
        // two steps. Before the start the well stands at the initial pressure.
        const double h = since / 3600.0;
        double dp = buildupDrawdownMpa(h);
        if (h > kBuildupFlowHours) dp -= buildupDrawdownMpa(h - kBuildupFlowHours);
        r.mpa = kBuildupInitialMpa - dp;
        r.celsius = 45 + 0.6 * std::exp(-std::max(0.0, h - kBuildupFlowHours) / 6.0) * (h > 0 ? 1 : 0);
        const std::int64_t s = deviceMs / 1000;
        r.celsius += 0.02 * noise(seed, 16, s);
        break;
    }
    case Scenario::Downhole: {
        r = downhole(since);
        const std::int64_t s = deviceMs / 1000;
        r.celsius += 0.02 * noise(seed, 16, s);
        r.mpa += 0.002 * noise(seed, 32, s);
        break;
    }
    }
    r.mpa = std::max(0.0, r.mpa);
    return r;
}

}  // namespace vsim
