#pragma once
// The system sensor (the gauge's events) and the conductivity and humidity sensors, which carry
// their readings without a conversion.
#include "unitEmbedded_Sensor.h"

// Keeps the default value list (RAW).
class TSensorSYS : public TSensor {
public:
    const char* ClassName() const override { return "TSensorSYS"; }
};

class TSensorH : public TSensor {
public:
    const char* ClassName() const override { return "TSensorH"; }
    void CreateValues() override;
};

class TSensorHRElectrode : public TSensorH {
public:
    const char* ClassName() const override { return "TSensorHRElectrode"; }
};

class TSensorHSDiel : public TSensor {
public:
    const char* ClassName() const override { return "TSensorHSDiel"; }
    void CreateValues() override;
};
