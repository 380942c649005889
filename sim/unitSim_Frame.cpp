/*
 * Computes, appends and checks the CRC-16 that closes a frame, and builds exception replies with
 * it.
 */
#include "unitSim_Frame.h"

namespace vsim {

// The Modbus CRC: register preset to 0xFFFF, reflected polynomial 0xA001.
std::uint16_t crc16(const char* data, qsizetype size)
{
    std::uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

void appendCrc(QByteArray& frame)
{
    const std::uint16_t crc = crc16(frame);
    // Low byte first, as crcOk() reads it back: 0x1234 is sent as 34 12.
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
}

bool crcOk(const QByteArray& frame)
{
    // Address, function and two CRC bytes are the least a frame can hold.
    if (frame.size() < 4) return false;
    const std::uint16_t crc = crc16(frame.constData(), frame.size() - 2);
    const auto lo = static_cast<unsigned char>(frame[frame.size() - 2]);
    const auto hi = static_cast<unsigned char>(frame[frame.size() - 1]);
    return crc == std::uint16_t(lo | (hi << 8));
}

QByteArray exceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code)
{
    QByteArray r;
    r.append(char(address));
    // The top bit marks an exception: function 3 is answered as 0x83.
    r.append(char(function | 0x80));
    r.append(char(code));
    appendCrc(r);
    return r;
}

}  // namespace vsim
