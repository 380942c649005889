#pragma once
// TBuffers: the two transfer buffers of one link, created with the link and reused for every
// exchange. Frames are built in place in the transmit data and parsed in place from the receive
// data. Allocate on the heap (256 KiB).
#include <cstdint>
#include <cstring>

struct TBuffers {
    static constexpr std::uint32_t kSize = 131072;

    std::uint8_t transmitData[kSize];
    std::uint8_t receiveData[kSize];
    std::uint32_t transmitted = 0;      // bytes the channel reports as written
    std::uint32_t received = 0;         // bytes the channel reports as read
    std::uint16_t transmitLength = 0;   // length of the frame in transmitData
    std::uint16_t expectedLength = 0;   // reply bytes the protocol expects
    bool transmitBusy = false;
    bool receiveBusy = false;

    TBuffers() { Clear(); }

    void ClearTransmit()
    {
        transmitLength = 0;
        transmitted = 0;
        transmitBusy = false;
        std::memset(transmitData, 0, sizeof transmitData);
    }
    void ClearReceive()
    {
        expectedLength = 0;
        received = 0;
        receiveBusy = false;
        std::memset(receiveData, 0, sizeof receiveData);
    }
    // Receive side first, then transmit side.
    void Clear()
    {
        ClearReceive();
        ClearTransmit();
    }
};
