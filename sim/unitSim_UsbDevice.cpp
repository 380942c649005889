/*
 * Simulates a USB device at the level of its pipes: writePipe() hands a request frame to the
 * subclass's process(), lets fault rules alter the exchange and queues the reply with the time it
 * falls due, and readPipe() blocks until the head of the queue is due. The wire delay is thus felt
 * by the reader, not by the writer. One mutex covers plug state, queue, open count and reader
 * count, and generation counters tell a blocked reader of an unplug or an abort. The two
 * subclasses connect this to a gauge directly or to a repeater with a gauge behind it, and supply
 * the byte time and the faults that act on their state.
 */
#include "unitSim_UsbDevice.h"

#include "unitSim_Clock.h"
#include "unitSim_Frame.h"

#include <QMutexLocker>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vsim {

namespace {
// Answer to string index 0, where USB lists the language IDs: length 4, type 3, then one ID,
// 0x0409, low byte first.
constexpr std::uint8_t kStringLanguage[] = {4, 3, 0x09, 0x04};

// The first byte counts the two header bytes and two bytes per character, each Latin-1 character
// being widened to UTF-16 with a zero high byte. "1WIRE" gives 12 bytes: 12, 3, then five pairs.
// The length has to fit one byte, so the text may have at most 126 characters.
QByteArray stringDescriptor(const QString& text)
{
    QByteArray d;
    const QByteArray ascii = text.toLatin1();
    d.append(char(2 + 2 * ascii.size()));
    d.append(char(3));
    for (char c : ascii) {
        d.append(c);
        d.append('\0');
    }
    return d;
}

// USB descriptors carry words low byte first: 0x0200 goes out as 00 02.
void putLE16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

QByteArray withCrc(QByteArray body)
{
    appendCrc(body);
    return body;
}

// The reply with its echo of the request changed, CRC made good again: the register of functions 5,
// 6, 15 and 16, the command of function 60, the byte count of functions 3 and 4 (one register
// less or more). Replies that echo nothing of the request (61, 62, exceptions) stay as they are.
QByteArray withWrongEcho(std::uint8_t function, const QByteArray& reply)
{
    // Five bytes are address, function, one data byte and the CRC. Bit 0x80 in the function byte
    // marks an exception reply.
    if (reply.size() < 5 || (std::uint8_t(reply[1]) & 0x80)) return reply;
    QByteArray body = reply.left(reply.size() - 2);
    switch (function) {
    case 5: case 6: case 15: case 16: case 60:
        if (body.size() < 4) return reply;
        // Flipping the lowest bit makes the value differ whatever it was: a low byte of 0x10
        // becomes 0x11.
        body[3] = char(body[3] ^ 0x01);
        break;
    // One register is two bytes, so flipping bit 1 turns a count of 4 into 6 and 6 into 4. The
    // data itself is unchanged, so count and frame length disagree while the CRC is good.
    case 3: case 4: body[2] = char(body[2] ^ 0x02); break;
    default: return reply;
    }
    return withCrc(body);
}
}  // namespace

TEGUID masterInterfaceGuid()
{
    return TEGUID(0x09799E2D, 0xB78A, 0x4E7D, {0x8F, 0x88, 0xC2, 0xC2, 0x13, 0x84, 0x14, 0xF0});
}

VirtualUsbDevice::VirtualUsbDevice(Kind kind, QString instance, BenchContext ctx)
    : m_ctx(std::move(ctx)), m_kind(kind), m_instance(std::move(instance))
{
}

QVector<FaultRule> VirtualUsbDevice::standingFaults() const
{
    QMutexLocker lock(&m_mutex);
    return m_standingRules;
}

// Replaces the whole set; an empty list removes the standing faults. The rules are kept twice: as
// given, for standingFaults() to return, and with the device cleared, for writePipe() to fire.
void VirtualUsbDevice::setStandingFaults(const QVector<FaultRule>& rules)
{
    QMutexLocker lock(&m_mutex);
    m_standingRules = rules;
    m_standing.clear();
    for (FaultRule r : rules) {
        r.device.clear();  // this device's own
        m_standing.add(r);
    }
}

UsbKnobs VirtualUsbDevice::knobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_knobs;
}

void VirtualUsbDevice::setKnobs(const UsbKnobs& k)
{
    QMutexLocker lock(&m_mutex);
    m_knobs = k;
}

TEGUID VirtualUsbDevice::interfaceGuid() const
{
    // path() ends in this GUID too, so the knob changes the device path as well.
    if (knobs().foreignGuid) return TEGUID(0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18});
    return masterInterfaceGuid();
}

std::uint16_t VirtualUsbDevice::vendorId() const
{
    const int v = knobs().vendorId;
    // A negative knob means the built-in ID; 0 is a valid override.
    return v >= 0 ? std::uint16_t(v) : kVendorId;
}

std::uint16_t VirtualUsbDevice::productId() const
{
    const int p = knobs().productId;
    if (p >= 0) return std::uint16_t(p);
    return m_kind == Kind::Gauge ? kGaugeProductId : kRepeaterProductId;
}

QString VirtualUsbDevice::serialString() const
{
    const QString s = knobs().serialString;
    return s.isEmpty() ? ownSerialString() : s;
}

// Reads the knobs through members that each take m_mutex, which does not nest, so the caller must
// not hold it. toUpper() runs before the last arg(), so only the fixed text and the hexadecimal
// IDs become upper case, while the instance and GUID go in as they are.
QString VirtualUsbDevice::path() const
{
    if (knobs().lowerCasePath) return UsbDevicePath(vendorId(), productId(), m_instance, interfaceGuid());
    return QStringLiteral("\\\\?\\USB#VID_%1&PID_%2#%3#%4")
        .arg(vendorId(), 4, 16, QLatin1Char('0'))
        .arg(productId(), 4, 16, QLatin1Char('0'))
        .toUpper()
        .arg(m_instance, interfaceGuid().toString());
}

bool VirtualUsbDevice::isPlugged() const
{
    QMutexLocker lock(&m_mutex);
    return m_plugged;
}

void VirtualUsbDevice::setPlugged(bool plugged)
{
    {
        QMutexLocker lock(&m_mutex);
        // Setting the same state again must change nothing: otherwise queued replies would be lost
        // and waiting reads would end with NoDevice.
        if (m_plugged == plugged) return;
        m_plugged = plugged;
        // Lets a blocked reader notice an unplug and replug that both happened before it woke,
        // when m_plugged alone would look unchanged.
        ++m_plugGeneration;
        m_queue.clear();
        m_wake.wakeAll();
    }
    // Called after the lock is released, so that the hook can use members that take it.
    if (!plugged) unplugged();
}

// Each success has to be matched by one closed(), or a device with exclusiveOpen stays Busy.
bool VirtualUsbDevice::tryOpen(UsbResult* why)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged) {
        *why = UsbResult::NoDevice;
        return false;
    }
    if (m_knobs.exclusiveOpen && m_openCount > 0) {
        *why = UsbResult::Busy;
        return false;
    }
    ++m_openCount;
    return true;
}

void VirtualUsbDevice::closed()
{
    QMutexLocker lock(&m_mutex);
    // Held at zero, because a count of -1 would let two opens through under exclusiveOpen.
    m_openCount = std::max(0, m_openCount - 1);
}

// Builds the full descriptor, then copies at most `length` bytes of it and still returns Ok. A
// caller can therefore ask for the 9-byte configuration header first and for all 32 bytes after
// that.
UsbResult VirtualUsbDevice::getDescriptor(std::uint8_t type, std::uint8_t index, void* buffer, std::uint32_t length,
                                          std::uint32_t* transferred)
{
    *transferred = 0;
    const UsbKnobs k = knobs();
    if (!isPlugged()) return UsbResult::NoDevice;
    QByteArray d;
    if (type == UsbDescriptorType::Device && index == 0) {
        d.append(char(18));
        d.append(char(k.deviceDescriptorType));
        putLE16(d, 0x0200);
        d.append(3, '\0');  // class, subclass, protocol
        d.append(char(64));
        putLE16(d, vendorId());
        putLE16(d, productId());
        putLE16(d, 0x0100);
        d.append(char(1));
        d.append(char(2));
        d.append(char(3));
        d.append(char(k.configurations));
        // The knob shortens the descriptor, and the length byte is then rewritten to match: 8
        // gives 8 bytes starting with 8. A knob of 0 gives an empty transfer that still succeeds.
        d.truncate(std::clamp(k.deviceDescriptorLength, 0, 18));
        if (!d.isEmpty()) d[0] = char(d.size());
    } else if (type == UsbDescriptorType::Configuration && index == 0) {
        d.append(char(9));
        d.append(char(2));
        // Total length: 9 for the configuration, 9 for the interface and 7 for each of two
        // endpoints.
        putLE16(d, 32);
        d.append(char(k.interfaces));
        d.append(char(1));
        d.append(char(0));
        d.append(char(0x80));
        d.append(char(50));
        d.append(QByteArray("\x09\x04\x00\x00\x02\xFF\x00\x00\x00", 9));
        d.append(QByteArray("\x07\x05\x81\x02\x40\x00\x00", 7));
        d.append(QByteArray("\x07\x05\x01\x02\x40\x00\x00", 7));
        // Any value but 9 cuts the answer to 8 bytes or less, so that even the header is
        // incomplete; a knob of 20 also gives 8.
        if (k.configHeaderLength != 9) d.truncate(std::clamp(k.configHeaderLength, 0, 8));
    } else if (type == UsbDescriptorType::String) {
        if (index == 0) d = QByteArray(reinterpret_cast<const char*>(kStringLanguage), 4);
        else if (index == k.failString) return UsbResult::IoError;
        else if (index == 1) d = stringDescriptor(QStringLiteral("Kervit"));
        else if (index == 2) d = stringDescriptor(productString());
        else if (index == 3) d = stringDescriptor(serialString());
        else return UsbResult::NotFound;
    } else {
        return UsbResult::NotFound;
    }
    const std::uint32_t n = std::min<std::uint32_t>(length, std::uint32_t(d.size()));
    if (n && buffer) std::memcpy(buffer, d.constData(), n);
    *transferred = n;
    return UsbResult::Ok;
}

UsbResult VirtualUsbDevice::queryInterfaceSettings(std::uint8_t alt, UsbInterfaceSettings* s)
{
    if (!isPlugged()) return UsbResult::NoDevice;
    if (!s) return UsbResult::InvalidArgument;
    if (alt != 0) return UsbResult::NotFound;
    const UsbKnobs k = knobs();
    *s = UsbInterfaceSettings{9, std::uint8_t(k.interfaceType), 0, 0, std::uint8_t(k.endpoints), 0xFF, 0, 0, 0};
    return UsbResult::Ok;
}

UsbResult VirtualUsbDevice::queryPipe(std::uint8_t alt, std::uint8_t index, UsbPipeInfo* pipe)
{
    if (!isPlugged()) return UsbResult::NoDevice;
    if (!pipe) return UsbResult::InvalidArgument;
    const UsbKnobs k = knobs();
    // Two pipes at most can be described. With the endpoints knob at 3, queryInterfaceSettings()
    // reports 3 while index 2 is still NotFound.
    if (alt != 0 || index >= k.endpoints || index > 1) return UsbResult::NotFound;
    UsbPipeInfo p;
    p.maximumPacketSize = 64;
    p.pipeType = k.pipes == UsbKnobs::Pipes::Interrupt ? UsbPipeType::Interrupt : UsbPipeType::Bulk;
    // Normally pipe 0 is IN and pipe 1 is OUT; InOnly and OutOnly give both the same direction.
    const bool in = k.pipes == UsbKnobs::Pipes::InOnly ? true : k.pipes == UsbKnobs::Pipes::OutOnly ? false : index == 0;
    // When both pipes have one direction, one of them gets a fixed ID (0x82 as second IN, 0x02 as
    // first OUT) and the other the knob's. Bit 0x80 marks IN.
    p.pipeId = std::uint8_t(in ? (k.pipes == UsbKnobs::Pipes::InOnly && index == 1 ? 0x82 : k.inPipeId)
                               : (k.pipes == UsbKnobs::Pipes::OutOnly && index == 0 ? 0x02 : k.outPipeId));
    *pipe = p;
    return UsbResult::Ok;
}

// Time from the request's arrival until the reply can be read. Example: 8 bytes out, 25 back, 200
// µs per byte and no hop: the line takes (9*200*33 + 9) / 10 = 5940 µs, processing 1025, together
// 6965.
std::int64_t VirtualUsbDevice::replyDelayUs(int requestBytes, int replyBytes) const
{
    const LineSettings line = m_ctx.line ? *m_ctx.line : LineSettings{};
    // Processing: 1 ms plus 1 µs per reply byte.
    const std::int64_t processingUs = 1000 + replyBytes;
    // With timing off, neither line nor hop counts, only the processing time.
    if (line.mode == LineTiming::Off) return processingUs;
    // Both frames cross the line at 0.9 of the model's byte time (rounded up, in whole µs),
    // then the hop through the USB side (and the repeater).
    const std::int64_t lineUs = (9LL * byteTimeUs() * (requestBytes + replyBytes) + 9) / 10;
    const std::int64_t us = lineUs + processingUs + 1000LL * hopMs();
    // The factor divides the whole sum, processing and hop included: 6965 µs at factor 10 gives
    // 697. A factor of zero or less leaves the time unscaled.
    if (line.mode == LineTiming::Scaled && line.factor > 0) return std::int64_t(std::ceil(double(us) / line.factor));
    return us;
}

// Takes m_mutex through path(), so it must be called without the lock. Without a clock the entry
// is stamped 0.
void VirtualUsbDevice::trace(TraceEntry::Kind kind, const QByteArray& bytes, const QString& note, std::int64_t readyAtUs)
{
    if (!m_ctx.trace) return;
    TraceEntry e;
    e.atMs = m_ctx.clock ? m_ctx.clock->nowMs() : 0;
    e.device = path();
    e.kind = kind;
    e.bytes = bytes;
    e.note = note;
    e.readyAtUs = readyAtUs;
    m_ctx.trace->add(std::move(e));
}

// Returns without waiting for the reply's delay. A request or reply lost to a fault still reports
// Ok and the full byte count, as the loss shows only when the read times out.
UsbResult VirtualUsbDevice::writePipe(std::uint8_t pipeId, const QByteArray& frame, std::uint32_t* transferred)
{
    *transferred = 0;
    if (!isPlugged()) return UsbResult::NoDevice;
    if (pipeId != knobs().outPipeId) return UsbResult::InvalidArgument;
    // The line model's processing time is the gauge's: the bench's own work on the reply is part of
    // it, so the reply is due that long after the request came, not after the reply was made.
    const auto arrived = std::chrono::steady_clock::now();
    const std::int64_t now = m_ctx.clock ? m_ctx.clock->nowMs() : 0;
    trace(TraceEntry::Kind::Request, frame);
    const std::uint8_t fn = std::uint8_t(frame.size() > 1 ? frame[1] : 0);

    qint64 imageBytes = 0;
    {
        // The count is copied in its own block because path(), called for fire() below, takes the
        // same lock.
        QMutexLocker lock(&m_mutex);
        imageBytes = m_imageBytesSent;
    }
    QVector<FaultRule> rules = m_ctx.faults ? m_ctx.faults->fire(path(), frame, imageBytes) : QVector<FaultRule>{};
    rules += m_standing.fire(path(), frame, imageBytes);
    bool dropRequest = false, dropReply = false, unplug = false;
    int unplugMs = 0, extraDelay = 0, splitAt = -1;
    // First pass, before the request is handled: what drops the request or changes the gauge's
    // state has to be in place when process() runs. The second pass alters the finished reply.
    for (const auto& r : rules) {
        trace(TraceEntry::Kind::Fault, {}, faultActionName(r.action));
        switch (r.action) {
        case FaultAction::DropRequest: dropRequest = true; break;
        case FaultAction::DropReply: dropReply = true; break;
        case FaultAction::Delay: extraDelay += r.arg; break;
        // Delays add up: a Delay of 200 and a BeyondTimeout of 0 give 10200 ms.
        case FaultAction::BeyondTimeout: extraDelay += 10000 + r.arg; break;
        // The gauge still handles the request, but its reply is lost; the unplug itself is asked
        // for at the end of the write.
        case FaultAction::Unplug:
            unplug = true;
            dropReply = true;
            unplugMs = r.arg;
            break;
        case FaultAction::Split: splitAt = r.arg; break;
        case FaultAction::StickyBusy:
        case FaultAction::PowerLoss:
        case FaultAction::GaugeAbsent:
        case FaultAction::GaugeNeverReady: coreFault(r, now); break;
        default: break;
        }
    }

    QByteArray reply = dropRequest ? QByteArray() : process(frame, now);
    for (const auto& r : rules) {
        // With no reply to take it from, the address comes from the request, so an Exception or
        // CommandStatus rule can answer even a dropped request.
        const std::uint8_t addr = reply.isEmpty() ? std::uint8_t(frame.size() > 0 ? frame[0] : 0) : std::uint8_t(reply[0]);
        switch (r.action) {
        case FaultAction::CorruptCrc:
            if (!reply.isEmpty()) reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0xA5);
            break;
        case FaultAction::CorruptByte: {
            // Position 0 cannot be chosen, since 0 means the default, byte 2; a position past the
            // end does nothing. The CRC is left as it was, so it no longer fits.
            const int at = r.arg > 0 ? r.arg : 2;
            if (at < reply.size()) reply[at] = char(~reply[at]);
            break;
        }
        case FaultAction::Truncate:
            reply.truncate(r.arg > 0 ? r.arg : std::max<qsizetype>(0, reply.size() - 1));
            break;
        case FaultAction::Exception: reply = exceptionReply(addr, fn, std::uint8_t(r.arg)); break;
        case FaultAction::CommandStatus: {
            QByteArray b;
            b.append(char(addr));
            b.append(char(fn));
            putWord(b, std::uint16_t(r.arg));
            // The status frame is 6 bytes with its CRC; zeros after it restore the length the
            // reply had. A 20-byte reply becomes 6 bytes and 14 zeros.
            const qsizetype full = reply.size();
            reply = withCrc(b);
            if (full > reply.size()) reply.append(full - reply.size(), '\0');
            break;
        }
        case FaultAction::EchoMismatch:
            reply = withWrongEcho(fn, reply);
            break;
        default: break;
        }
    }
    if (!rules.isEmpty() && !reply.isEmpty() && !dropReply) trace(TraceEntry::Kind::Event, {}, QStringLiteral("reply altered by fault"));

    const std::int64_t delayUs = replyDelayUs(int(frame.size()), int(reply.size())) + 1000LL * extraDelay;
    const QDeadlineTimer ready(arrived + std::chrono::microseconds(delayUs), Qt::PreciseTimer);
    {
        // Runs after the faults, so a reply turned into an error status does not count. The rules
        // fired above saw the total without this reply.
        QMutexLocker lock(&m_mutex);
        // Image bytes answered to a read-out request (function 61, sub-command 10011, status 0).
        if (!dropReply && frame.size() >= 4 && std::uint8_t(frame[1]) == 61 && std::uint8_t(frame[2]) == 0x27
            && std::uint8_t(frame[3]) == 0x1B && reply.size() > 6 && reply[2] == 0 && reply[3] == 0)
            m_imageBytesSent += reply.size() - 6;
        // A new request discards unread replies, even if its own reply is dropped, so that a late
        // answer is not taken for the new one. The deliverStale knob keeps them.
        if (!m_knobs.deliverStale) m_queue.clear();
        if (!reply.isEmpty() && !dropReply) {
            if (splitAt >= 0) {
                // Split at 0 means in half: 25 bytes become 12 and 13. Both parts fall due
                // together but need two reads. A split at or past the end leaves an empty second
                // part, which is read as Ok with 0 bytes.
                const int first = splitAt > 0 ? std::min<int>(splitAt, int(reply.size())) : int(reply.size()) / 2;
                m_queue.push_back({reply.left(first), ready});
                m_queue.push_back({reply.mid(first), ready});
            } else {
                m_queue.push_back({reply, ready});
            }
            m_wake.wakeAll();
        }
    }
    if (!reply.isEmpty() && !dropReply) trace(TraceEntry::Kind::Reply, reply, {}, now * 1000 + delayUs);
    *transferred = std::uint32_t(frame.size());
    // Done last and without the lock, since the callback may lead to setPlugged(), which takes it.
    if (unplug && m_ctx.unplugRequest) m_ctx.unplugRequest(path(), unplugMs);
    return UsbResult::Ok;
}

// One read takes bytes from one queued part only, and what does not fit stays at the head: 25
// bytes read 8 at a time come as 8, 8, 8 and 1.
UsbResult VirtualUsbDevice::readPipe(std::uint8_t pipeId, void* buffer, std::uint32_t length, std::uint32_t timeoutMs,
                                     std::uint32_t* transferred)
{
    *transferred = 0;
    QMutexLocker lock(&m_mutex);
    if (!m_plugged) return UsbResult::NoDevice;
    if (pipeId != m_knobs.inPipeId) return UsbResult::InvalidArgument;
    const QDeadlineTimer deadline(timeoutMs);
    // Both generations are noted at the start, so only an abort or plug change after this point
    // ends the read.
    const std::uint64_t abortGen = m_abortGeneration;
    const std::uint64_t plugGen = m_plugGeneration;
    ++m_waitingReaders;
    UsbResult result = UsbResult::TimedOut;
    for (;;) {
        // The order of the tests sets the priority: plug change, abort, due reply, timeout. A
        // timeout of 0 thus still returns a reply that is already due.
        if (!m_plugged || m_plugGeneration != plugGen) {
            result = UsbResult::NoDevice;
            break;
        }
        if (m_abortGeneration != abortGen) {
            result = UsbResult::Aborted;
            break;
        }
        if (!m_queue.empty() && m_queue.front().ready.hasExpired()) {
            Pending& head = m_queue.front();
            const std::uint32_t n = std::min<std::uint32_t>(length, std::uint32_t(head.bytes.size()));
            if (n && buffer) std::memcpy(buffer, head.bytes.constData(), n);
            *transferred = n;
            head.bytes.remove(0, n);
            if (head.bytes.isEmpty()) m_queue.pop_front();
            result = UsbResult::Ok;
            break;
        }
        if (deadline.hasExpired()) break;
        QDeadlineTimer wait = deadline;
        // Sleeps until the head is due or the read times out, whichever is sooner. Only the head
        // is looked at, so parts are delivered in the order they were queued.
        if (!m_queue.empty() && m_queue.front().ready.deadline() < deadline.deadline()) wait = m_queue.front().ready;
        // Releases the mutex while it sleeps, so that a write, abort or unplug can get in. The
        // loop then tests everything again, as a wake-up does not say which of them happened.
        m_wake.wait(&m_mutex, wait);
    }
    --m_waitingReaders;
    return result;
}

// A read is counted under the same lock in which it notes the generations, so once this is above
// zero an abortPipe() will reach it.
int VirtualUsbDevice::waitingReaders() const
{
    QMutexLocker lock(&m_mutex);
    return m_waitingReaders;
}

// Ends the reads that are waiting now, all of them if there are several. Queued replies stay for
// the next read.
void VirtualUsbDevice::abortPipe()
{
    QMutexLocker lock(&m_mutex);
    if (m_waitingReaders == 0) return;  // an abort with nothing pending is not remembered
    ++m_abortGeneration;
    m_wake.wakeAll();
}

// ---- direct gauge ---------------------------------------------------------------------------

DirectGaugeDevice::DirectGaugeDevice(std::shared_ptr<GaugeCore> gauge, BenchContext ctx)
    : VirtualUsbDevice(Kind::Gauge, QString::number(gauge->state().serial).rightJustified(8, QLatin1Char('0')),
                       std::move(ctx)),
      m_gauge(std::move(gauge))
{
}

QString DirectGaugeDevice::productString() const { return QString::fromLatin1(m_gauge->info().product); }

QByteArray DirectGaugeDevice::process(const QByteArray& request, std::int64_t nowMs)
{
    // The reboot is asked for after the frame is handled, since that frame may be the one that
    // causes it.
    QByteArray reply = m_gauge->handleFrame(request, nowMs);
    // New firmware: 200 ms after the answer the gauge restarts and is off the bus for 1.5 s.
    if (m_gauge->takeReboot() && m_ctx.rebootRequest) m_ctx.rebootRequest(path(), 200, 1500);
    return reply;
}

int DirectGaugeDevice::byteTimeUs() const { return m_gauge->info().byteTimeUs; }

// Called before the request is processed, so its reply already shows the fault. GaugeAbsent and
// GaugeNeverReady have no effect on a direct gauge.
void DirectGaugeDevice::coreFault(const FaultRule& rule, std::int64_t nowMs)
{
    if (rule.action == FaultAction::StickyBusy) {
        m_gauge->edit([&](GaugeState& s) {
            // arg holds the status bits, with 0 standing for 0x08, and arg2 how long they stick in
            // ms of bench time: at 1000000 with arg2 5000 they last until 1005000.
            s.stickyBits = std::uint16_t(rule.arg ? rule.arg : 0x08);
            s.stickyUntilMs = nowMs + rule.arg2;
        });
    } else if (rule.action == FaultAction::PowerLoss) {
        m_gauge->powerLoss(nowMs, rule.arg != 0);
    }
}

// ---- repeater -------------------------------------------------------------------------------

RepeaterDevice::RepeaterDevice(std::shared_ptr<RepeaterCore> repeater, QString instance, BenchContext ctx)
    : VirtualUsbDevice(Kind::Repeater, std::move(instance), std::move(ctx)), m_repeater(std::move(repeater))
{
}

QString RepeaterDevice::ownSerialString() const
{
    return m_repeater->state().mode == RepeaterMode::OneWire ? QStringLiteral("1WIRE") : QStringLiteral("MANCH5");
}

QByteArray RepeaterDevice::process(const QByteArray& request, std::int64_t nowMs)
{
    // The repeater itself stays on the bus, so the restart shows as a line that is not ready for
    // 1700 ms, the same 200 + 1500 as for a direct gauge.
    QByteArray reply = m_repeater->handleFrame(request, nowMs);
    // A gauge restarting on new firmware leaves the line not ready for a while.
    if (const auto g = m_repeater->gauge(); g && g->takeReboot())
        m_repeater->edit([&](RepeaterState& s) { s.gaugeRebootUntilMs = nowMs + 1700; });
    return reply;
}

int RepeaterDevice::byteTimeUs() const
{
    if (const auto g = m_repeater->gauge()) return g->info().byteTimeUs;
    // With no gauge attached the mode decides: an 8-byte request counts 1440 µs on 1-Wire and
    // 12240 µs on Manchester.
    return m_repeater->state().mode == RepeaterMode::OneWire ? 200 : 1700;
}

void RepeaterDevice::coreFault(const FaultRule& rule, std::int64_t nowMs)
{
    switch (rule.action) {
    case FaultAction::GaugeAbsent: m_repeater->attachGauge(nullptr); break;
    // Set without an end time, unlike the sticky bits below.
    case FaultAction::GaugeNeverReady: m_repeater->edit([](RepeaterState& s) { s.gaugeNeverReady = true; }); break;
    case FaultAction::StickyBusy:
    case FaultAction::PowerLoss:
        // Both faults act on the gauge behind the repeater, and do nothing when none is attached.
        if (const auto g = m_repeater->gauge()) {
            if (rule.action == FaultAction::PowerLoss) {
                g->powerLoss(nowMs, rule.arg != 0);
            } else {
                g->edit([&](GaugeState& s) {
                    s.stickyBits = std::uint16_t(rule.arg ? rule.arg : 0x08);
                    s.stickyUntilMs = nowMs + rule.arg2;
                });
            }
        }
        break;
    default: break;
    }
}

}  // namespace vsim
