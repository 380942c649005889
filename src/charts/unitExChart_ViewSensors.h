#pragma once
// The seven chart sensors the gauge chart window shows, with their default settings, and the
// answer to a chart set's "which chart sensor shows this series" request. The chart window takes
// these defaults where its configuration has no entry; tools draw with them as they are.
#include "unitExChart.h"

#include <cstdint>

struct TChartViewSensors {
    TExChartSensor* Temperature = nullptr;  // "Температура": temperature, calibrated value
    TExChartSensor* Pressure = nullptr;     // "Давление": pressure, calibrated value
    TExChartSensor* Tadc = nullptr;         // temperature, raw input 0
    TExChartSensor* Padc = nullptr;         // pressure, raw input 0
    TExChartSensor* PTadc = nullptr;        // pressure, raw input 1
    TExChartSensor* Battery = nullptr;      // "Батарейка"
    TExChartSensor* Resistivity = nullptr;  // "Резистивиметр"

    // Adds the seven sensors to the chart, and two sections of 50 % when it has none.
    void Create(TExChart& chart);
    // The chart sensor for a series of sensor kind `masterUID`: the main (calibrated) value or the
    // raw value of a table input; nullptr for none.
    TExChartSensor* Request(std::uint32_t masterUID, bool raw, int input) const;
};
