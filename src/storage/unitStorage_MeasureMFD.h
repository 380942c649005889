#pragma once
// TMeasureMFD: one measurement of a gauge's memory as its directory lists it, with the download's
// counters; TMeasureListMFD: the gauge's measurement list, filled by the directory read and kept
// fresh by the poll cycle (measurement count, write position, bytes of the recording measurement).
#include "unitStorage_Measure.h"

#include <cstdint>
#include <functional>

// One directory entry as the gauge reports it.
struct TMeasureMFD_SearchRec {
    static constexpr std::uint16_t kMagic = 0x5F5F;  // a valid measurement

    std::uint16_t Magic = 0;
    std::uint32_t OnTime = 0;   // start of the measurement, seconds since 2000
    std::uint32_t Address = 0;  // where the image starts in gauge memory
    std::uint32_t Size = 0;     // image size in bytes
    std::int32_t StoredSize = 0;  // the stored copy's size (0 until checked)
    std::int32_t Count = 0;       // records: Size div 11 until checked, then the stored count

    static constexpr std::uint32_t kRecordSize = 11;  // one data record in the image

    // The entry as taken over from the gauge: StoredSize 0, Count = Size div 11.
    static TMeasureMFD_SearchRec FromGauge(std::uint16_t magic, std::uint32_t onTime, std::uint32_t address,
                                           std::uint32_t size);
    bool IsValid() const { return Magic == kMagic; }
};

class TMeasureMFD : public TMeasure {
public:
    TMeasureMFD_SearchRec Entry;
    std::uint32_t BytesReceived = 0;  // of the image being read
    std::uint32_t BlockLength = 0;    // bytes asked for by the current request
};

class TMeasureListMFD : public TMeasureList {
public:
    using TEntryEvent = std::function<void(TMeasureMFD*)>;

    // Fired with each entry right after the directory read added it.
    TEntryEvent OnEntryAdded;

    // From the directory read.
    std::uint32_t EntrySize = 0;  // bytes of one directory entry
    std::uint32_t BlockSize = 0;  // the most bytes one read request fetches
    // From the poll cycle.
    std::uint32_t MeasureCount = 0;    // measurements in the gauge's memory
    std::uint32_t WritePosition = 0;   // the gauge's current write position in bytes
    std::uint32_t RecordingBytes = 0;  // bytes of the measurement being recorded

    // Appends a measurement holding `entry`; OnChange and then OnEntryAdded see it filled.
    TMeasureMFD* AddEntry(const TMeasureMFD_SearchRec& entry);
    TMeasureMFD* Item(int index) const { return dynamic_cast<TMeasureMFD*>(Get(index)); }

protected:
    std::unique_ptr<TMeasure> CreateItem() override { return std::make_unique<TMeasureMFD>(); }
};
