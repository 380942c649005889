#pragma once
// The gauge's work: mode changes, start and stop conditions, measurement cycles, recording into
// memory images, segments and a full memory. A view over a GaugeCore whose lock the caller holds.
#include "unitSim_GaugeState.h"

#include <QByteArray>

#include <cstdint>

namespace vsim {

class GaugeCore;

// Function 61 status codes.
namespace cmdstatus {
constexpr std::uint16_t kUnknown = 1;
constexpr std::uint16_t kBadLength = 2;     // word count, or a length above the block size
constexpr std::uint16_t kOutOfRange = 3;    // index or entry out of range, end of the directory
constexpr std::uint16_t kWrongLength = 4;   // length is neither 0 nor the record length
constexpr std::uint16_t kWorkMode = 5;      // refused in work mode
constexpr std::uint16_t kNotOpen = 7;
constexpr std::uint16_t kNoMeasurement = 8; // no measurement at this address
constexpr std::uint16_t kBeyondSize = 9;
}  // namespace cmdstatus

class GaugeWork {
public:
    explicit GaugeWork(GaugeCore& core) : m_c(core) {}
    explicit GaugeWork(const GaugeCore& core) : m_c(const_cast<GaugeCore&>(core)) {}

    void advance(std::int64_t nowMs);
    // Runs the engage (or refusal) of a pending "WO" at `atMs`.
    void applyPending(std::int64_t atMs);
    // Stops the running task at `atMs` (finalizing its image) and leaves work mode.
    void stopAll(std::int64_t atMs);

    int batteryMv(std::int64_t nowMs) const;
    std::uint32_t nextCycleRtc() const;
    std::uint32_t usedBytes() const;
    std::uint32_t freeBytes() const;
    GaugeImage* recordingImage();
    GaugeImage* imageAt(std::uint32_t address);
    void finalize(GaugeImage& img);

    // The 40-byte sensor description of sensor `index` (empty when out of range), and the count.
    int sensorCount() const;
    QByteArray sensorRecord(int index) const;
    // The 16-byte directory entry of an image.
    static QByteArray directoryEntry(const GaugeImage& img);

private:
    void runWork(std::int64_t limitMs);
    std::int64_t startTime(std::int64_t limitMs);
    std::int64_t stopTime() const;
    void beginRun(std::int64_t atMs, bool continuation);
    bool doCycle(std::int64_t atMs);  // false: the run ended inside the cycle
    void endRun(std::int64_t atMs, std::uint16_t query);
    bool append(const QByteArray& bytes, std::int64_t atMs);
    std::int64_t alignToSecond(std::int64_t ms) const;
    std::uint16_t effectiveWriteMask() const;

    GaugeCore& m_c;
};

}  // namespace vsim
