/*
 * Builds request frames as raw bytes and picks values out of replies. A builder writes the address
 * and function code, adds its 16-bit fields with vsim::putWord and hands the body to frame, which
 * appends the CRC. Of the readers, the big-endian ones suit line replies and the little-endian
 * ones the gauge's stored images. be16, be32, le16 and le32 do no bounds check, so the caller must
 * first know that the bytes are there.
 */
#pragma once
// Request builders and reply readers for driving a virtual gauge frame by frame in tests.
#include "unitSim_Frame.h"

#include "unitCore_DeviceTime.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>

namespace simtest {

// The bench time tests start from, 2026-12-13 12:00:00. A function, not a namespace-scope constant:
// the device-time helpers must not run during static initialization.
inline std::int64_t benchStart() { return devicetime::toMs(TWallTime{2026, 12, 13, 12, 0, 0, 0}); }

inline QByteArray frame(QByteArray body)
{
    vsim::appendCrc(body);
    return body;
}

// Start and count go out as given, so a test can send a zero count or half of a 32-bit value.
inline QByteArray readReq(std::uint8_t addr, std::uint16_t start, std::uint16_t count, std::uint8_t fn = 3)
{
    QByteArray b;
    b.append(char(addr));
    b.append(char(fn));
    vsim::putWord(b, start);
    vsim::putWord(b, count);
    return frame(b);
}

inline QByteArray write16Req(std::uint8_t addr, std::uint16_t start, const QVector<std::uint16_t>& words)
{
    QByteArray b;
    b.append(char(addr));
    b.append(char(16));
    vsim::putWord(b, start);
    vsim::putWord(b, std::uint16_t(words.size()));
    // The byte count has one byte, enough for up to 127 words.
    b.append(char(words.size() * 2));
    for (auto w : words) vsim::putWord(b, w);
    return frame(b);
}

inline QByteArray write6Req(std::uint8_t addr, std::uint16_t reg, std::uint16_t value)
{
    QByteArray b;
    b.append(char(addr));
    b.append(char(6));
    vsim::putWord(b, reg);
    vsim::putWord(b, value);
    return frame(b);
}

inline QByteArray cmd61Req(std::uint8_t addr, std::uint16_t cmd, const QVector<std::uint16_t>& words)
{
    QByteArray b;
    b.append(char(addr));
    b.append(char(61));
    vsim::putWord(b, cmd);
    // Unlike function 16, the words follow directly, with no byte count.
    vsim::putWord(b, std::uint16_t(words.size()));
    for (auto w : words) vsim::putWord(b, w);
    return frame(b);
}

inline QByteArray f62Req(std::uint8_t addr)
{
    QByteArray b;
    b.append(char(addr));
    b.append(char(62));
    return frame(b);
}

inline std::uint16_t be16(const QByteArray& b, int at)
{
    return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}
inline std::uint32_t be32(const QByteArray& b, int at) { return (std::uint32_t(be16(b, at)) << 16) | be16(b, at + 2); }
inline std::uint32_t le32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}
inline std::uint16_t le16(const QByteArray& b, int at)
{
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

// Registers of a function 3 reply (no checks beyond the length).
inline QVector<std::uint16_t> regs(const QByteArray& reply)
{
    QVector<std::uint16_t> r;
    // Skips address, function and byte count and stops before the CRC: 49 bytes give 22 words, a
    // 5-byte exception or an empty reply gives none.
    for (int i = 3; i + 1 < reply.size() - 2; i += 2) r.append(be16(reply, i));
    return r;
}

inline bool isException(const QByteArray& reply, std::uint8_t code)
{
    return reply.size() == 5 && (std::uint8_t(reply[1]) & 0x80) && std::uint8_t(reply[2]) == code && vsim::crcOk(reply);
}

}  // namespace simtest
