/*
 * Brings a gauge's work up to a bench time in one catch-up, and answers questions about its
 * memory, battery and sensors. advance drains the battery, then alternates runWork with mode
 * changes that have come due, so cycles before a change still run under the old mode. In runWork,
 * startTime finds the end of a wait, beginRun opens an image, doCycle adds records to it through
 * append, and endRun closes it and picks the next task. The state lives in the core's GaugeState,
 * and the steps find the open image through recordingImage.
 */
#include "unitSim_GaugeWork.h"

#include "unitSim_Frame.h"
#include "unitSim_GaugeCore.h"

#include "unitCore_Bytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vsim {

namespace {
// Stands for "no such time": any real candidate wins std::min against it, and as a start it lies
// past the limit, so the gauge keeps waiting.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// The step or cycle reached is kept in the state, so a later call goes on from there.
constexpr std::uint32_t kStepCap = 10'000'000;  // sensor checks or cycles stepped in one catch-up
// At 2e-8 per cycle a new cell lasts 50 million cycles, leaving aside the drain by time below.
constexpr double kChargePerCycle = 2e-8;
constexpr double kChargePerSecond = 1e-9;

// Low byte first, and the top byte of v is dropped: 0x123456 is stored as 56 34 12.
void putU24(QByteArray& out, std::uint32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
    out.append(char((v >> 16) & 0xFF));
}

// The record has a fixed 11 bytes: two of flags and three values of three bytes. values.value(i)
// gives 0 for a value that is not there, so short lists are padded.
QByteArray valueRecord(std::uint16_t flags, const QVector<std::uint32_t>& values)
{
    QByteArray r;
    TByteWriter w(r);
    w.u16(flags);
    for (int i = 0; i < 3; ++i) putU24(r, values.value(i) & 0xFFFFFF);
    return r;
}

// Padded with five 0xFF bytes to the same 11 bytes as a value record, so records can be stepped
// through at one stride.
QByteArray timeRecord(std::uint32_t seconds)
{
    QByteArray r;
    TByteWriter w(r);
    w.u16(0x0001);
    w.u32(seconds);
    r.append(5, char(0xFF));
    return r;
}

// Overwrites bytes in place, low byte first; b must already hold at + 4 bytes.
void setU32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
}  // namespace

// ---- facts ---------------------------------------------------------------------------------

int GaugeWork::batteryMv(std::int64_t nowMs) const
{
    Q_UNUSED(nowMs);
    // The charge is read as advance and doCycle last left it, so nowMs has no influence on the
    // result.
    const double c = std::clamp(m_c.m_s.charge, 0.0, 1.0);
    // A lithium cell: flat near 3620 mV for most of its life, then a fall.
    if (c >= 0.1) return int(std::lround(3604 + 40 * (c - 0.1) / 0.9));
    // Both branches meet at 3604 mV for a charge of 0.1. Below that, 0.05 gives 2900 + 352 = 3252
    // mV and an empty cell 2900 mV.
    return int(std::lround(2900 + 704 * c / 0.1));
}

// Derives the time from the run start and the cycle number, as runWork does, then converts it to
// the gauge's clock. 0 means that no run is working.
std::uint32_t GaugeWork::nextCycleRtc() const
{
    const GaugeState& s = m_c.m_s;
    if (s.mode != WorkMode::Working) return 0;
    const TaskView t{s.tasks.value(s.taskIndex)};
    const std::int64_t at = s.runStartMs + std::int64_t(s.cycle) * t.periodMs();
    return deviceSeconds(m_c.rtcMs(at));
}

std::uint32_t GaugeWork::usedBytes() const
{
    // Summed in 64 bits and capped, so the total cannot wrap round to a small number.
    std::uint64_t used = 0;
    for (const auto& img : m_c.m_s.images) used += std::uint64_t(img.bytes.size());
    return std::uint32_t(std::min<std::uint64_t>(used, 0xFFFFFFFFu));
}

std::uint32_t GaugeWork::freeBytes() const
{
    const std::uint32_t size = m_c.info().memoryBytes;
    const std::uint32_t used = usedBytes();
    // The unsigned difference would wrap to a huge free size if the images outgrew the memory, and
    // append would then stop making room.
    return used >= size ? 0 : size - used;
}

// The pointer leads into the images vector, so fetch it again after an image has been added or
// removed.
GaugeImage* GaugeWork::recordingImage()
{
    for (auto& img : m_c.m_s.images)
        if (img.recording) return &img;
    return nullptr;
}

// Matches only the start address of an image; an address inside one gives null.
GaugeImage* GaugeWork::imageAt(std::uint32_t address)
{
    for (auto& img : m_c.m_s.images)
        if (img.address == address) return &img;
    return nullptr;
}

void GaugeWork::finalize(GaugeImage& img)
{
    // A second call must do nothing, because it would set nextAddress back to the end of an older
    // image.
    if (!img.recording) return;
    img.recording = false;
    // Offset 6 is the End field, after the two-byte marker and the four-byte sequence. End is
    // counted from the start of the image, so it equals the image's size.
    setU32(img.bytes, 6, std::uint32_t(img.bytes.size()));
    // The length sits after the block's two-byte type and leaves out those 6 bytes of type and
    // length. With dataStart 500 and three records the image has 539 bytes, and the length is 33.
    if (m_c.m_s.knobs.finalizeType4Length)
        setU32(img.bytes, int(img.dataStart) + 2, std::uint32_t(img.bytes.size()) - img.dataStart - 6);
    // Addresses wrap at the end of memory: in 4194304 bytes, an image of 500 bytes at 4194000 puts
    // the next one at 196.
    m_c.m_s.nextAddress = (img.address + std::uint32_t(img.bytes.size())) % m_c.info().memoryBytes;
}

int GaugeWork::sensorCount() const { return m_c.info().downhole() ? 5 : 4; }

QByteArray GaugeWork::sensorRecord(int index) const
{
    struct Row {
        std::uint32_t kind, model;
        std::uint8_t inst;
        std::uint16_t channel;
        std::uint16_t tables;
        std::int32_t nominal, minimum, maximum;
    };
    const int range = m_c.info().pressureRangeMPa;
    const Row rows[] = {
        {sensor::kKindPWR, sensor::kModelPWR, sensor::kInstPWR, 8, 0, 3600, 3000, 3900},
        {sensor::kKindRTC, sensor::kModelRTC, sensor::kInstRTC, 0, 0, 0, 0, 0},
        {sensor::kKindT, sensor::kModelT, sensor::kInstT, 16, 1, 0, -40, 150},
        {sensor::kKindP, sensor::kModelP, sensor::kInstP, 32,
         std::uint16_t(m_c.m_calibration.records().size() - 1), range, 0, range},
        {sensor::kKindHR, sensor::kModelHR, sensor::kInstHR, 128, 0, 0, 0, 100},
    };
    // The HR row has to stay last: a count of 4 is what hides it on models without that channel.
    if (index < 0 || index >= sensorCount()) return {};
    const Row& r = rows[index];
    QByteArray out;
    putLong(out, r.kind);
    putLong(out, r.model);
    putLong(out, r.inst);
    putWord(out, r.channel);
    putWord(out, r.tables);
    putWord(out, 24);  // ADC bits
    putWord(out, 0);
    putLong(out, std::uint32_t(r.nominal));
    putLong(out, std::uint32_t(r.minimum));
    putLong(out, std::uint32_t(r.maximum));
    putLong(out, 0);
    putLong(out, 0);
    return out;
}

QByteArray GaugeWork::directoryEntry(const GaugeImage& img)
{
    QByteArray out;
    putWord(out, 0x5F5F);
    putLong(out, img.onTime);
    putLong(out, img.address);
    // For an image still recording this is the size so far, while End in its own bytes stays
    // 0xFFFFFFFF until finalize.
    putLong(out, std::uint32_t(img.bytes.size()));
    // The bits add up: a continuation still recording gives 3, and one closed by a full memory
    // gives 6.
    putWord(out, std::uint16_t((img.recording ? 1 : 0) | (img.continuation ? 2 : 0) | (img.memoryFull ? 4 : 0)));
    return out;
}

// ---- scheduler -----------------------------------------------------------------------------

void GaugeWork::advance(std::int64_t nowMs)
{
    GaugeState& s = m_c.m_s;
    // The cell drains while the gauge sleeps.
    if (s.batteryAtMs == 0 || nowMs < s.batteryAtMs) s.batteryAtMs = nowMs;
    // One day of sleep costs 86400 * 1e-9 = 0.0000864 of the charge. On the first call, or when
    // time goes back, the interval is zero, so the charge never rises here.
    s.charge = std::max(0.0, s.charge - kChargePerSecond * double(nowMs - s.batteryAtMs) / 1000.0);
    s.batteryAtMs = nowMs;

    // Each pass applies at most one mode change, and the work that follows it needs another pass.
    // The guard bounds the passes.
    for (int guard = 0; guard < 64; ++guard) {
        std::int64_t limit = nowMs;
        // Work must not run past the change. With an engage due at 5000 and nowMs 9000, the order
        // is runWork(5000), applyPending(5000), runWork(9000).
        if (s.pending != GaugeState::Pending::None) limit = std::min(limit, s.modeBusyUntil);
        runWork(limit);
        if (s.pending != GaugeState::Pending::None && s.modeBusyUntil <= nowMs) {
            applyPending(s.modeBusyUntil);
            continue;
        }
        break;
    }
}

void GaugeWork::applyPending(std::int64_t atMs)
{
    GaugeState& s = m_c.m_s;
    const auto pending = s.pending;
    // Cleared before acting, so that advance does not apply the same change twice.
    s.pending = GaugeState::Pending::None;
    if (pending == GaugeState::Pending::Disengage) {
        stopAll(atMs);
        return;
    }
    if (pending != GaugeState::Pending::Engage) return;
    // The scheme is checked when the change takes effect. A refusal sets its flag and reason and
    // leaves the mode as it was.
    if (!validateScheme(s.tasks).isEmpty()) {
        s.flags4097 |= 8;
        s.refusal = 1;
        return;
    }
    // Clears "refused" and "memory full" only; the battery-low bit 2 stays.
    s.flags4097 &= std::uint16_t(~(8 | 1));
    s.refusal = 0;
    s.taskIndex = 0;
    s.mode = WorkMode::Waiting;
    s.waitStartMs = atMs;
    s.sensorStep = 0;
}

void GaugeWork::stopAll(std::int64_t atMs)
{
    Q_UNUSED(atMs);
    GaugeState& s = m_c.m_s;
    // The image is closed with the records it has, whatever atMs is, so a caller that wants the
    // work up to that time must run advance first.
    if (GaugeImage* img = recordingImage()) finalize(*img);
    s.mode = WorkMode::Stopped;
    s.cycle = 0;
}

std::int64_t GaugeWork::alignToSecond(std::int64_t ms) const
{
    const std::int64_t rtc = m_c.rtcMs(ms);
    // % keeps the sign of its left side, hence the second step: for a clock at -300 ms the
    // remainder becomes 700, and 300 ms are added to reach the full second.
    const std::int64_t rem = ((rtc % 1000) + 1000) % 1000;
    return rem == 0 ? ms : ms + (1000 - rem);
}

std::int64_t GaugeWork::startTime(std::int64_t limitMs)
{
    GaugeState& s = m_c.m_s;
    const TaskView t{s.tasks[s.taskIndex]};
    const std::uint16_t c = t.startCondition();
    // Start conditions can be combined, and the earliest one wins.
    std::int64_t best = kNever;
    if (c & start::kNow) best = std::min(best, alignToSecond(s.waitStartMs));
    if (c & start::kDelay) best = std::min(best, alignToSecond(s.waitStartMs + std::int64_t(t.startTime()) * 1000));
    if (c & start::kCalendar) {
        // The calendar time is on the gauge's clock, so the offset is taken off to get bench time:
        // 1000 s with an offset of 200000 ms is bench time 800000. A time before the wait began
        // starts the task at once.
        const std::int64_t at = std::int64_t(t.startTime()) * 1000 - s.clockOffsetMs;
        best = std::min(best, alignToSecond(std::max(at, s.waitStartMs)));
    }
    if (c & start::kSensor) {
        // The floor of 100 ms keeps a zero period from checking the same moment over and over.
        const std::int64_t period = std::max<std::uint32_t>(t.periodMs(), 100);
        for (std::uint32_t n = 0; n < kStepCap; ++n) {
            const std::int64_t at = s.waitStartMs + std::int64_t(s.sensorStep) * period;
            // The step is not counted when it lies past the limit, so the next call checks it
            // first. Past best there is nothing to look for, as another condition starts the task
            // sooner.
            if (at > limitMs || at >= best) break;
            const Sample smp = s.environment.at(m_c.rtcMs(at));
            if (sensorRuleHolds(t.startSensor(), t.startValueT(), t.startValueP(), smp.celsius, smp.mpa)) {
                // sensorStep stays on the step that matched. Alignment can move the start past
                // limitMs, and the next call must then find this step again.
                best = std::min(best, alignToSecond(at));
                break;
            }
            ++s.sensorStep;
        }
    }
    return best;
}

std::int64_t GaugeWork::stopTime() const
{
    const GaugeState& s = m_c.m_s;
    const TaskView t{s.tasks[s.taskIndex]};
    const std::uint16_t c = t.stopCondition();
    // Unlike the start conditions, these go by a fixed priority: the first bit that is set
    // decides, even if another would stop the run sooner.
    if (c & stop::kForever) return kNever;
    // Gives the due time of the first cycle not to run: 10 cycles of 500 ms end at runStartMs +
    // 5000, after cycles 0 to 9.
    if (c & stop::kCycles) return s.runStartMs + std::int64_t(t.stopValue()) * t.periodMs();
    if (c & stop::kDuration) return s.runStartMs + std::int64_t(t.stopValue()) * 1000;
    if (c & stop::kCalendar)
        return std::max(s.runStartMs, std::int64_t(t.stopValue()) * 1000 - s.clockOffsetMs);
    // Without a stop bit the run lasts until a sensor break, a full memory or a stop from outside.
    return kNever;
}

void GaugeWork::runWork(std::int64_t limitMs)
{
    GaugeState& s = m_c.m_s;
    for (std::uint32_t steps = 0; steps < kStepCap; ++steps) {
        if (s.mode == WorkMode::Waiting) {
            // Must come before startTime, which indexes the task list without a check.
            if (s.taskIndex < 0 || s.taskIndex >= s.tasks.size()) {
                s.mode = WorkMode::Stopped;
                return;
            }
            const std::int64_t at = startTime(limitMs);
            if (at > limitMs) return;
            beginRun(at, false);
        } else if (s.mode == WorkMode::Working) {
            const TaskView t{s.tasks[s.taskIndex]};
            const std::int64_t cycleAt = s.runStartMs + std::int64_t(s.cycle) * t.periodMs();
            const std::int64_t stopAt = stopTime();
            // The stop is tested before the cycle, so a cycle due exactly at the stop time is not
            // recorded.
            if (stopAt <= cycleAt && stopAt <= limitMs) {
                endRun(stopAt, t.exitQuery());
                continue;
            }
            if (cycleAt > limitMs) return;
            // On false the run has ended and doCycle or endRun has already settled the cycle
            // number, so it is not counted here.
            if (doCycle(cycleAt)) ++s.cycle;
        } else {
            return;
        }
    }
}

std::uint16_t GaugeWork::effectiveWriteMask() const
{
    const GaugeState& s = m_c.m_s;
    // Channels the model lacks are dropped. A task asking for 8 + 32 + 128 on a model with mask
    // 120 keeps 40, which the next line makes 104.
    std::uint16_t w = TaskView{s.tasks[s.taskIndex]}.write() & m_c.info().channelMask;
    if (w & chan::kP) w |= chan::kPT;  // pressure is always recorded with its compensation value
    return w;
}

void GaugeWork::beginRun(std::int64_t atMs, bool continuation)
{
    GaugeState& s = m_c.m_s;
    const ModelInfo& mi = m_c.info();
    const TaskWords& task = s.tasks[s.taskIndex];
    // A continuation keeps the run start and cycle number, so the cycle times go on unbroken
    // across segments.
    if (!continuation) {
        s.mode = WorkMode::Working;
        s.runStartMs = atMs;
        s.cycle = 0;
    }
    s.timeRecordDue = false;

    GaugeImage img;
    img.onTime = deviceSeconds(m_c.rtcMs(atMs));
    // Keeps on-times distinct and rising even if the clock was set back: with an image at 1000 and
    // a clock at 990, the new one gets 1001.
    for (const auto& other : s.images) img.onTime = std::max(img.onTime, other.onTime + 1);
    img.address = s.nextAddress;
    for (const auto& other : s.images)
        if (other.recording) img.address = (other.address + std::uint32_t(other.bytes.size())) % mi.memoryBytes;
    img.sequence = s.nextSequence++;
    img.task = std::uint16_t(s.taskIndex + 1);
    img.continuation = continuation;
    img.recording = true;
    if (continuation)
        for (const auto& other : s.images) img.segment = std::max<std::uint16_t>(img.segment, other.segment + 1);

    QByteArray& b = img.bytes;
    TByteWriter w(b);
    w.u16(0x5F5F);
    w.u32(img.sequence);
    // finalize and the DataStart step below patch these fields at offsets 6 and 10, so the fields
    // before them must keep their order and width.
    w.u32(0xFFFFFFFF);  // End: still recording
    w.u32(0);           // DataStart, set below
    w.u32(img.onTime);
    w.u32(s.serial);
    w.u32(s.typeCode);
    w.u16(img.task);
    w.u16(img.segment);
    w.u16(1);  // format
    // Type 2: start facts (the decoder ignores them).
    w.u16(2);
    // Block lengths count the bytes after the length field, here 2 + 2 + 4 + 8.
    w.i32(16);
    w.u16(TaskView{task}.startCondition());
    w.u16(std::uint16_t(batteryMv(atMs)));
    w.u32(deviceSeconds(m_c.rtcMs(s.waitStartMs)));
    w.zeros(8);
    // Type 1: the temperature and pressure calibration, one record per sensor (a vector table's
    // second channel is copied into the pressure sensor's record).
    const auto& records = m_c.m_calibration.records();
    for (const auto& rec : records) {
        if (rec.sensorUid == sensor::kKindPT) continue;
        QByteArray header = rec.headerBytes();
        QByteArray points = rec.pointBytes();
        if (rec.sensorUid == sensor::kKindP)
            for (const auto& more : records)
                if (more.sensorUid == sensor::kKindPT) {
                    header += more.headerBytes();
                    points += more.pointBytes();
                }
        w.u16(1);
        w.i32(std::int32_t(24 + header.size() + points.size()));
        w.u8(std::uint8_t(rec.mode));
        w.u8(std::uint8_t(rec.unitOfTable));
        w.u32(rec.nominal);
        w.zeros(2);
        w.u32(rec.sensorUid);
        w.u8(std::uint8_t(rec.localeUid));
        w.u8(std::uint8_t(rec.orderMode));
        w.zeros(10);
        w.bytes(header);
        w.bytes(points);
    }
    // Type 3: the task as run.
    w.u16(3);
    w.i32(30);
    w.bytes(taskImage(task, effectiveWriteMask()));
    // Type 4: data records; the length stays as erased flash leaves it.
    img.dataStart = std::uint32_t(b.size());
    setU32(b, 10, img.dataStart);
    w.u16(4);
    w.i32(-1);
    b.append(timeRecord(img.onTime));
    // Taken from the on-time as written, not from the clock. If the on-time was moved forward by a
    // second or more, doCycle sees the gap and writes a time record.
    s.syncRtcMs = std::int64_t(img.onTime) * 1000;
    s.syncCycle = s.cycle;

    // Make room in a full memory the same way cycles do.
    const QByteArray head = b;
    // b refers to img.bytes, so head must be copied before this. The image joins the list empty,
    // and append removes it again if the head does not fit.
    img.bytes.clear();
    s.images.append(img);
    if (!append(head, atMs)) return;
}

bool GaugeWork::append(const QByteArray& bytes, std::int64_t atMs)
{
    GaugeState& s = m_c.m_s;
    const ModelInfo& mi = m_c.info();
    // Only a task that runs forever may delete old images; other tasks stop when memory is full.
    const bool ring = TaskView{s.tasks[s.taskIndex]}.stopCondition() & stop::kForever;
    while (freeBytes() < std::uint32_t(bytes.size())) {
        bool deleted = false;
        if (ring) {
            for (int i = 0; i < s.images.size(); ++i) {
                // Takes the first image in the list that is neither being recorded nor open for
                // read-out, one per pass, until the bytes fit.
                if (!s.images[i].recording && !s.images[i].pinned) {
                    s.images.removeAt(i);
                    deleted = true;
                    break;
                }
            }
        }
        if (!deleted) {
            GaugeImage* img = recordingImage();
            if (img) {
                img->memoryFull = true;
                // An empty image has no End field for finalize to patch, so it is removed instead.
                if (img->bytes.isEmpty()) {
                    s.images.removeIf([](const GaugeImage& i) { return i.recording && i.bytes.isEmpty(); });
                } else {
                    finalize(*img);
                }
            }
            s.flags4097 |= 1;
            s.mode = WorkMode::Stopped;
            Q_UNUSED(atMs);
            return false;
        }
    }
    // Looked up only now, because deleting images above may have moved it.
    GaugeImage* img = recordingImage();
    if (!img) return false;
    img->bytes.append(bytes);
    // A segment that reached a quarter of the memory is closed and continued in a new image.
    if (std::uint32_t(img->bytes.size()) >= mi.memoryBytes / 4) {
        // Closed after the append, so a cycle's records are never split over two images. The
        // result is still true: the next doCycle finds no open image and begins the continuation.
        finalize(*img);
    }
    return true;
}

bool GaugeWork::doCycle(std::int64_t atMs)
{
    GaugeState& s = m_c.m_s;
    const TaskView t{s.tasks[s.taskIndex]};
    if (!recordingImage()) beginRun(atMs, true);
    // beginRun may have found the memory full and stopped the work.
    if (s.mode != WorkMode::Working) return false;

    const std::int64_t rtc = m_c.rtcMs(atMs);
    const Sample smp = s.environment.at(rtc);
    const std::uint16_t written = effectiveWriteMask();
    const CalibrationSet& cal = m_c.m_calibration;

    QVector<QByteArray> records;
    // The reader's clock runs from the last time record by one period per cycle; when the gauge's
    // clock has moved away from it by a second or more (a clock set, drift), a time record follows.
    const std::int64_t readerMs = s.syncRtcMs + std::int64_t(s.cycle - s.syncCycle) * t.periodMs();
    // Example: last time record at 1000000 ms before cycle 0, period 500 ms. At cycle 4 the reader
    // is at 1002000; a gauge clock at 1003000 brings a time record.
    if (s.timeRecordDue || std::llabs(rtc - readerMs) >= 1000) {
        const std::uint32_t secs = deviceSeconds(rtc);
        records.append(timeRecord(secs));
        s.timeRecordDue = false;
        s.syncRtcMs = std::int64_t(secs) * 1000;
        s.syncCycle = s.cycle;
    }
    QVector<QPair<std::uint16_t, QVector<std::uint32_t>>> groups;
    const bool batteryOnly = written == chan::kBattery;
    // Battery voltage goes out on every 100th cycle, or on each one when nothing else is written.
    if ((written & chan::kBattery) && (s.cycle % 100 == 0 || batteryOnly))
        groups.append({chan::kBattery, {std::uint32_t(batteryMv(atMs))}});
    {
        // These three share one record, which has room for exactly three values, in the order of
        // their bits.
        std::uint16_t flags = 0;
        QVector<std::uint32_t> v;
        if (written & chan::kT) { flags |= chan::kT; v.append(std::uint32_t(cal.tCode(smp.celsius))); }
        if (written & chan::kP) { flags |= chan::kP; v.append(std::uint32_t(cal.pCode(smp.mpa, smp.celsius))); }
        if (written & chan::kPT) { flags |= chan::kPT; v.append(std::uint32_t(CalibrationSet::ptCode(smp.celsius))); }
        if (flags) groups.append({flags, v});
    }
    if (written & chan::kHR) groups.append({chan::kHR, {std::uint32_t(std::lround(smp.conductivity * 10))}});
    for (int i = 0; i < groups.size(); ++i) {
        // Bit 4 marks the last record of a cycle, since a cycle can span several: a battery record
        // has flags 8, and the T, P and PT record after it 112 + 4 = 116.
        const bool last = i == groups.size() - 1;
        records.append(valueRecord(std::uint16_t(groups[i].first | (last ? 0x0004 : 0)), groups[i].second));
    }
    QByteArray bytes;
    for (const auto& r : records) bytes.append(r);
    s.charge = std::max(0.0, s.charge - kChargePerCycle);
    // Reached at a charge of about 0.014. Nothing here takes the flag off again.
    if (batteryMv(atMs) < 3000) s.flags4097 |= 2;
    // A task that writes no channel has no bytes unless a time record was due; its cycle still
    // costs charge and can still break.
    if (!bytes.isEmpty() && !append(bytes, atMs)) return false;

    if ((t.stopCondition() & stop::kBreakBySensor)
        && sensorRuleHolds(t.breakSensor(), t.breakValueT(), t.breakValueP(), smp.celsius, smp.mpa)) {
        // The sample that broke the run is already recorded, so its cycle counts; runWork does not
        // count after false.
        ++s.cycle;
        endRun(atMs, t.breakQuery());
        return false;
    }
    return true;
}

void GaugeWork::endRun(std::int64_t atMs, std::uint16_t query)
{
    GaugeState& s = m_c.m_s;
    if (GaugeImage* img = recordingImage()) finalize(*img);
    const int next = exitTarget(query, s.taskIndex, s.tasks.size());
    // A negative target means that no task follows.
    if (next < 0) {
        s.mode = WorkMode::Stopped;
        s.cycle = 0;
        return;
    }
    s.taskIndex = next;
    s.mode = WorkMode::Waiting;
    // The next wait starts when this run ended, not at the time advance was called for, so several
    // tasks can follow each other in one catch-up.
    s.waitStartMs = atMs;
    s.sensorStep = 0;
}

}  // namespace vsim
