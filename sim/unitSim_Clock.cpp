/*
 * Supplies simulation time in milliseconds from the host clock, from a value set by hand, or from
 * host time stretched by a factor. One mutex guards the mode and its values.
 */
#include "unitSim_Clock.h"

#include "unitCore_DeviceTime.h"

#include <QMutexLocker>

#include <cmath>

namespace vsim {

SimClock::SimClock() = default;

std::int64_t SimClock::hostMs() { return devicetime::toMs(TWallTime::now()); }

std::int64_t SimClock::nowMs() const
{
    QMutexLocker lock(&m_mutex);
    switch (m_mode) {
    case Mode::Real:
        return hostMs();
    case Mode::Manual:
        return m_manualMs;
    case Mode::Scaled:
        // With bases 1000 (simulated) and 5000 (host) and factor 10, host time 5200 gives 3000.
        return m_scaleBaseSim + std::llround(double(hostMs() - m_scaleBaseHost) * m_factor);
    }
    return 0;
}

SimClock::Mode SimClock::mode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

void SimClock::setReal()
{
    QMutexLocker lock(&m_mutex);
    m_mode = Mode::Real;
}

void SimClock::setManual(std::int64_t ms)
{
    QMutexLocker lock(&m_mutex);
    m_mode = Mode::Manual;
    m_manualMs = ms;
}

void SimClock::setScaled(double factor)
{
    // Read before locking, because nowMs locks m_mutex itself. Starting from the current time
    // avoids a jump.
    const std::int64_t now = nowMs();
    QMutexLocker lock(&m_mutex);
    m_mode = Mode::Scaled;
    m_scaleBaseSim = now;
    m_scaleBaseHost = hostMs();
    m_factor = factor;
}

void SimClock::advance(std::int64_t ms)
{
    QMutexLocker lock(&m_mutex);
    if (m_mode == Mode::Manual) m_manualMs += ms;
}

}  // namespace vsim
