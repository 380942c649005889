#pragma once
// TMeasureDataZORV: the gauge family's recorded data. BuildSeries turns the 11-byte data records
// of a raw image into one series per written channel plus the event series (always first).
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitStorage_DataSeries.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>

class TSensorList;

namespace zorvdata {
constexpr int kRecordSize = 11;
constexpr std::uint16_t kTimeRecord = 0x0001;
constexpr std::uint16_t kSkipRecord = 0x0002;
constexpr std::uint16_t kClockStep = 0x0004;
constexpr std::uint16_t kEventTimeCode = 0x1002;
// Channel slots in record order: the bit of slot k; slot 1 never matches.
constexpr std::array<std::uint16_t, 6> kSlotBits = {0x0008, 0x0000, 0x0010, 0x0020, 0x0040, 0x0080};
}  // namespace zorvdata

class TMeasureDataZORV : public TMeasureData {
public:
    QString ClassName() const override { return QStringLiteral("TMeasureDataZORV"); }

    std::uint32_t StartTime = 0;               // seconds since 2000
    QByteArray Data;                           // the data records
    std::unique_ptr<TEDeviceZORVQuery> Query;  // a copy of the scheme query
    const TSensorList* Sensors = nullptr;      // the gauge's sensors, by reference

    // Takes `const TSensorList*` (kept), `const TEDeviceZORVQuery*` (copied), `const QByteArray*`
    // or `const TMemoryStream*` (bytes copied); anything else -1.
    int Attach(const std::any& object) override;
    // Rebuilds the series list from Data; nothing without data, query or sensors. Always 0.
    int BuildSeries() override;
};
