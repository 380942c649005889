/*
 * Answers request frames either from the repeater's own state or by passing them to the attached
 * gauge. handleFrame takes the mutex, checks the CRC and chooses the route: ownFrame builds the
 * repeater's own replies, an exception reply reports a line that is not ready, and other frames go
 * to the gauge after the mutex is released. The power word written through ownFrame starts the
 * boot time that lineReadyLocked then tests, so a write at one moment changes the routing of later
 * frames. Callers pass the time in, and all state lives in m_s and m_gauge behind the one mutex.
 */
#include "unitSim_RepeaterCore.h"

#include "unitSim_Frame.h"

#include "unitCore_DeviceTime.h"

#include <QMutexLocker>

namespace vsim {

namespace {
constexpr std::uint16_t kPowerOn = 20302;  // "ON"
constexpr std::uint16_t kPowerOff = 0x4F46; // "OF"

// Reads a big-endian word. Both bytes go through an unsigned type, because a plain char above 0x7F
// would be sign-extended and spoil the high byte. The caller must know that at + 1 lies inside the
// frame.
std::uint16_t word(const QByteArray& b, int at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

// The register range a register function touches, or false for other functions and bad lengths.
bool registerRange(const QByteArray& req, std::uint32_t* start, std::uint32_t* count)
{
    // Needs at least two bytes in the frame; handleFrame has refused anything shorter than four
    // before this runs.
    const std::uint8_t fn = std::uint8_t(req[1]);
    if ((fn == 3 || fn == 4 || fn == 6) && req.size() == 8) {
        *start = word(req, 2);
        *count = fn == 6 ? 1 : word(req, 4);
        return true;
    }
    // Only the fixed head of a multiple write is checked here; ownFrame compares the byte count
    // with the real length later.
    if (fn == 16 && req.size() >= 9) {
        *start = word(req, 2);
        *count = word(req, 4);
        return true;
    }
    return false;
}
}  // namespace

RepeaterCore::RepeaterCore(RepeaterMode mode, int n)
{
    m_s.mode = mode;
    m_s.serial = 31000001u + std::uint32_t(n);
    m_s.softwareDate = devicetime::toDevice(TWallTime{2022, 11, 3, 0, 0, 0, 0});
}

void RepeaterCore::attachGauge(std::shared_ptr<GaugeCore> gauge)
{
    QMutexLocker lock(&m_mutex);
    m_gauge = std::move(gauge);
    // The member is tested, not the argument, which is empty after the move. An empty line cannot
    // stay powered, while exchanging one gauge for another keeps the power and the boot time as
    // they were.
    if (!m_gauge) m_s.powered = false;
}

std::shared_ptr<GaugeCore> RepeaterCore::gauge() const
{
    QMutexLocker lock(&m_mutex);
    return m_gauge;
}

RepeaterState RepeaterCore::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_s;
}

void RepeaterCore::edit(const std::function<void(RepeaterState&)>& f)
{
    QMutexLocker lock(&m_mutex);
    // The callback runs with the mutex held, so it must not call this object's locking methods;
    // QMutex is not recursive by default and would deadlock.
    f(m_s);
}

void RepeaterCore::powerOff()
{
    QMutexLocker lock(&m_mutex);
    m_s.powered = false;
}

bool RepeaterCore::lineReady(std::int64_t nowMs) const
{
    QMutexLocker lock(&m_mutex);
    return lineReadyLocked(nowMs);
}

bool RepeaterCore::lineReadyLocked(std::int64_t nowMs) const
{
    // The caller must hold the mutex. The end of the boot time counts as ready: power at 1000 ms
    // in OneWire mode gives bootUntilMs 1150, and a frame at 1150 goes through.
    return m_gauge && m_s.powered && !m_s.gaugeNeverReady && nowMs >= m_s.bootUntilMs
           && nowMs >= m_s.gaugeRebootUntilMs;
}

QByteArray RepeaterCore::handleFrame(const QByteArray& req, std::int64_t nowMs)
{
    std::shared_ptr<GaugeCore> gauge;
    {
        QMutexLocker lock(&m_mutex);
        if (req.size() < 4 || !crcOk(req)) {
            // A damaged frame goes down a live line as it is; the gauge stays silent on it.
            if (!lineReadyLocked(nowMs)) return {};
            gauge = m_gauge;
        } else {
            const std::uint8_t addr = std::uint8_t(req[0]);
            const std::uint8_t fn = std::uint8_t(req[1]);
            std::uint32_t start = 0, count = 0;
            const bool regs = registerRange(req, &start, &count);
            // The whole range must lie in 1788..1790. A read of 2 registers from 1790 ends at
            // 1792, fails the test and is routed like a gauge frame. The sums are 32-bit, so a
            // start near 65535 cannot wrap into the range.
            const bool ownRegs = regs && count > 0 && start >= 1788 && start + count <= 1791;
            const bool ready = lineReadyLocked(nowMs);
            // Identity requests are answered by the repeater only while the line is not ready;
            // afterwards the same request reaches the gauge, unless it carries the repeater's own
            // address.
            const bool identity = fn == 62 || ((fn == 3 || fn == 4) && regs && start >= 256 && start + count <= 278);
            if (addr == m_s.address || ownRegs || (identity && !ready)) return ownFrame(req, nowMs);
            if (!ready) return exceptionReply(m_s.address, fn, exc::kLineNotReady);
            gauge = m_gauge;
        }
    }
    // The gauge works outside the repeater's lock. The local shared pointer keeps it alive if
    // another thread detaches it meanwhile, and it is not null because both paths here passed
    // lineReadyLocked.
    return gauge->handleFrame(req, nowMs);
}

// Runs with the mutex already held by handleFrame, hence lineReadyLocked and not lineReady, which
// would lock again.
QByteArray RepeaterCore::ownFrame(const QByteArray& req, std::int64_t nowMs)
{
    const std::uint8_t addr = m_s.address;
    const std::uint8_t fn = std::uint8_t(req[1]);
    auto identityWords = [&] {
        QVector<std::uint16_t> w;
        auto put32 = [&](std::uint32_t v) { w << std::uint16_t(v >> 16) << std::uint16_t(v); };
        put32(kRepeaterTypeCode);
        put32(m_s.serial);
        for (auto v : m_s.board) w << v;
        for (auto v : m_s.software) w << v;
        put32(m_s.softwareDate);
        put32(m_s.serial ^ 0x52455054u);
        put32(m_s.serial * 2654435761u);
        put32(0x00524550u);
        put32(m_s.softwareDate);
        return w;  // registers 256..277
    };
    auto ownWord = [&](std::uint32_t reg) -> std::uint16_t {
        switch (reg) {
        case 1788:
            // Bit 1 is power, 2 a gauge on the line, 4 a line ready for frames. A booting gauge
            // therefore reads as 3 and a ready one as 7.
            return std::uint16_t((m_s.powered ? 1 : 0) | (m_gauge ? 2 : 0) | (lineReadyLocked(nowMs) ? 4 : 0));
        case 1789: return m_s.powered ? kPowerOn : kPowerOff;
        case 1790: return std::uint16_t(m_s.mode);
        }
        return 0;
    };

    if (fn == 62) {
        if (req.size() != 4) return {};
        QByteArray out;
        out.append(char(addr));
        out.append(char(62));
        putWord(out, 34);
        const auto w = identityWords();
        for (int i = 0; i < 14; ++i) putWord(out, w[i]);
        putWord(out, w[14]);
        putWord(out, w[15]);
        appendCrc(out);
        return out;
    }
    if (fn == 3 || fn == 4) {
        if (req.size() != 8) return {};
        const std::uint32_t start = word(req, 2), count = word(req, 4);
        if (count == 0) return exceptionReply(addr, fn, exc::kIllegalValue);
        const auto ident = identityWords();
        QByteArray out;
        out.append(char(addr));
        out.append(char(fn));
        out.append(char((2 * count) & 0xFF));
        // One register outside the two blocks discards the half-built reply. A read of 10 from 270
        // fails at 278. The loop stops at the first such register, so a large count costs little.
        for (std::uint32_t r = start; r < start + count; ++r) {
            if (r >= 256 && r < 278) putWord(out, ident[int(r - 256)]);
            else if (r >= 1788 && r <= 1790) putWord(out, ownWord(r));
            else return exceptionReply(addr, fn, exc::kIllegalAddress);
        }
        appendCrc(out);
        return out;
    }
    if (fn == 6 || fn == 16) {
        std::uint32_t start = 0, count = 0;
        if (!registerRange(req, &start, &count)) return {};
        QVector<std::uint16_t> values;
        if (fn == 6) {
            values << word(req, 4);
        } else {
            const int bytes = std::uint8_t(req[6]);
            if (req.size() != 9 + bytes) return {};
            if (count == 0 || bytes != 2 * int(count)) return exceptionReply(addr, fn, exc::kIllegalValue);
            for (std::uint32_t i = 0; i < count; ++i) values << word(req, 7 + 2 * int(i));
        }
        // Since 1789 is the sole writable register, a multiple write passes only with a count of
        // 1.
        for (std::uint32_t i = 0; i < count; ++i)
            if (start + i != 1789) return exceptionReply(addr, fn, exc::kIllegalAddress);
        const std::uint16_t v = values.value(0);
        if (v == kPowerOn) {
            if (!m_gauge) return exceptionReply(addr, fn, exc::kNoGauge);
            // A repeated "ON" leaves the running boot time alone, so a master that sends it again
            // does not delay the line.
            if (!m_s.powered) {
                m_s.powered = true;
                m_s.bootUntilMs = nowMs + bootMs(m_s.mode);
            }
        } else if (v == kPowerOff) {
            m_s.powered = false;
        } else {
            return exceptionReply(addr, fn, exc::kIllegalValue);
        }
        // The first six bytes are the normal reply to both writes: register and value for function
        // 6, start and count for 16. The address is replaced because these registers are served
        // for a request to any address.
        QByteArray out = req.left(6);
        out[0] = char(addr);
        appendCrc(out);
        return out;
    }
    return exceptionReply(addr, fn, exc::kIllegalFunction);
}

}  // namespace vsim
