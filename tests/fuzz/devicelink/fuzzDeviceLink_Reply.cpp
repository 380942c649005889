// Fuzz target: any bytes a device may send, with any received length, against any request, through
// CheckException and ParseReply. Nothing may crash, read out of bounds or hang.
//
// Input: [function selector][count:2][start:2][command:2][received length:3][flags][reply bytes...]
#include "unitProtocol_ModBus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {
constexpr std::uint8_t kFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16, 60, 61, 62};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::unique_ptr<TProtocolModBus> p = std::make_unique<TProtocolModBus>();
    static std::unique_ptr<TBuffers> b = std::make_unique<TBuffers>();
    if (size < 10) return 0;
    const std::uint8_t fn = kFunctions[data[0] % sizeof kFunctions];
    const std::uint16_t count = std::uint16_t(data[1] << 8 | data[2]);
    const std::uint16_t start = std::uint16_t(data[3] << 8 | data[4]);
    const std::uint16_t command = std::uint16_t(data[5] << 8 | data[6]);
    const std::uint32_t claimed = std::uint32_t(data[7]) << 16 | std::uint32_t(data[8]) << 8 | data[9];
    const std::uint8_t flags = size > 10 ? data[10] : 0;
    const std::uint8_t* reply = data + 11;
    const std::size_t replySize = size > 11 ? size - 11 : 0;

    p->checkCRC = !(flags & 1);
    p->zeroAddress = flags & 2;
    if (fn >= 60) {
        p->PrepareCommand(fn, command, std::uint16_t(count & 0x3F), count);
    } else {
        p->SetRegisterSize(start, count);
        p->PrepareRequest(fn, start);
    }
    p->BuildRequest(*b);  // may refuse lengths that do not fit; the parse must still be safe

    const std::size_t n = replySize < TBuffers::kSize ? replySize : TBuffers::kSize;
    std::memcpy(b->receiveData, reply, n);
    // The received count a channel reports never exceeds what it was asked for, but the parser must
    // not trust it either way: claims past the data read zeros, past the buffer are clamped.
    b->received = (flags & 4) ? claimed : std::uint32_t(n);
    p->CheckException(*b);
    p->ParseReply(*b);
    (void)p->LastError();
    return 0;
}
