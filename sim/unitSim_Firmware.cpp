/*
 * Builds and parses firmware files and plays the loader that receives them. A session runs through
 * command(): 0 opens it, 5 announces the size, 6 and 7 place blocks, 9 checks the image, 10
 * reports the outcome and 11 applies it. Except for 0, commands need an open session, and a pause
 * of more than a minute discards everything. Errors in a block are remembered rather than
 * answered, so they show in the status and in the final check.
 */
#include "unitSim_Firmware.h"

#include "unitCore_Bytes.h"

#include <QVector>

namespace vsim {

namespace {
constexpr std::uint32_t kFIRM = 0x4649524D, kBUSY = 0x42555359, kDATA = 0x44415441, kCHCK = 0x4348434B,
                        kFAIL = 0x4641494C, kUPDT = 0x55504454;
constexpr std::int64_t kSessionIdleMs = 60000;
// Bounds the buffer that an announced size can make command 5 allocate.
constexpr std::uint32_t kMaxImage = 16 * 1024 * 1024;

// High word first: 0x12345678 becomes 0x1234, 0x5678.
QVector<std::uint16_t> long2(std::uint32_t v) { return {std::uint16_t(v >> 16), std::uint16_t(v & 0xFFFF)}; }
}  // namespace

// The common reflected CRC-32, with the register inverted at the start and at the end; the text
// "123456789" gives 0xCBF43926.
std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray makeFirmwareFile(std::uint32_t typeCode, const std::array<std::uint16_t, 4>& version, std::uint32_t date,
                            int payloadBytes, FirmwareFlaw flaw)
{
    QByteArray payload(qMax(0, payloadBytes), '\0');
    // Seeded by the type code alone, so equal arguments give an identical file.
    std::uint32_t x = 0x12345678u ^ typeCode;
    for (auto& c : payload) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    QByteArray f;
    TByteWriter w(f);
    w.bytes(flaw == FirmwareFlaw::BadMagic ? QByteArray("FIRX") : QByteArray("FIRM"));
    w.u32(1);
    w.u32(flaw == FirmwareFlaw::BadType ? typeCode ^ 0x00FF00FFu : typeCode);
    w.u32(std::uint32_t(payload.size()));
    w.u32(flaw == FirmwareFlaw::BadCrc ? ~crc32(payload) : crc32(payload));
    for (auto v : version) w.u16(v);
    w.u32(date);
    w.zeros(32);
    f.append(payload);
    // Cuts up to 16 payload bytes while the header still states the full length.
    if (flaw == FirmwareFlaw::Short) f.chop(qMin<qsizetype>(payload.size(), 16));
    return f;
}

// Checks only the magic and that 64 bytes are present; comparing length, CRC and type is left to
// command 9.
std::optional<FirmwareHeader> parseFirmwareHeader(const QByteArray& file)
{
    TByteReader r(file);
    if (r.bytes(4) != "FIRM") return std::nullopt;
    FirmwareHeader h;
    h.headerVersion = r.u32();
    h.typeCode = r.u32();
    h.payloadLength = r.u32();
    h.crc = r.u32();
    for (auto& v : h.version) v = r.u16();
    h.date = r.u32();
    if (!r.ok() || file.size() < 64) return std::nullopt;
    return h;
}

std::uint16_t FirmwareLoader::status(std::int64_t nowMs) const
{
    std::uint16_t s = 0x0001;
    if (m_verified) s |= 0x0002;
    if (m_error) s |= 0x0004;
    if (nowMs < m_busyUntil) s |= 0x0008;
    return s;
}

FirmwareLoader::Result FirmwareLoader::command(std::uint16_t cmd, std::uint32_t arg, const QVector<std::uint16_t>& data,
                                               std::int64_t nowMs, bool inWorkMode, std::uint32_t typeCode,
                                               std::uint32_t chunkBytes, bool instant)
{
    Result r;
    // The reset closes the session, so a late command other than 0 falls into the exception below.
    // A pause of exactly 60000 ms is still accepted.
    if (m_open && nowMs - m_lastUseMs > kSessionIdleMs) *this = FirmwareLoader();  // the session expired
    if (cmd != 0 && !m_open) {
        r.exception = true;
        r.exceptionCode = 0x04;
        return r;
    }
    m_lastUseMs = nowMs;
    // Busy time only sets a status bit until it runs out; commands sent meanwhile are still
    // carried out.
    auto busy = [&](std::int64_t ms) { m_busyUntil = nowMs + (instant ? 0 : ms); };
    switch (cmd) {
    case 0:
        *this = FirmwareLoader();
        m_open = true;
        // The reset above cleared this time as well; left at zero, the next command could take the
        // new session for an expired one.
        m_lastUseMs = nowMs;
        break;
    case 1: r.words = {status(nowMs)}; break;
    case 13: r.words = long2(chunkBytes); break;
    case 4: r.words = long2(inWorkMode ? kBUSY : (arg == kFIRM ? kFIRM : kFAIL)); break;
    case 5:
        // An oversized announcement is cut to the limit and flagged as an error, though the reply
        // repeats the requested size.
        m_announced = std::min(arg, kMaxImage);
        m_image = QByteArray(qsizetype(m_announced), char(0xFF));
        m_received = 0;
        m_position = 0;
        m_error = arg > kMaxImage;
        m_verified = false;
        // Announcing 102400 bytes gives 200 + 2 * 100 = 400 ms.
        busy(200 + 2 * std::int64_t(arg / 1024));
        r.words = long2(arg);
        break;
    case 6:
        m_position = arg;
        r.words = long2(kDATA);
        break;
    case 7: {
        const std::uint32_t n = arg;
        // The length is in bytes, two to a data word. The sum is taken in 64 bits so that a large
        // position cannot wrap round and pass.
        if (n > std::uint32_t(data.size()) * 2 || n > chunkBytes || std::uint64_t(m_position) + n > m_announced) {
            m_error = true;
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint16_t w = data[int(i / 2)];
                // The high byte comes first, so an odd length uses only the high byte of the last
                // word.
                m_image[qsizetype(m_position + i)] = char(i % 2 == 0 ? w >> 8 : w & 0xFF);
            }
            // This is the furthest end written, not a byte count. A gap between blocks does not
            // show here; it keeps its 0xFF fill for the CRC to judge. The position does not move
            // on, so command 6 must set it for each new block.
            m_received = std::max(m_received, m_position + n);
        }
        r.words = long2(kDATA);
        break;
    }
    case 8: r.words = long2(kDATA); break;
    case 9: {
        busy(100);
        const auto h = parseFirmwareHeader(m_image);
        // The header is tested before it is read. An earlier block error fails the check even if
        // the bytes are right, until command 0 or 5 clears it.
        m_verified = !m_error && h && m_announced == m_received && m_announced == 64 + h->payloadLength
                     && crc32(m_image.mid(64)) == h->crc && (h->typeCode == 0 || h->typeCode == typeCode);
        if (!m_verified) m_error = true;
        r.words = long2(kCHCK);
        break;
    }
    case 10: r.words = long2(m_verified ? kCHCK : kFAIL); break;
    case 11:
        if (m_verified && arg == kUPDT) {
            const auto h = parseFirmwareHeader(m_image);
            // The loader only reports the restart; version and date are copied out before the
            // reset wipes the image.
            r.reboot = true;
            r.version = h->version;
            r.date = h->date;
            r.words = long2(kUPDT);
            *this = FirmwareLoader();
        } else {
            r.words = long2(kFAIL);
        }
        break;
    default:
        r.exception = true;
        r.exceptionCode = 0x01;
        break;
    }
    return r;
}

}  // namespace vsim
