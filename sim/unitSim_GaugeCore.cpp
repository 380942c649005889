// The gauge's frame engine: register map, writes and command words, function 61 sub-commands and
// the function 62 identity record. Work and recording are in unitSim_GaugeWork.cpp.
#include "unitSim_GaugeCore.h"

#include "unitSim_Frame.h"
#include "unitSim_GaugeWork.h"

#include "unitCore_Bytes.h"
#include "unitCore_DeviceTime.h"

#include <QCryptographicHash>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace vsim {

namespace {

// One value of the map: its first register, its length in registers and whether it may be written.
// Values are read and written whole.
struct RegEntry {
    std::uint16_t reg;
    std::uint8_t words;
    bool writable;
};

// The gauge's register map. A value of two words is one 32-bit value, high word first.
constexpr RegEntry kMap[] = {
    {256, 2, false}, {258, 2, true}, {260, 4, false}, {264, 4, false}, {268, 2, false}, {270, 6, false},
    {276, 2, false},
    {512, 1, false}, {513, 1, true}, {514, 1, true}, {515, 1, true}, {516, 1, false}, {517, 1, false},
    {768, 1, false}, {769, 1, false}, {770, 1, false},
    {1024, 1, false}, {1025, 1, false}, {1026, 1, false}, {1027, 1, false}, {1028, 1, false},
    {1029, 1, false}, {1030, 1, false},
    {1056, 1, false}, {1057, 1, false}, {1058, 1, false}, {1059, 1, false}, {1060, 1, false},
    {1280, 1, false}, {1281, 2, true}, {1283, 2, false},
    {1536, 1, false}, {1537, 1, false}, {1538, 1, false}, {1539, 1, false}, {1540, 1, false}, {1541, 1, false},
    {1792, 1, false}, {1793, 1, false}, {1794, 1, false}, {1795, 1, false},
    {1796, 2, false}, {1798, 2, false}, {1800, 2, false}, {1802, 2, false},
    {2048, 2, false}, {2050, 2, false},
    {2304, 2, true}, {2306, 2, true}, {2308, 2, true}, {2310, 2, true}, {2312, 2, true},
    {4096, 1, false}, {4097, 1, false}, {4098, 1, false}, {4099, 1, false}, {4100, 1, false},
    {4101, 1, false}, {4102, 1, false}, {4103, 1, false}, {4104, 1, false}, {4105, 1, false},
    {4106, 1, false},
    {8192, 2, false}, {8194, 1, false}, {8195, 2, false}, {8197, 2, false}, {8199, 1, false},
    {8200, 2, false}, {8202, 2, false}, {8204, 2, false}, {8206, 1, false},
};

// Each is two ASCII letters, high byte first. The last two differ only in letter case, and they do
// opposite things: 514 takes kWO to start and 515 takes kwo to stop.
constexpr std::uint16_t kSA = 0x5341, kWO = 0x574F, kwo = 0x776F;
constexpr int kMaxReadCount = 1024;      // registers per function 3/4 request
constexpr std::uint32_t kMaxPad = 65536; // padding of a refused read-out request

// Finds the value that covers a register, not only one that begins there: 257 gives the entry of
// 256. With `locations` false the registers from 2304 on to the last location are treated as
// absent. Returns null when nothing covers the register.
const RegEntry* entryAt(std::uint32_t reg, bool locations)
{
    for (const auto& e : kMap) {
        if (reg >= e.reg && reg < std::uint32_t(e.reg) + e.words) {
            if (!locations && e.reg >= 2304 && e.reg <= 2312) return nullptr;
            return &e;
        }
    }
    return nullptr;
}

// Checks a register range: 0 when it starts and ends on whole values of the map, else the
// exception code (02 outside the map, 03 half a value).
std::uint8_t checkRange(std::uint32_t start, std::uint32_t count, bool locations, bool forWrite)
{
    // The first pass proves that each register has an entry, which lets the second pass use the
    // pointer without a null check. The 32-bit counters keep a range near 65535 from wrapping
    // round to 0.
    for (std::uint32_t r = start; r < start + count; ++r) {
        const RegEntry* e = entryAt(r, locations);
        if (!e || (forWrite && !e->writable)) return exc::kIllegalAddress;
    }
    std::uint32_t r = start;
    while (r < start + count) {
        const RegEntry* e = entryAt(r, locations);
        // Refuses a range that starts or ends inside a value. From 256, a count of 3 takes 256 and
        // 257 and then half of 258, so it gives code 03, as does any start at 257.
        if (e->reg != r || r + e->words > start + count) return exc::kIllegalValue;
        r += e->words;
    }
    return 0;
}

void putWords(QVector<std::uint16_t>& out, std::uint32_t v)
{
    out.append(std::uint16_t(v >> 16));
    out.append(std::uint16_t(v & 0xFFFF));
}

std::uint16_t word(const QByteArray& b, int at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

QByteArray replyHead(std::uint8_t address, std::uint8_t fn)
{
    QByteArray r;
    r.append(char(address));
    r.append(char(fn));
    return r;
}

}  // namespace

// Builds the state of the n-th bench gauge. Its serial is 21000001 + n, so n = 4 gives 21000005,
// and it also seeds the environment, so gauges with different n get different seeds. The committed
// serial starts equal to the working one.
GaugeState GaugeState::makeDefault(GaugeModel model, int n)
{
    GaugeState s;
    s.model = model;
    s.typeCode = modelInfo(model).typeCode;
    s.serial = s.committedSerial = 21000001u + std::uint32_t(n);
    s.softwareDate = devicetime::toDevice(TWallTime{2023, 5, 12, 0, 0, 0, 0});
    s.productionDate = devicetime::toDevice(TWallTime{2023, 6, 1, 0, 0, 0, 0});
    s.environment.seed = s.serial;
    s.environment.scenario = modelInfo(model).downhole() ? Scenario::Downhole : Scenario::Wellhead;
    return s;
}

GaugeCore::GaugeCore(GaugeModel model, int n) : GaugeCore(GaugeState::makeDefault(model, n)) {}

// The calibration member starts with its default range, so the body brings it in line with the
// model and knobs of the given state.
GaugeCore::GaugeCore(const GaugeState& state) : m_model(state.model), m_s(state) { refreshCalibration(); }

// Makes the calibration match the knobs and the model. The set is rebuilt only when the profile or
// the nominal pressure differs; the raw model is simply set each time. It takes no lock: setState
// and edit already hold it, and the constructor has no other users yet.
void GaugeCore::refreshCalibration()
{
    const auto profile = m_s.knobs.vectorCalibration ? CalibrationSet::Profile::Vector : CalibrationSet::Profile::Interp;
    if (m_calibration.records().isEmpty() || m_calibration.profile() != profile
        || m_calibration.pTable().nominal != std::uint32_t(info().pressureRangeMPa))
        m_calibration = CalibrationSet(info().pressureRangeMPa, profile);
    m_calibration.setRawModel(m_s.knobs.rawPhysical ? CalibrationSet::RawModel::Physical
                                                    : CalibrationSet::RawModel::Exact);
}

GaugeCore::~GaugeCore() = default;

GaugeState GaugeCore::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_s;
}

void GaugeCore::setState(const GaugeState& state)
{
    QMutexLocker lock(&m_mutex);
    m_s = state;
    // info() goes by m_model, so it must be updated before refreshCalibration asks for the
    // pressure range.
    m_model = state.model;
    refreshCalibration();
    // Puts the last sample far in the past, so the next read of a sample register measures again
    // with the new state instead of serving the old values.
    m_sampleAtMs = -1'000'000;
}

// The mutex is not recursive, so `f` must not call a method of the same core that locks, such as
// state() or handleFrame(). The calibration is refreshed afterwards because `f` may have changed a
// knob.
void GaugeCore::edit(const std::function<void(GaugeState&)>& f)
{
    QMutexLocker lock(&m_mutex);
    f(m_s);
    refreshCalibration();
    m_sampleAtMs = -1'000'000;
}

// The gauge's own clock in milliseconds: bench time plus offset, plus the drift gathered since the
// clock was last set. At 50 ppm an hour (3,600,000 ms) adds 180 ms. The caller must hold the lock.
std::int64_t GaugeCore::rtcMs(std::int64_t nowMs) const
{
    std::int64_t ms = nowMs + m_s.clockOffsetMs;
    if (m_s.knobs.driftPpm != 0)
        ms += std::llround(double(nowMs - m_s.clockSetAtMs) * m_s.knobs.driftPpm / 1e6);
    return ms;
}

std::uint32_t GaugeCore::rtcSeconds(std::int64_t nowMs) const
{
    QMutexLocker lock(&m_mutex);
    return deviceSeconds(rtcMs(nowMs));
}

std::uint16_t GaugeCore::statusWord(std::int64_t nowMs) const
{
    QMutexLocker lock(&m_mutex);
    return statusLocked(nowMs);
}

// With instantBusy the deadline is the present moment, and since the busy test is a strict "less
// than", the busy bit never shows.
std::int64_t GaugeCore::busyMs(int ms) const { return m_s.knobs.instantBusy ? 0 : ms; }

// Builds the status word from the mode, the deadlines and the pending change; the caller must hold
// the lock. The task is fetched with value(), so an index outside the scheme gives a default task
// and not a crash.
std::uint16_t GaugeCore::statusLocked(std::int64_t nowMs) const
{
    std::uint16_t w = 0;
    if (m_s.mode == WorkMode::Waiting) {
        const TaskView t{m_s.tasks.value(m_s.taskIndex)};
        w |= 0x100;
        // 0x400 is for a task that waits on a sensor alone. If a start now, by calendar or by
        // delay is also set, the bit is 0x200, so a waiting gauge shows 0x500 or 0x300.
        w |= (t.startCondition() & start::kSensor) && !(t.startCondition() & (start::kNow | start::kCalendar | start::kDelay))
                 ? 0x400
                 : 0x200;
    } else if (m_s.mode == WorkMode::Working) {
        w |= 0x20;
        if (TaskView{m_s.tasks.value(m_s.taskIndex)}.periodMs() < 1000) w |= 0x1000;
    }
    // These bits are added on top of any mode, so a stopped gauge can also show a busy store or a
    // pending change.
    if (nowMs < m_s.storeBusyUntil) w |= 0x08;
    if (m_s.pending != GaugeState::Pending::None) w |= 0x80;
    if (nowMs < m_s.stickyUntilMs) w |= m_s.stickyBits;
    return w;
}

void GaugeCore::advanceTo(std::int64_t nowMs)
{
    QMutexLocker lock(&m_mutex);
    advanceLocked(nowMs);
}

void GaugeCore::advanceLocked(std::int64_t nowMs)
{
    // A time earlier than the last one is raised to it, so callers with slightly different clocks
    // cannot run the gauge backwards.
    if (nowMs < m_lastAdvanceMs) nowMs = m_lastAdvanceMs;
    GaugeWork(*this).advance(nowMs);
    m_lastAdvanceMs = nowMs;
    if (m_s.mode == WorkMode::Working) m_s.recordedUntilMs = std::max(m_s.recordedUntilMs, nowMs);
}

// Brings the gauge up to date, answers, and brings it up to date again, all under one lock, so no
// other thread can change the state in between. The methods called from here must not lock again.
QByteArray GaugeCore::handleFrame(const QByteArray& request, std::int64_t nowMs)
{
    QMutexLocker lock(&m_mutex);
    advanceLocked(nowMs);
    QByteArray reply = frameLocked(request, nowMs);
    advanceLocked(nowMs);  // an instant mode change shows in the next status read
    return reply;
}

QByteArray GaugeCore::frameLocked(const QByteArray& req, std::int64_t nowMs)
{
    // A damaged frame gets silence, because even its address byte cannot be relied on.
    if (req.size() < 4 || !crcOk(req)) return {};
    const std::uint8_t addr = std::uint8_t(req[0]);
    // Address 0 reaches the gauge whatever its own address is. Replies carry the real address, so
    // a client can learn it this way.
    if (addr != 0 && addr != m_s.address) return {};
    const std::uint8_t fn = std::uint8_t(req[1]);
    switch (fn) {
    case 3:
    case 4:
        return readRegisters(fn, req, nowMs);
    case 6:
        return writeSingle(req, nowMs);
    case 16:
        return writeMultiple(req, nowMs);
    case 60:
        return loader60(req, nowMs);
    case 61:
        return command61(req, nowMs);
    case 62:
        if (req.size() != 4) return {};
        return identity62();
    default:
        return exceptionReply(m_s.address, fn, exc::kIllegalFunction);
    }
}

QByteArray GaugeCore::readRegisters(std::uint8_t fn, const QByteArray& req, std::int64_t nowMs)
{
    if (req.size() != 8) return {};
    const std::uint16_t start = word(req, 2);
    const std::uint16_t count = word(req, 4);
    // Count 0 has to be refused here, as checkRange would accept an empty range.
    if (count == 0 || count > kMaxReadCount) return exceptionReply(m_s.address, fn, exc::kIllegalValue);
    if (const auto e = checkRange(start, count, m_s.knobs.locationsSupported, false))
        return exceptionReply(m_s.address, fn, e);
    QVector<std::uint16_t> words;
    std::uint32_t r = start;
    while (r < std::uint32_t(start) + count) {
        // `true` is right even when locations are switched off: checkRange has already refused
        // them, and it has also proved that r is the start of a value.
        const RegEntry* e = entryAt(r, true);
        registerValue(e->reg, nowMs, words);
        r += e->words;
    }
    QByteArray out = replyHead(m_s.address, fn);
    // Only the low byte of the byte count fits. For 200 registers the 400 bytes show as 0x90, so
    // for more than 127 registers a reader must go by the count it asked for.
    out.append(char((2 * count) & 0xFF));
    for (const auto w : words) putWord(out, w);
    appendCrc(out);
    return out;
}

// Appends the whole value that starts at `reg`. Each case must add as many words as the map gives
// the entry, or the reply no longer matches the requested count.
bool GaugeCore::registerValue(std::uint16_t reg, std::int64_t nowMs, QVector<std::uint16_t>& out)
{
    const ModelInfo& mi = info();
    const GaugeWork work(*this);
    // Takes one measurement and keeps it for 250 ms, so that time, temperature, pressure and the
    // rest belong together even when read by separate requests. A sample taken at 1000 serves
    // until 1249; at 1250 a new one is taken and the sequence number goes up. The second test
    // forces a new sample if time has gone back.
    auto sampleRaw = [&] {
        if (nowMs - m_sampleAtMs < 250 && nowMs >= m_sampleAtMs) return;
        m_sampleAtMs = nowMs;
        const std::int64_t rtc = rtcMs(nowMs);
        const Sample s = m_s.environment.at(rtc);
        m_sampleT = m_calibration.tCode(s.celsius);
        m_sampleP = m_calibration.pCode(s.mpa, s.celsius);
        m_samplePT = CalibrationSet::ptCode(s.celsius);
        // The same conductivity at two scales: 2.34 gives 234 here and 23 in the next line. Models
        // that are not downhole report 0 for both.
        m_sampleHR = mi.downhole() ? std::uint16_t(std::lround(s.conductivity * 100)) : 0;
        m_sampleCond = mi.downhole() ? std::uint16_t(std::lround(s.conductivity * 10)) : 0;
        m_sampleTime = deviceSeconds(rtc);
        ++m_s.sampleSequence;
    };
    switch (reg) {
    case 256: putWords(out, m_s.typeCode); break;
    case 258: putWords(out, m_s.serial); break;
    case 260: for (auto v : m_s.board) out.append(v); break;
    case 264: for (auto v : m_s.software) out.append(v); break;
    case 268: putWords(out, m_s.softwareDate); break;
    case 270:  // MCU id, derived from the serial
        putWords(out, m_s.serial ^ 0x4B455256u);
        putWords(out, m_s.serial * 2654435761u);
        putWords(out, m_s.typeCode ^ 0x00313233u);
        break;
    case 276: putWords(out, m_s.productionDate); break;
    case 768: out.append(mi.downhole() ? 5 : 4); break;
    case 769: out.append(std::uint16_t(m_calibration.records().size())); break;
    case 770: out.append(std::uint16_t(m_s.tasks.size())); break;
    // Bit 0 is set while the battery is at 3000 mV or above, the figure register 1027 reports;
    // 0x0100 is set in every case.
    case 1024: out.append(std::uint16_t((work.batteryMv(nowMs) >= 3000 ? 0x0001 : 0) | 0x0100)); break;
    case 1025: out.append(std::uint16_t(work.batteryMv(nowMs))); break;
    case 1026: out.append(3600); break;
    case 1027: out.append(3000); break;
    case 1028: out.append(3900); break;
    case 1280:
    case 4098: out.append(m_s.clockSet ? 0x4021 : 0x0002); break;
    case 1281: putWords(out, deviceSeconds(rtcMs(nowMs))); break;
    case 1283: putWords(out, work.nextCycleRtc()); break;
    case 1792: out.append(1); break;
    case 1793: out.append(0); break;
    case 1794: out.append(0); break;
    case 1795: out.append(m_s.metrologyRevision); break;
    case 1796:
    case 1798:
    case 1800:
    case 1802: {
        // The digest runs over the header and points of each calibration record, in order, and is
        // worked out anew for each read, so it follows a changed calibration. Each register pair
        // gives 4 of its 16 bytes: 1800 starts at byte 8.
        QCryptographicHash md5(QCryptographicHash::Md5);
        for (const auto& rec : m_calibration.records()) {
            md5.addData(rec.headerBytes());
            md5.addData(rec.pointBytes());
        }
        const QByteArray d = md5.result();
        const int at = (reg - 1796) * 2;
        out.append(std::uint16_t((std::uint8_t(d[at]) << 8) | std::uint8_t(d[at + 1])));
        out.append(std::uint16_t((std::uint8_t(d[at + 2]) << 8) | std::uint8_t(d[at + 3])));
        break;
    }
    case 2048: putWords(out, mi.memoryBytes); break;
    case 2050: putWords(out, work.freeBytes()); break;
    case 2304:
    case 2306:
    case 2308:
    case 2310:
    case 2312: putWords(out, m_s.locations[(reg - 2304) / 2]); break;
    case 4096: out.append(statusLocked(nowMs)); break;
    case 4097: out.append(m_s.flags4097); break;
    // Tasks count from 1 here, so that 0 can mean a stopped gauge.
    case 4099: out.append(m_s.mode == WorkMode::Stopped ? 0 : std::uint16_t(m_s.taskIndex + 1)); break;
    // The two halves of the cycle are separate one-word entries in the map, so a client may read
    // either one alone, which a two-word value would refuse.
    case 4100: out.append(std::uint16_t(m_s.cycle >> 16)); break;
    case 4101: out.append(std::uint16_t(m_s.cycle & 0xFFFF)); break;
    case 4102: out.append(std::uint16_t(work.nextCycleRtc() >> 16)); break;
    case 4103: out.append(std::uint16_t(work.nextCycleRtc() & 0xFFFF)); break;
    case 4104: out.append(std::uint16_t(m_s.images.size())); break;
    case 4105: out.append(m_s.refusal); break;
    case 4106: out.append(m_s.bootCount); break;
    case 8192: sampleRaw(); putWords(out, m_sampleTime); break;
    case 8194: sampleRaw(); out.append(m_s.sampleSequence); break;
    case 8195: putWords(out, std::uint32_t(work.batteryMv(nowMs))); break;
    case 8197: putWords(out, 0); break;
    case 8199: sampleRaw(); out.append(m_sampleCond); break;
    case 8200: sampleRaw(); putWords(out, std::uint32_t(m_sampleT)); break;
    case 8202: sampleRaw(); putWords(out, std::uint32_t(m_sampleP)); break;
    case 8204: sampleRaw(); putWords(out, std::uint32_t(m_samplePT)); break;
    case 8206: sampleRaw(); out.append(m_sampleHR); break;
    // Registers of the map without a case of their own, such as 1029 or the command words 513 to
    // 515, read as zeros, one for each word, so the reply keeps its length.
    default: {
        const RegEntry* e = entryAt(reg, true);
        for (int i = 0; e && i < e->words; ++i) out.append(0);
        break;
    }
    }
    return true;
}

QByteArray GaugeCore::writeSingle(const QByteArray& req, std::int64_t nowMs)
{
    if (req.size() != 8) return {};
    const std::uint16_t reg = word(req, 2);
    const std::uint16_t value = word(req, 4);
    // A range of one register never covers a two-word value, so 258 or 1281 is refused here with
    // code 03. What passes is the command words.
    if (const auto e = checkRange(reg, 1, m_s.knobs.locationsSupported, true)) return exceptionReply(m_s.address, 6, e);
    if (const auto e = applyWrite(reg, {value}, nowMs)) return exceptionReply(m_s.address, 6, e);
    // The reply repeats the first six bytes of the request, but with the gauge's own address in
    // case the request went to address 0.
    QByteArray out = req.left(6);
    out[0] = char(m_s.address);
    appendCrc(out);
    return out;
}

QByteArray GaugeCore::writeMultiple(const QByteArray& req, std::int64_t nowMs)
{
    if (req.size() < 9) return {};
    const std::uint16_t start = word(req, 2);
    const std::uint16_t quantity = word(req, 4);
    const int byteCount = std::uint8_t(req[6]);
    // A frame whose length disagrees with its own byte count is dropped in silence; a wrong
    // quantity in a whole frame is answered with an exception.
    if (req.size() != 7 + byteCount + 2) return {};
    if (quantity == 0 || quantity > 123 || byteCount != 2 * quantity)
        return exceptionReply(m_s.address, 16, exc::kIllegalValue);
    if (const auto e = checkRange(start, quantity, m_s.knobs.locationsSupported, true))
        return exceptionReply(m_s.address, 16, e);
    // Command words must be right before anything is changed.
    for (int i = 0; i < quantity; ++i) {
        const std::uint16_t r = std::uint16_t(start + i);
        const std::uint16_t v = word(req, 7 + 2 * i);
        if ((r == 513 && v != kSA) || (r == 514 && v != kWO) || (r == 515 && v != kwo))
            return exceptionReply(m_s.address, 16, exc::kIllegalValue);
    }
    // Values are applied in register order, one whole value at a time. A request that writes 513
    // to 515 therefore commits first, then asks for a start and then for a stop.
    std::uint32_t r = start;
    while (r < std::uint32_t(start) + quantity) {
        const RegEntry* e = entryAt(r, true);
        QVector<std::uint16_t> words;
        for (int i = 0; i < e->words; ++i) words.append(word(req, 7 + 2 * int(r - start + i)));
        // The result needs no look: checkRange let only writable values through, each of them has
        // a case in applyWrite, and the command words were compared above.
        applyWrite(std::uint16_t(r), words, nowMs);
        r += e->words;
    }
    QByteArray out = replyHead(m_s.address, 16);
    putWord(out, start);
    putWord(out, quantity);
    appendCrc(out);
    return out;
}

// Carries out the write of one whole value and returns 0 or an exception code. `w` must hold as
// many words as the map gives the register; two words are joined high word first.
std::uint8_t GaugeCore::applyWrite(std::uint16_t reg, const QVector<std::uint16_t>& w, std::int64_t nowMs)
{
    const std::uint32_t v32 = w.size() >= 2 ? (std::uint32_t(w[0]) << 16) | w[1] : w.value(0);
    switch (reg) {
    case 258: m_s.serial = v32; break;
    case 513:
        if (w[0] != kSA) return exc::kIllegalValue;
        // Copies the working tasks, locations and serial to the committed set. Until this is done,
        // changes to them live only in the working copy.
        m_s.committedTasks = m_s.tasks;
        m_s.committedLocations = m_s.locations;
        m_s.committedSerial = m_s.serial;
        m_s.storeBusyUntil = nowMs + busyMs(250);
        break;
    case 514:
        if (w[0] != kWO) return exc::kIllegalValue;
        // A start asked for while the gauge is running or a change is pending does nothing, yet
        // the write is still answered as a success.
        if (m_s.mode == WorkMode::Stopped && m_s.pending == GaugeState::Pending::None) {
            // The mode itself does not change here. The request and its deadline are noted, and
            // the status word shows 0x80 as long as the change is pending.
            m_s.pending = GaugeState::Pending::Engage;
            m_s.modeBusyUntil = nowMs + busyMs(400);
        }
        break;
    case 515:
        if (w[0] != kwo) return exc::kIllegalValue;
        // A stop also replaces a start that has not taken effect yet. On a gauge that is stopped
        // with no start pending it does nothing.
        if (m_s.mode != WorkMode::Stopped || m_s.pending == GaugeState::Pending::Engage) {
            m_s.pending = GaugeState::Pending::Disengage;
            m_s.modeBusyUntil = nowMs + busyMs(400);
        }
        break;
    case 1281: {
        // The old clock must be read before the offset is replaced, or the size of the jump below
        // could not be told.
        const std::int64_t before = rtcMs(nowMs);
        // Chosen so that the gauge's clock reads exactly v32 seconds at this moment: at bench time
        // 5000, a value of 100 gives an offset of 95000. Setting clockSetAtMs to the present
        // starts the drift again from zero.
        m_s.clockOffsetMs = std::int64_t(v32) * 1000 - nowMs;
        m_s.clockSetAtMs = nowMs;
        m_s.clockSet = true;
        // A correction of less than one second is not flagged for a time record.
        if (std::llabs(rtcMs(nowMs) - before) >= 1000) m_s.timeRecordDue = true;
        break;
    }
    case 2304:
    case 2306:
    case 2308:
    case 2310:
    case 2312: m_s.locations[(reg - 2304) / 2] = v32; break;
    default: return exc::kIllegalAddress;
    }
    return 0;
}

QByteArray GaugeCore::identity62() const
{
    QByteArray out = replyHead(m_s.address, 62);
    putWord(out, 34);
    putLong(out, m_s.typeCode);
    putLong(out, m_s.serial);
    for (auto v : m_s.board) putWord(out, v);
    for (auto v : m_s.software) putWord(out, v);
    putLong(out, m_s.softwareDate);
    // The same value as the first two registers at 270, so the identity record and the register
    // map agree.
    putLong(out, m_s.serial ^ 0x4B455256u);
    appendCrc(out);
    return out;
}

QByteArray GaugeCore::loader60(const QByteArray& req, std::int64_t nowMs)
{
    // address, 60, command, argument (two words, high first), data words, CRC
    if (req.size() < 10 || (req.size() - 10) % 2 != 0) return {};
    const std::uint16_t cmd = word(req, 2);
    const std::uint32_t arg = (std::uint32_t(word(req, 4)) << 16) | word(req, 6);
    QVector<std::uint16_t> data;
    // Stops before the CRC: in a 14-byte frame the words at 8 and 10 are taken and 12 is not.
    for (int at = 8; at + 2 < req.size(); at += 2) data.append(word(req, at));
    // A negative knob means the model's own chunk size, so 0 remains usable as a setting.
    const std::uint32_t chunk = m_s.knobs.loaderChunkBytes >= 0 ? std::uint32_t(m_s.knobs.loaderChunkBytes) : info().loaderChunk;
    auto r = m_loader.command(cmd, arg, data, nowMs, m_s.mode != WorkMode::Stopped, m_s.typeCode, chunk,
                              m_s.knobs.instantBusy);
    // A loader that answers this command, but never with its echo word.
    if (cmd != 0 && cmd == m_s.knobs.loaderFailCommand && !r.exception && !r.reboot) r.words = {0x4641, 0x494C};
    if (r.exception) return exceptionReply(m_s.address, 60, r.exceptionCode);
    // New firmware changes the version and date and closes the directory and the open image, as a
    // restart would. The reply is still sent; the restart itself is only flagged here and picked
    // up through takeReboot().
    if (r.reboot) {
        m_s.software = r.version;
        m_s.softwareDate = r.date;
        m_s.directoryOpen = false;
        m_s.openImageAddress = -1;
        ++m_s.bootCount;
        m_rebootPending = true;
    }
    QByteArray out = replyHead(m_s.address, 60);
    putWord(out, cmd);
    for (auto w : r.words) putWord(out, w);
    appendCrc(out);
    return out;
}

// Reads and clears the flag under one lock, so a single caller sees each restart even when several
// ask at once.
bool GaugeCore::takeReboot()
{
    QMutexLocker lock(&m_mutex);
    const bool r = m_rebootPending;
    m_rebootPending = false;
    return r;
}

}  // namespace vsim
