#pragma once
// The gauge family's task settings: the parameter record of a task (its fields named as the keys
// of the scheme file) and the bits its fields use.
#include <cstdint>

// Channel bits of a gauge (measure and write masks, the kinds' channel masks).
namespace zorvchannel {
constexpr std::uint32_t kBattery = 8;
constexpr std::uint32_t kTemperature = 16;
constexpr std::uint32_t kPressure = 32;
constexpr std::uint32_t kPressureComp = 64;  // pressure temperature compensation
constexpr std::uint32_t kConductivity = 128;
constexpr std::uint32_t kWellheadMask = 120;
constexpr std::uint32_t kDownholeMask = 248;
}  // namespace zorvchannel

// Start condition bits (begin Condition).
namespace zorvbegin {
constexpr std::uint16_t kAtOnce = 1;    // at once after the gauge is started
constexpr std::uint16_t kCalendar = 2;  // at a calendar moment (Time; 0 = ask before starting)
constexpr std::uint16_t kSensor = 4;    // by sensor (Sensor, ValueT, ValueP)
constexpr std::uint16_t kDelay = 8;     // after a delay (Time in TimeUOM)
}  // namespace zorvbegin

// Stop condition bits (end Condition).
namespace zorvend {
constexpr std::uint16_t kForever = 1;   // ring recording
constexpr std::uint16_t kCycles = 2;    // after Value measurement cycles
constexpr std::uint16_t kDuration = 4;  // after Value in ValueUOM
constexpr std::uint16_t kCalendar = 8;  // at a calendar moment (Value; 0 = ask before starting)
constexpr std::uint16_t kBreak = 0x10;  // may be broken by the break-by-sensor conditions
}  // namespace zorvend

// Sensor condition bits (begin Sensor, end Sensor).
namespace zorvsensor {
constexpr std::uint16_t kTAbove = 1;
constexpr std::uint16_t kTBelow = 2;
constexpr std::uint16_t kPAbove = 4;
constexpr std::uint16_t kPBelow = 8;
constexpr std::uint16_t kAll = 0x80;    // both conditions required ("И"); else either ("ИЛИ")
}  // namespace zorvsensor

// Exit bits (QueryE, QueryB).
namespace zorvexit {
constexpr std::uint16_t kGoto = 0x40;         // go to another task; clear: the task finishes
constexpr std::uint16_t kNext = 0x80;         // with kGoto: the next task
constexpr std::uint16_t kTargetMask = 0xFF3F;  // the target task number without kNext
}  // namespace zorvexit

// Parameters 1..4: channels and interval.
struct TEDeviceZORVQueryParams {
    std::int32_t Measure = 0;
    std::int32_t Write = 0;
    std::int32_t Period = 0;
    std::int32_t PeriodUOM = 0;
    bool operator==(const TEDeviceZORVQueryParams&) const = default;
};

// Parameters 5..12: the start group ("begin" in the scheme file).
struct TEDeviceZORVQueryBegin {
    std::uint16_t Condition = 0;
    std::int32_t Time = 0;
    std::int32_t TimeUOM = 0;
    std::uint16_t Sensor = 0;
    std::int32_t ValueT = 0;
    std::int32_t ValueTUOM = 0;
    std::int32_t ValueP = 0;
    std::int32_t ValuePUOM = 0;
    bool operator==(const TEDeviceZORVQueryBegin&) const = default;
};

// Parameters 13..22: the stop group and the break by sensor ("end" in the scheme file).
struct TEDeviceZORVQueryEnd {
    std::uint16_t Condition = 0;
    std::int32_t Value = 0;
    std::int32_t ValueUOM = 0;
    std::uint16_t QueryE = 0;
    std::uint16_t Sensor = 0;
    std::int32_t ValueT = 0;
    std::int32_t ValueTUOM = 0;
    std::int32_t ValueP = 0;
    std::int32_t ValuePUOM = 0;
    std::uint16_t QueryB = 0;
    bool operator==(const TEDeviceZORVQueryEnd&) const = default;
};

// The whole parameter record; BeginCopy and EndCopy keep the two groups as last read from the gauge.
struct TEDeviceZORVQueryRecord {
    TEDeviceZORVQueryParams Params;
    TEDeviceZORVQueryBegin Begin;
    TEDeviceZORVQueryEnd End;
    TEDeviceZORVQueryBegin BeginCopy;
    TEDeviceZORVQueryEnd EndCopy;
    bool operator==(const TEDeviceZORVQueryRecord&) const = default;
};
