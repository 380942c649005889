#pragma once
// TFactoryParams: what the instrument says of itself (MCU id, type code, versions, software date,
// serial number, address), with its text forms and its 17 stored chunks (3001-3017).
#include "unitEmbedded_Version.h"

#include <QString>

#include <array>
#include <cstdint>

class TStorage;

class TFactoryParams {
public:
    std::array<std::uint32_t, 4> mcu{};  // fourth word always 0 from the device
    std::uint32_t typeCode = 0;
    TVersion board;
    std::uint32_t reserved = 0;
    TVersion software;
    std::uint32_t softwareDate = 0;      // device time
    std::uint32_t serial = 0;
    std::uint32_t address = 0;

    void Clear() { *this = TFactoryParams(); }
    void Assign(const TFactoryParams& source) { *this = source; }
    bool operator==(const TFactoryParams&) const = default;

    // "0000.0001.0000.0002.0000.00AB": the first three words, the fourth is not shown.
    QString McuText() const;
    QString SerialText() const { return QString::number(serial); }
    // Long date, plus a blank and the long time when the time of day is not 00:00:00.
    QString SoftwareDateText() const;

    static constexpr int kFirstChunk = 3001;
    static constexpr int kLastChunk = 3017;
    // Appends the 17 chunks in their order.
    void SaveToStorage(TStorage& storage) const;
    // Reads back the chunks present (4 bytes each; shorter ones are ignored); 0.
    int LoadFromStorage(const TStorage& storage);
};

// "0012.ABCD": eight upper-case hexadecimal digits in two groups of four.
QString HexWordText(std::uint32_t word);
