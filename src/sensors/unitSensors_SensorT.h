#pragma once
// Temperature sensors: RAW (ADC code) and Value (degrees, from the calibration table).
#include "unitEmbedded_Sensor.h"

class TSensorT : public TSensor {
public:
    const char* ClassName() const override { return "TSensorT"; }
    void CreateValues() override;
    // Value as "#.##0" when valid, else "---"; then the unit's short name when there is a table.
    QString SummaryText() const override;
};

class TSensorTEpcosB57861S : public TSensorT {
public:
    const char* ClassName() const override { return "TSensorTEpcosB57861S"; }
    // Value := the interpolation table's result for RAW (valid = the table's answer).
    void Recalculate() override;
};

class TSensorTHonywellHEL700 : public TSensorT {
public:
    const char* ClassName() const override { return "TSensorTHonywellHEL700"; }
    std::unique_ptr<TCustomCalibrateTable> CreateTable(std::int32_t mode) const override;
};

class TSensorTTMP61 : public TSensorT {
public:
    const char* ClassName() const override { return "TSensorTTMP61"; }
    std::unique_ptr<TCustomCalibrateTable> CreateTable(std::int32_t mode) const override;
};
