/*
 * Lets callers ask any power sensor about its control, charge and depass features through
 * TSensorPWR, without knowing the model. The base class answers no to everything, and the battery
 * overrides the answers by testing bits of its Status value. The external supply keeps the base
 * answers and only defines its own value list.
 */
#pragma once
// Power sensors: the battery (status flags, voltages, remaining charge) and an external supply.
#include "unitEmbedded_Sensor.h"

// Battery status flags.
class TStatusSensorValuePWRBattery : public TStatusSensorValue {
public:
    // Recalculate computes a percentage only while this bit is set.
    static constexpr std::uint32_t kOk = 1;
    static constexpr std::uint32_t kCtrlSupported = 256;
    static constexpr std::uint32_t kDepassSupported = 512;
    static constexpr std::uint32_t kChrgSupported = 1024;
    // Each "on" bit is its "supported" bit times 16, for example 256 and 4096.
    static constexpr std::uint32_t kCtrlOn = 4096;
    static constexpr std::uint32_t kDepassOn = 8192;
    static constexpr std::uint32_t kChrgOn = 16384;
    std::span<const TSensorStatusFlag> Flags() const override;
};

class TSensorPWR : public TSensor {
public:
    const char* ClassName() const override { return "TSensorPWR"; }
    // These defaults mean that a new power sensor reports no features until it overrides them.
    virtual bool CtrlSupported() const { return false; }
    virtual bool ChrgSupported() const { return false; }
    virtual bool DepassSupported() const { return false; }
    virtual bool CtrlOn() const { return false; }
    virtual bool ChrgOn() const { return false; }
    virtual bool DepassOn() const { return false; }
};

class TSensorPWRBattery : public TSensorPWR {
public:
    const char* ClassName() const override { return "TSensorPWRBattery"; }
    // Must run before the queries below can return true, since it adds the Status value they read.
    void CreateValues() override;
    // With status bit 1 and Nominal > Minimum: PercentRemaining = (Present - Minimum) * 100 /
    // (Nominal - Minimum), rounded half to even, at least 0. Without bit 1: both remaining values 0.
    void Recalculate() override;
    // "75% (3.60 В)"; "---" without PercentRemaining, "/---" without Present.
    QString SummaryText() const override;

    bool CtrlSupported() const override { return status(TStatusSensorValuePWRBattery::kCtrlSupported); }
    bool ChrgSupported() const override { return status(TStatusSensorValuePWRBattery::kChrgSupported); }
    bool DepassSupported() const override { return status(TStatusSensorValuePWRBattery::kDepassSupported); }
    // Tests the "on" bit alone; whether the feature is supported is a separate question to
    // CtrlSupported.
    bool CtrlOn() const override { return status(TStatusSensorValuePWRBattery::kCtrlOn); }
    bool ChrgOn() const override { return status(TStatusSensorValuePWRBattery::kChrgOn); }
    bool DepassOn() const override { return status(TStatusSensorValuePWRBattery::kDepassOn); }

private:
    // Reads Status anew at each call, so the answers follow the latest reading.
    bool status(std::uint32_t mask) const;
};

class TSensorPWRExternal : public TSensorPWR {
public:
    const char* ClassName() const override { return "TSensorPWRExternal"; }
    void CreateValues() override;
};
