#pragma once
// TMetrologyParams: the metrology version and its checksum ("MD5", four words); TEmbeddedStorage:
// memory size and free memory in bytes. Both are filled by the gauge driver.
#include "unitEmbedded_Version.h"

#include <QString>

#include <array>
#include <cstdint>

class TMetrologyParams {
public:
    TVersion version;
    std::array<std::uint32_t, 4> checksum{};
    bool read = false;  // the driver has read them from the device

    void Clear() { *this = TMetrologyParams(); }
    // "0000.0001 - 0000.0002 - ...": each word as two groups of four hex digits, joined by " - ".
    QString ChecksumText() const;
};

class TEmbeddedStorage {
public:
    std::uint32_t memorySize = 0;
    std::uint32_t freeMemory = 0;
    bool read = false;  // the driver has read them from the device (until then both are no reading)

    // "8Mb (8,388,608)": the size in MiB grouped by "`", then the bytes grouped by ",".
    QString MemorySizeText() const;
};
