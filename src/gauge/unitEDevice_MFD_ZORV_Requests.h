#pragma once
// The three kinds of request the driver builds: a register read (function 3), a register write
// from the write image (function 16), and a sub-command of function 61.
#include "unitEmbedded_Device_MFD.h"

#include <cstdint>

namespace zorvrequest {

inline void Read(TEDeviceRequest& r, std::uint16_t start, std::uint16_t count)
{
    r.kind = TEDeviceRequest::kRegisters;
    r.function = 3;
    r.start = start;
    r.count = count;
}

inline void Write(TEDeviceRequest& r, std::uint16_t start, std::uint16_t count)
{
    r.kind = TEDeviceRequest::kRegisters;
    r.function = 16;
    r.start = start;
    r.count = count;
}

// `words` parameter words from the write image's start; `replyBytes` data bytes expected back.
inline void Command61(TEDeviceRequest& r, std::uint16_t command, std::uint16_t words = 0,
                      std::uint16_t replyBytes = 4)
{
    r.kind = TEDeviceRequest::kCommand;
    r.commandFunction = 61;
    r.command = command;
    r.parameterWords = words;
    r.replyLength = replyBytes;
}

}  // namespace zorvrequest
