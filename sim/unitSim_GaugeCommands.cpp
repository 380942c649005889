// Function 61: two-step record reads, the scheme's task records, the measurement directory and the
// read-out of memory images. A refused request is answered with its status and, unless the
// shortStatusReply knob is set, padded with zeros to the length of a successful reply: the client's
// read only ends early on an exception reply.
#include "unitSim_GaugeCore.h"

#include "unitSim_Frame.h"
#include "unitSim_GaugeWork.h"

#include <algorithm>

namespace vsim {

namespace {
constexpr std::uint32_t kMaxPad = 65536;  // never pad a refused read-out beyond this

// Reads two bytes, high byte first. The casts to unsigned stop a byte of 0x80 or more from being
// sign-extended into the high half. There is no range check here, so a caller must know that at +
// 1 is inside the array.
std::uint16_t word(const QByteArray& b, int at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

QByteArray longBytes(std::uint32_t v)
{
    QByteArray b;
    putLong(b, v);
    return b;
}
}  // namespace

// Answers one request of address, 61, command, word count, words and CRC. The switch only fills
// status, data and pad, and the reply is put together once at the end. The caller holds the core's
// lock and has already checked the CRC.
QByteArray GaugeCore::command61(const QByteArray& req, std::int64_t nowMs)
{
    if (req.size() < 8) return {};
    const std::uint16_t cmd = word(req, 2);
    const std::uint16_t quantity = word(req, 4);
    // Eight bytes are fixed, so a request with two words must be 12 bytes long. Any other length
    // gets silence, not a status.
    if (req.size() != 8 + 2 * int(quantity)) return {};
    QVector<std::uint16_t> p;
    for (int i = 0; i < quantity; ++i) p.append(word(req, 6 + 2 * i));
    // value() gives 0 past the end, so a command may read its parameters before it has checked how
    // many came.
    auto long32 = [&](int at) { return (std::uint32_t(p.value(at)) << 16) | p.value(at + 1); };

    GaugeWork work(*this);
    GaugeState& s = m_s;
    std::uint16_t status = 0;
    QByteArray data;
    std::uint32_t pad = 0;

    // A two-step record read: length 0 asks for the record length, that length for the record.
    auto twoStep = [&](const QByteArray& record, bool exists) {
        // The pad is set before the checks because every refusal below needs it. A length query is
        // answered with one word, hence 2; a request for 40 bytes of a 38-byte record is refused
        // and padded with 40 zeros.
        pad = p.value(0) == 0 ? 2 : p.value(0);
        if (quantity != 2) status = cmdstatus::kBadLength;
        else if (!exists) status = cmdstatus::kOutOfRange;
        else if (p[0] == 0) { data.clear(); putWord(data, std::uint16_t(record.size())); }
        else if (p[0] == record.size()) data = record;
        else status = cmdstatus::kWrongLength;
    };
    // For commands that take no parameters: sets the pad and returns true when the command may go
    // on.
    auto noWords = [&](std::uint32_t padBytes) {
        pad = padBytes;
        if (quantity != 0) status = cmdstatus::kBadLength;
        return status == 0;
    };
    const auto& cal = m_calibration.records();

    switch (cmd) {
    case 101: {
        const int i = p.value(1);
        twoStep(work.sensorRecord(i), i < work.sensorCount());
        break;
    }
    case 301: {
        const int i = p.value(1);
        // The record is built before twoStep looks at its second argument, so the index has to be
        // checked here as well.
        twoStep(i < cal.size() ? cal[i].headerBytes() : QByteArray(), i < cal.size());
        break;
    }
    case 303: {
        const int i = p.value(1);
        twoStep(i < cal.size() ? cal[i].pointBytes() : QByteArray(), i < cal.size());
        break;
    }
    case 401: {
        const int i = p.value(1);
        QByteArray rec;
        if (i < s.tasks.size())
            for (auto w : s.tasks[i]) putWord(rec, w);
        twoStep(rec, i < s.tasks.size());
        break;
    }
    case 402: {
        // One word is the task index and 18 are the task. The pad stays 0, as a successful write
        // carries no data either.
        if (quantity != 19) { status = cmdstatus::kBadLength; break; }
        // The running gauge looks up its current task by index in this list, so the list may not
        // change while it works or is about to start.
        if (s.mode != WorkMode::Stopped || s.pending == GaugeState::Pending::Engage) { status = cmdstatus::kWorkMode; break; }
        const int i = p[0];
        // An index equal to the size appends and a smaller one overwrites, so the scheme has no
        // gaps. With two tasks stored, 1 replaces, 2 appends and 3 is refused.
        if (i >= kMaxTasks || i > s.tasks.size()) { status = cmdstatus::kOutOfRange; break; }
        TaskWords t{};
        for (int k = 0; k < 18; ++k) t[k] = p[k + 1];
        if (i == 0) s.tasks.clear();  // a scheme is written from its first task
        if (i == s.tasks.size()) s.tasks.append(t);
        else s.tasks[i] = t;
        // Only the working copy has changed; the committed one follows with a write to register
        // 513.
        s.storeBusyUntil = nowMs + busyMs(40);
        break;
    }
    case 10001:
        if (noWords(4)) {
            s.directoryOpen = true;
            // -1 stands before the first entry, so a "next" (10006) straight after opening lands
            // on entry 0.
            s.directoryIndex = -1;
            data = longBytes(std::uint32_t(s.images.size()));
        }
        break;
    case 10002:
        if (noWords(4)) data = longBytes(std::uint32_t(s.images.size()));
        break;
    case 10003:
        if (noWords(4)) data = longBytes(info().blockBytes);
        break;
    case 10004:
        if (noWords(4)) data = longBytes(16);
        break;
    case 10005:
    case 10006:
        if (!noWords(4)) break;
        if (!s.directoryOpen) { status = cmdstatus::kNotOpen; break; }
        {
            // A refused step leaves the index alone. With three images, repeated 10006 gives 0, 1,
            // 2 and then kOutOfRange, with the index still at 2.
            const int next = cmd == 10005 ? 0 : s.directoryIndex + 1;
            if (next >= s.images.size()) { status = cmdstatus::kOutOfRange; break; }
            s.directoryIndex = next;
            data = longBytes(std::uint32_t(next));
        }
        break;
    case 10008:
        if (!noWords(16)) break;
        if (!s.directoryOpen) status = cmdstatus::kNotOpen;
        else if (s.directoryIndex < 0 || s.directoryIndex >= s.images.size()) status = cmdstatus::kOutOfRange;
        else data = GaugeWork::directoryEntry(s.images[s.directoryIndex]);
        break;
    case 10009:
        if (noWords(0)) s.directoryOpen = false;
        break;
    case 10010: {
        pad = 16;
        if (quantity != 2) { status = cmdstatus::kBadLength; break; }
        GaugeImage* img = work.imageAt(long32(0));
        if (!img) { status = cmdstatus::kNoMeasurement; break; }
        // At most one image stays pinned, so opening another one releases the first without a
        // close.
        for (auto& other : s.images) other.pinned = false;
        img->pinned = true;
        // The image is remembered by address, not by position or pointer, and 10011 looks it up
        // again for each block. If it can no longer be found, the read is answered with kNotOpen.
        s.openImageAddress = img->address;
        data = GaugeWork::directoryEntry(*img);
        break;
    }
    case 10011: {
        const std::uint32_t offset = long32(0);
        const std::uint32_t length = long32(2);
        // The length is any 32-bit number the client sent, so the padding is capped before it is
        // used as a size.
        pad = std::min(length, kMaxPad);
        if (quantity != 4) { status = cmdstatus::kBadLength; break; }
        GaugeImage* img = s.openImageAddress < 0 ? nullptr : work.imageAt(std::uint32_t(s.openImageAddress));
        if (!img) { status = cmdstatus::kNotOpen; break; }
        if (length > info().blockBytes) { status = cmdstatus::kBadLength; break; }
        // The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFFF with length 1 would wrap
        // to 0 and pass.
        if (std::uint64_t(offset) + length > std::uint64_t(img->bytes.size())) { status = cmdstatus::kBeyondSize; break; }
        data = img->bytes.mid(qsizetype(offset), qsizetype(length));
        break;
    }
    case 10012:
        // Closing succeeds even when no image is open or the open one is gone.
        if (noWords(0)) {
            if (GaugeImage* img = s.openImageAddress < 0 ? nullptr : work.imageAt(std::uint32_t(s.openImageAddress)))
                img->pinned = false;
            s.openImageAddress = -1;
        }
        break;
    case 10013:
        if (noWords(4)) {
            const GaugeImage* img = work.recordingImage();
            // With nothing being recorded the answer is a size of 0, not a refusal.
            data = longBytes(img ? std::uint32_t(img->bytes.size()) : 0);
        }
        break;
    case 10014:
        if (noWords(4)) {
            const GaugeImage* img = work.recordingImage();
            data = longBytes(img ? std::uint32_t(img->bytes.size()) - img->dataStart - 6 : 0);
        }
        break;
    default:
        status = cmdstatus::kUnknown;
        pad = 0;
        break;
    }

    QByteArray out;
    out.append(char(s.address));
    out.append(char(61));
    putWord(out, status);
    if (status == 0) {
        out.append(data);
        appendCrc(out);
        return out;
    }
    // The CRC goes in before the padding, so the refusal is a complete 6-byte frame and the zeros
    // lie outside it. A refused 10010 sends 6 + 16 bytes.
    appendCrc(out);
    if (!s.knobs.shortStatusReply) out.append(qsizetype(pad), '\0');
    return out;
}

}  // namespace vsim
