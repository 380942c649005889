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
    // Decodes Data into the series; nothing without data, query or sensors. Always 0.
    // The first call after ResetSeries() (or on a fresh object) builds the series list, the event
    // series first. A later call is the image's next data record: its points go on the same series
    // and its clock goes on from where the previous record left it.
    int BuildSeries() override;
    // Drops every series and the decoding state: the next BuildSeries starts a new list.
    void ResetSeries();
    // Makes sure the list holds the event series (an image without data records has only that one,
    // empty).
    void EnsureEventSeries();

private:
    void startSeries();

    bool m_started = false;                      // the series list was built from an earlier record
    TMeasureDataSeries* m_events = nullptr;
    std::array<TMeasureDataSeries*, 6> m_slot{};
    std::int64_t m_clock = 0;                    // ms since 2000
    std::int64_t m_pairTime = 0;                 // the last record of channel 0x0020
    std::int32_t m_pairValue = 0;
};
