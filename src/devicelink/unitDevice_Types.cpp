/*
 * Turns state, phase and connection kind codes into texts, and implements the session's error
 * records, time-outs and transfer statistic. The text functions check the code's range, then add
 * it to a base number and look that up. Resetting a session also resets both error records and the
 * statistic, whose rate window starts again from that moment.
 */
#include "unitDevice_Types.h"

#include "unitDeviceLink_Strings.h"

#include <chrono>

std::uint64_t TickMs()
{
    using namespace std::chrono;
    // The steady clock does not follow changes of the wall clock; only differences between two
    // ticks mean anything.
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QString DeviceStateText(int state)
{
    // The ranges share one table, so without this check state 20 would give 31020, a phase text.
    if (state < dsNone || state > dsTerminate) return {};
    return DeviceLinkText(devicelinkstr::StateBase + state);
}

QString ProtocolPhaseText(int phase)
{
    if (phase < psPause || phase > psNULL) return {};
    return DeviceLinkText(devicelinkstr::PhaseBase + phase);
}

QString ConnectionKindText(int kind)
{
    // Unlike the state and phase lookups, an unknown kind gets a visible text, not an empty one.
    if (kind < ckNone || kind > ckUSB) return DeviceLinkText(devicelinkstr::KindUnknown);
    return DeviceLinkText(devicelinkstr::KindBase + kind);
}

void TDeviceError::Reset()
{
    // The limit itself is kept, so it holds for the next run of errors.
    active = false;
    limitReached = false;
    count = 0;
    code = 0;
    message.clear();
}

void TDeviceError::Record(std::int32_t errorCode, const QString& text)
{
    active = true;
    code = errorCode;
    ++count;
    // The count already includes this error: with a limit of 3, the third record sets the flag.
    limitReached = count >= limit;
    message = text;
}

void TDeviceTimeOuts::ResetDefaults()
{
    words.fill(0);
    words[0] = 1000;
    words[1] = 1;
    words[2] = 1;
}

void TChannelStatistic::Reset()
{
    m_bytes = 0;
    m_packets = 0;
    m_errors = 0;
    m_bytesAtLastRate = 0;
    m_packetsAtLastRate = 0;
    m_bytesPerSecond = 0;
    m_packetsPerSecond = 0;
    m_lastRateTick = TickMs();
}

void TChannelStatistic::AddTransfer(std::uint32_t bytes)
{
    // One writer (the worker); relaxed atomics only keep concurrent readers race-free.
    const std::uint64_t b = m_bytes.load(std::memory_order_relaxed) + bytes;
    const std::uint64_t p = m_packets.load(std::memory_order_relaxed) + 1;
    m_bytes.store(b, std::memory_order_relaxed);
    m_packets.store(p, std::memory_order_relaxed);
    const std::uint64_t now = TickMs();
    const std::uint64_t last = m_lastRateTick.load(std::memory_order_relaxed);
    // Within the first second only the totals move and the old rates stand. The first test keeps
    // the unsigned subtraction from wrapping.
    if (now < last || now - last < 1000) return;
    const double elapsed = double(now - last);
    // Ticks are milliseconds: 150 packets in 1500 ms give 150 / 1500 * 1000 = 100 per second.
    m_packetsPerSecond.store(double(p - m_packetsAtLastRate.load(std::memory_order_relaxed)) / elapsed * 1000.0,
                             std::memory_order_relaxed);
    m_bytesPerSecond.store(double(b - m_bytesAtLastRate.load(std::memory_order_relaxed)) / elapsed * 1000.0,
                           std::memory_order_relaxed);
    // The next window counts from these totals and this tick.
    m_packetsAtLastRate.store(p, std::memory_order_relaxed);
    m_bytesAtLastRate.store(b, std::memory_order_relaxed);
    m_lastRateTick.store(now, std::memory_order_relaxed);
}

void TChannelStatistic::AddError()
{
    m_errors.fetch_add(1, std::memory_order_relaxed);
}

void TDeviceSession::Reset()
{
    notifyResult = 0;
    lastPassTick = 0;
    state = dsNone;
    phase = psPause;
    request = rkNone;
    // Clears the phase reports asked for, so an owner that wants them must set them again after a
    // reset. The protocol pointer is left alone.
    phaseNotifySet = 0;
    linkError.Reset();
    protocolError.Reset();
    statistic.Reset();
}
