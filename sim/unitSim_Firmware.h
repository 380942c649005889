#pragma once
// The gauge's boot loader (function 60) and the firmware files it takes.
//
// File: a 64-byte header, then the payload. Header (little-endian): 0 "FIRM"; 4 header version 1;
// 8 target type code (0 = any model); 12 payload length; 16 CRC-32 of the payload; 20 software
// version, four 16-bit numbers; 28 software date (device time); 32..63 zeros. The loader accepts a
// file when the announced size = the bytes received = 64 + payload length, the CRC matches and the
// type code fits the gauge.
#include <QByteArray>
#include <QVector>

#include <array>
#include <cstdint>
#include <optional>

namespace vsim {

struct FirmwareHeader {
    std::uint32_t headerVersion = 1;
    std::uint32_t typeCode = 0;
    std::uint32_t payloadLength = 0;
    std::uint32_t crc = 0;
    std::array<std::uint16_t, 4> version{1, 5, 0, 1};
    std::uint32_t date = 0;
};

std::uint32_t crc32(const QByteArray& bytes);

// How a made-up firmware file is broken.
enum class FirmwareFlaw { None, BadCrc, BadType, Short, BadMagic };

// A firmware file for `typeCode` with a deterministic payload of `payloadBytes`.
QByteArray makeFirmwareFile(std::uint32_t typeCode, const std::array<std::uint16_t, 4>& version, std::uint32_t date,
                            int payloadBytes, FirmwareFlaw flaw = FirmwareFlaw::None);
std::optional<FirmwareHeader> parseFirmwareHeader(const QByteArray& file);

// The loader's state inside one gauge.
class FirmwareLoader {
public:
    struct Result {
        bool exception = false;
        std::uint8_t exceptionCode = 0;
        QVector<std::uint16_t> words;  // reply words after the command echo
        bool reboot = false;           // new firmware is in: the gauge restarts
        std::array<std::uint16_t, 4> version{};
        std::uint32_t date = 0;
    };

    // One loader command. `inWorkMode` refuses "FIRM"; `typeCode` is the gauge's; `chunkBytes`
    // the model's chunk size; `instant` drops busy times.
    Result command(std::uint16_t cmd, std::uint32_t arg, const QVector<std::uint16_t>& data, std::int64_t nowMs,
                   bool inWorkMode, std::uint32_t typeCode, std::uint32_t chunkBytes, bool instant);

    bool isOpen() const { return m_open; }

private:
    std::uint16_t status(std::int64_t nowMs) const;

    bool m_open = false;
    std::int64_t m_lastUseMs = 0;
    std::int64_t m_busyUntil = 0;
    bool m_error = false;
    bool m_verified = false;
    std::uint32_t m_announced = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_received = 0;
    QByteArray m_image;
};

}  // namespace vsim
