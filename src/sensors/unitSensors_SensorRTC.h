#pragma once
// Clock sensors: status flags, the counter (device time) and alarm counter.
#include "unitEmbedded_Sensor.h"

class TStatusSensorValueRTC : public TStatusSensorValue {
public:
    std::span<const TSensorStatusFlag> Flags() const override;
};

// The STM32L clock adds its oscillator flags.
class TStatusSensorValueRTCSTM32L : public TStatusSensorValueRTC {
public:
    std::span<const TSensorStatusFlag> Flags() const override;
};

class TSensorRTC : public TSensor {
public:
    const char* ClassName() const override { return "TSensorRTC"; }
    void CreateValues() override;
};

class TSensorRTCSTM32L : public TSensorRTC {
public:
    const char* ClassName() const override { return "TSensorRTCSTM32L"; }
    void CreateValues() override;
    // Counter as device time, "dd/mm/yyyy hh:nn:ss".
    QString SummaryText() const override;
};
