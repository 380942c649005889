#pragma once
// Conversion between the pressure units of the unit table (kind P): 1 MPa, 2 atm (physical
// atmosphere), 3 kgf/cm2, 4 bar, 5 psi. The factors are the exact definitions of the units:
// 1 MPa = 1 000 000 Pa, 1 atm = 101 325 Pa, 1 kgf/cm2 = 98 066.5 Pa, 1 bar = 100 000 Pa,
// 1 psi = 6 894.757293168361 Pa (1 lbf = 4.4482216152605 N on one square inch).
// Scheme thresholds given in another unit reach the gauge in unit 1 through this conversion.
#include <cstdint>
#include <optional>

namespace pressureunit {
constexpr int kMPa = 1;
constexpr int kAtm = 2;
constexpr int kKgfCm2 = 3;
constexpr int kBar = 4;
constexpr int kPsi = 5;
}  // namespace pressureunit

// Pascals in one unit; none for a unit outside 1..5.
std::optional<double> PressureUnitPascals(int unit);

// `value` in unit `from` expressed in unit `to`; none when either unit is outside 1..5.
std::optional<double> ConvertPressure(double value, int from, int to);
