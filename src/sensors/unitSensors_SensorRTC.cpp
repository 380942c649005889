#include "unitSensors_SensorRTC.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"

namespace {

constexpr TSensorStatusFlag kClockFlags[] = {
    {1, "OK"}, {2, "Now Init"}, {4, "Dispatcher"}, {16, "Sync Seconds"}, {32, "Sync DateTime"},
    {256, "Wakeup Active"}, {512, "Wakeup Event"},
};
// Repeats the common entries because Flags returns one contiguous span; a change to a common flag
// belongs in both tables.
constexpr TSensorStatusFlag kClockFlagsSTM32L[] = {
    {1, "OK"}, {2, "Now Init"}, {4, "Dispatcher"}, {16, "Sync Seconds"}, {32, "Sync DateTime"},
    {256, "Wakeup Active"}, {512, "Wakeup Event"}, {16384, "LSE"}, {32768, "LSI"},
};

}  // namespace

// The span does not own its entries, so the table must outlive it, as this static one does.
std::span<const TSensorStatusFlag> TStatusSensorValueRTC::Flags() const { return kClockFlags; }
std::span<const TSensorStatusFlag> TStatusSensorValueRTCSTM32L::Flags() const { return kClockFlagsSTM32L; }

void TSensorRTC::CreateValues()
{
    values.Clear();
    values.AddExisting(std::make_unique<TStatusSensorValueRTC>())->Name = QStringLiteral("Status");
    for (const char* name : {"Counter", "AlarmCounter", "Calibrate", "ClockDivider"})
        values.AddValue(svtLongword, QString::fromLatin1(name));
}

// Replaces the base list instead of extending it, so Calibrate and ClockDivider are absent here.
void TSensorRTCSTM32L::CreateValues()
{
    values.Clear();
    values.AddExisting(std::make_unique<TStatusSensorValueRTCSTM32L>())->Name = QStringLiteral("Status");
    values.AddValue(svtLongword, QStringLiteral("Counter"));
    values.AddValue(svtLongword, QStringLiteral("AlarmCounter"));
    values.AddValue(svtUnixTime, QStringLiteral("Date"))->Transform.format = QStringLiteral("dd/mm/yyyy");
    // Minutes are "nn" because "mm" stands for the month.
    values.AddValue(svtUnixTime, QStringLiteral("Time"))->Transform.format = QStringLiteral("hh/nn/ss");
}

QString TSensorRTCSTM32L::SummaryText() const
{
    const TSensorValue* counter = Value(QStringLiteral("Counter"));
    // A counter not read from the gauge is no moment (its 0 would read as 01/01/2000).
    if (counter && !counter->Valid) return QStringLiteral("---");
    const auto seconds = counter ? std::uint32_t(counter->AsInt64()) : 0u;
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), devicetime::fromDevice(seconds));
}
