#pragma once
// The bench's sense of "now": milliseconds since 2000-01-01 00:00 local wall time (the device-time
// epoch). Real time follows the host's local clock, so a gauge's clock runs on while no program is
// open; manual time moves only when a test moves it; scaled time runs k times faster than real time.
#include <QMutex>

#include <cstdint>

namespace vsim {

// Milliseconds since 2000 as the gauge's unsigned 32-bit seconds (limited to its range).
inline std::uint32_t deviceSeconds(std::int64_t ms)
{
    const std::int64_t s = ms / 1000;
    return s < 0 ? 0u : s > 0xFFFFFFFFLL ? 0xFFFFFFFFu : std::uint32_t(s);
}

class SimClock {
public:
    enum class Mode { Real, Manual, Scaled };

    SimClock();  // real time

    std::int64_t nowMs() const;
    Mode mode() const;

    void setReal();
    void setManual(std::int64_t ms);
    void setScaled(double factor);
    // Manual mode: moves the clock on (ignored in the other modes).
    void advance(std::int64_t ms);

    // The host's local wall time now, as milliseconds since 2000.
    static std::int64_t hostMs();

private:
    mutable QMutex m_mutex;
    Mode m_mode = Mode::Real;
    std::int64_t m_manualMs = 0;
    std::int64_t m_scaleBaseSim = 0;
    std::int64_t m_scaleBaseHost = 0;
    double m_factor = 1;
};

}  // namespace vsim
