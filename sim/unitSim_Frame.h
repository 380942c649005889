#pragma once
// The bench's own frame codec: the device's side of the register protocol. It shares nothing with the
// client's protocol code on purpose, so that one mistake made on both sides cannot hide itself.
//
// A frame is: address byte, function byte, body (16-bit fields high byte first), CRC-16/MODBUS
// (initial 0xFFFF, reflected polynomial 0xA001, no final XOR) sent low byte first.
#include <QByteArray>

#include <cstdint>

namespace vsim {

std::uint16_t crc16(const char* data, qsizetype size);
inline std::uint16_t crc16(const QByteArray& bytes) { return crc16(bytes.constData(), bytes.size()); }

// Appends the CRC of everything in `frame` so far, low byte first.
void appendCrc(QByteArray& frame);
// True when the frame is at least 4 bytes long and its last two bytes are the CRC of the rest.
bool crcOk(const QByteArray& frame);

// Exception codes a device answers.
namespace exc {
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;   // register not in the map or read-only
constexpr std::uint8_t kIllegalValue = 0x03;     // bad quantity, byte count, half a 32-bit value, wrong word
constexpr std::uint8_t kLoaderNotOpen = 0x04;    // a loader command before command 0
constexpr std::uint8_t kLineNotReady = 0x0A;     // repeater: the gauge line is down or booting
constexpr std::uint8_t kNoGauge = 0x0B;          // repeater: no gauge on the line
}  // namespace exc

// address, function | 0x80, code, CRC.
QByteArray exceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code);

// Big-endian helpers for frame bodies.
inline void putWord(QByteArray& out, std::uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
inline void putLong(QByteArray& out, std::uint32_t v)
{
    putWord(out, std::uint16_t(v >> 16));
    putWord(out, std::uint16_t(v & 0xFFFF));
}

}  // namespace vsim
