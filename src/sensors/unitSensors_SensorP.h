#pragma once
// Pressure sensors: RAWP and RAWPT (pressure and its temperature compensation ADC codes) and
// Value (pressure in the table's unit).
#include "unitEmbedded_Sensor.h"

class TSensorP : public TSensor {
public:
    const char* ClassName() const override { return "TSensorP"; }
    void CreateValues() override;
    // Value as "#.##0" plus the unit's short name when there is a table; empty when not valid.
    QString SummaryText() const override;
};

class TSensorPOrlexMD : public TSensorP {
public:
    const char* ClassName() const override { return "TSensorPOrlexMD"; }
    // Type 6: interpolation table; type 8: vector table; other types: none.
    std::unique_ptr<TCustomCalibrateTable> CreateTable(std::int32_t mode) const override;
    // Value := the table's result for (RAWP, RAWPT) / 1000 (valid = the table's answer).
    void Recalculate() override;
    // Tables addressed to the P or the PT kind reach this sensor, whatever the instance id.
    bool Matches(std::uint32_t kindId, std::uint32_t instanceId) const override;
};
