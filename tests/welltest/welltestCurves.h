#pragma once
// Pressure curves from closed-form solutions, sampled as a gauge records them, for checking the
// well-test analysis against theory. Nothing here comes from the code under test.
#include "unitWellTest_Analysis.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace welltesttest {

// Exponential integral E1(x) = -Ei(-x), from the standard library.
inline double E1(double x) { return -std::expint(-x); }

// Line source, infinite-acting radial flow: Δp(t) = A·E1(c / t), A = qμB/4πkh, c = r²/4η (hours).
struct TLineSource {
    double A = 0.05;    // MPa
    double c = 1e-4;    // h
    double operator()(double hours) const { return hours > 0 ? A * E1(c / hours) : 0.0; }
};

// The shut-in moment of every curve: 2025-05-01 00:00 in ms since 2000.
inline constexpr std::int64_t kBeginMs = std::int64_t(9252) * 86400 * 1000;

// A deterministic uniform number in [-1, 1] per sample (a hash, so runs repeat).
inline double Hashed(std::uint64_t i)
{
    std::uint64_t z = i + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) / double(1ull << 52) - 1.0;
}

// Samples p(Δt) every `periodS` seconds from the begin (Δt = 0 included) for `hours`, plus a few
// samples before the begin at p(0), into a reducer; with `quantum` > 0 the gauge's rounding and a
// noise of one quantum.
inline welltest::TReducer Sample(const std::function<double(double)>& pressureAtHours, double hours,
                                 int periodS = 1, double quantum = 0)
{
    welltest::TReducer r(kBeginMs, kBeginMs + std::int64_t(hours * 3600000.0));
    const std::int64_t count = std::int64_t(hours * 3600 / periodS);
    for (std::int64_t i = -10; i <= count; ++i) {
        const std::int64_t t = kBeginMs + i * periodS * 1000;
        double p = pressureAtHours(i <= 0 ? 0.0 : double(i) * periodS / 3600.0);
        if (quantum > 0) p = std::round((p + quantum * Hashed(std::uint64_t(i + 10))) / quantum) * quantum;
        r.Add(t, p);
    }
    return r;
}

}  // namespace welltesttest
