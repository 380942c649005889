#pragma once
// TProtocol: the base of a link's protocol object. The worker thread calls BuildRequest,
// ExchangeFrame (the channel), CheckException and ParseReply; the device model keeps its script
// step and completion record here.
#include "unitBuffers.h"

#include <cstdint>
#include <stdexcept>

// The script step of the device model.
class TProtocolPhase {
public:
    std::int32_t step = 0;
    void Set(std::int32_t s) { step = s; }
    void Next() { ++step; }
    bool InRange(std::int32_t low, std::int32_t high) const { return low <= step && step <= high; }
};

// Completion record of a script started by a caller (the caller waits until done == 1).
struct TProtocolExecute {
    std::int32_t start = 0;    // step to start at; 0 = nothing pending
    std::int32_t done = 0;     // 1 = finished
    std::int32_t current = 0;  // step the script was started at
    std::int32_t status = 0;
    std::int32_t result = -1;

    void Start(std::int32_t step)
    {
        start = done = current = step;
        status = 0;
        result = -1;
    }
};

// The protocol's exception: an integer code; its message is its class name.
class EProtocolExeption : public std::runtime_error {
public:
    static constexpr int kUnsupportedFunction = 101;
    explicit EProtocolExeption(int code) : std::runtime_error("EProtocolExeption"), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

class TProtocol {
public:
    std::uint16_t address = 0;  // its low byte is sent
    bool checkCRC = true;       // a reply with a wrong CRC fails the parse
    TProtocolPhase phase;
    TProtocolExecute execute;
    bool zeroAddress = false;   // every request carries address 0

    virtual ~TProtocol() = default;

    virtual bool BuildRequest(TBuffers& buffers) = 0;
    virtual bool ParseReply(TBuffers& buffers) = 0;
    virtual bool CheckException(TBuffers& buffers) = 0;
    virtual std::int32_t LastError() const = 0;
};
