#pragma once
// TProtocolModBus: the register protocol on the ModBus RTU pattern (address, function, body,
// CRC-16/MODBUS low byte first; every other 16-bit field high byte first), with the devices' own
// functions 60 (command with echo), 61 (command with status and data block) and 62 (identity block).
//
// It keeps, for each of the 65536 register numbers, the value size set by the device model, the
// write image (values to send) and the read image (values received). The device model prepares a
// request on its thread while the worker waits; the worker then builds the frame in place in the
// link's transmit buffer and parses the reply in place from its receive buffer.
#include "unitProtocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct TModBusRequest {
    std::uint8_t function = 0;
    std::uint16_t start = 0;     // first register
    std::uint16_t count = 0;     // registers to read (3, 4); reply data bytes or words (60, 61, 62)
    std::uint16_t quantity = 0;  // registers to write (15, 16); parameter words to send (60, 61)
    std::uint16_t command = 0;   // command code (60, 61)
};

struct TModBusReply {
    std::uint8_t address = 0;
    std::uint8_t function = 0;
    std::uint16_t count = 0;        // registers received (3, 4), written (15, 16), bytes received (62)
    std::uint16_t start = 0;        // start of the reply data (defaults to the request's start)
    std::uint16_t value = 0;        // value echoed by functions 5, 6
    std::uint16_t receivedCRC = 0;
    std::uint16_t computedCRC = 0;
    std::uint16_t error = 0;        // exception code or command status; 0 = none
    std::uint8_t echoedCommand = 0; // low byte of the command echoed by function 60
};

class TProtocolModBus : public TProtocol {
public:
    static constexpr std::size_t kRegisters = 65536;

    TProtocolModBus();

    // Functions 1, 2, 3, 4, 5, 6, 15, 16, 60, 61, 62.
    static bool IsSupported(int function);
    // CRC-16/MODBUS (init 0xFFFF, reflected 0xA001, no final XOR), table-driven.
    static std::uint16_t CRC16(const std::uint8_t* data, std::size_t length);

    // ---- Register image (indexes wrap to 16 bits) ----
    std::uint16_t RegisterSize(std::uint32_t n) const { return m_size[n & 0xFFFF]; }
    void SetRegisterSize(std::uint32_t n, std::uint16_t size) { m_size[n & 0xFFFF] = size; }
    std::uint16_t ReadWord(std::uint32_t n) const { return m_read[n & 0xFFFF]; }
    std::uint32_t ReadLong(std::uint32_t n) const { return std::uint32_t(ReadWord(n)) << 16 | ReadWord(n + 1); }
    std::int32_t ReadSignedLong(std::uint32_t n) const { return std::int32_t(ReadLong(n)); }
    void WriteWord(std::uint32_t n, std::uint16_t v) { m_write[n & 0xFFFF] = v; }
    void WriteLong(std::uint32_t n, std::uint32_t v)
    {
        WriteWord(n, std::uint16_t(v >> 16));
        WriteWord(n + 1, std::uint16_t(v));
    }
    std::uint16_t WrittenWord(std::uint32_t n) const { return m_write[n & 0xFFFF]; }
    std::uint32_t WrittenLong(std::uint32_t n) const { return std::uint32_t(WrittenWord(n)) << 16 | WrittenWord(n + 1); }

    // ---- Requests (on the owner's thread, while the worker waits) ----
    // Raise EProtocolExeption(101) for an unsupported function. Return false, and mark the request
    // so that BuildRequest refuses it, when its frame or its expected reply would not fit the 16-bit
    // length fields of the buffers.
    bool PrepareRequest(std::uint8_t function, std::uint16_t start);
    bool PrepareCommand(std::uint8_t function, std::uint16_t command, std::uint16_t parameterWords,
                        std::uint16_t replyLength);
    bool SetCount(std::uint16_t n);
    const TModBusRequest& Request() const { return m_request; }
    const TModBusReply& Reply() const { return m_reply; }
    // False after a prepare that was refused for its lengths (until the next good prepare).
    bool RequestFits() const { return m_requestFits; }

    // ---- Frames (on the worker thread) ----
    bool BuildRequest(TBuffers& buffers) override;
    bool ParseReply(TBuffers& buffers) override;
    bool CheckException(TBuffers& buffers) override;
    std::int32_t LastError() const override { return m_reply.error; }

    // The read-image registers the last ParseReply stored: [ParsedFirst, ParsedFirst + ParsedCount),
    // wrapping at 65536 (for tools; the device model reads the image directly).
    std::uint16_t ParsedFirst() const { return m_parsedFirst; }
    std::uint32_t ParsedCount() const { return m_parsedCount; }

    // Lengths of the request frame and of the expected reply for a request, counted in 32 bits.
    static void FrameLengths(const TModBusRequest& request, std::uint32_t* transmit, std::uint32_t* expected);

private:
    void CheckFits();
    void StoreRead(std::uint32_t n, std::uint16_t v) { m_read[n & 0xFFFF] = v; }

    std::unique_ptr<std::array<std::uint16_t, kRegisters>> m_sizeArray;
    std::unique_ptr<std::array<std::uint16_t, kRegisters>> m_writeArray;
    std::unique_ptr<std::array<std::uint16_t, kRegisters>> m_readArray;
    std::uint16_t* m_size;
    std::uint16_t* m_write;
    std::uint16_t* m_read;
    TModBusRequest m_request;
    TModBusReply m_reply;
    bool m_requestFits = true;
    std::uint16_t m_parsedFirst = 0;
    std::uint32_t m_parsedCount = 0;
};
