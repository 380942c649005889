#pragma once
// The pressure of a stored gauge measurement, read for the well-test analysis through the same
// columns the CSV export writes (physical values through the sensor's model and calibration table,
// the unit the table names).
#include "unitWellTest_Analysis.h"

#include <QString>

#include <cstdint>

class TMeasureVideMFD;

namespace welltest {

namespace measurecode {
inline constexpr int kNoPressure = -10;  // the measurement has no pressure series
}  // namespace measurecode

struct TMeasurePressure {
    QString unit;     // the measurement's pressure unit ("МПа", "атм", ...); empty when unknown
    QString caption;  // the series' caption
    std::int64_t firstMs = 0, lastMs = 0;  // the pressure series' time span (ms since 2000)
    qint64 points = 0;
    // The lowest pressure and the latest time it was read: where a build-up starts (the last
    // flowing sample before the shut-in).
    double lowest = 0;
    std::int64_t lowestMs = 0;
};

// Feeds every pressure point of the first pressure series into `reducer`; 0 or kNoPressure.
int ReadPressure(const TMeasureVideMFD& vide, TReducer& reducer, TMeasurePressure* facts = nullptr);

}  // namespace welltest
