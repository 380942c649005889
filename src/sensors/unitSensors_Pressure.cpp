/*
 * Converts a pressure by way of pascals: 10 bar is 10 * 100000 / 1000000 = 1 MPa.
 */
#include "unitSensors_Pressure.h"

std::optional<double> PressureUnitPascals(int unit)
{
    switch (unit) {
    case pressureunit::kMPa: return 1000000.0;
    case pressureunit::kAtm: return 101325.0;
    case pressureunit::kKgfCm2: return 98066.5;
    case pressureunit::kBar: return 100000.0;
    case pressureunit::kPsi: return 6894.757293168361;
    default: return std::nullopt;
    }
}

std::optional<double> ConvertPressure(double value, int from, int to)
{
    const std::optional<double> a = PressureUnitPascals(from);
    const std::optional<double> b = PressureUnitPascals(to);
    if (!a || !b) return std::nullopt;
    // Spares an unchanged unit the rounding of a multiplication and division; it follows the check
    // so that an unknown unit still gives none.
    if (from == to) return value;
    return value * *a / *b;
}
