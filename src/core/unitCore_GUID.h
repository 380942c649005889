#pragma once
// TEGUID: a 16-byte identifier in the Windows GUID layout (Data1 32-bit, Data2 and Data3 16-bit,
// all little-endian on disk, then 8 bytes). Its text form is the registry form with braces:
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case. Compared by value.
// The first 32 bits (Data1) of a model GUID are the device type code a gauge reports; those of a
// sensor kind or model GUID are the ids stored with data series.
#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class TEGUID {
public:
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    constexpr TEGUID() = default;
    constexpr TEGUID(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::array<std::uint8_t, 8> d4)
        : data1(d1), data2(d2), data3(d3), data4(d4) {}

    bool isNull() const;

    // "{8-4-4-4-12}" upper-case hexadecimal.
    QString toString() const;
    // Parses the braced form, digits in either case; surrounding blanks are allowed. Anything else
    // (missing braces, wrong group lengths, non-hex digits) gives nullopt.
    static std::optional<TEGUID> fromString(const QString& text);

    // The 16 bytes as stored on disk and in gauge records (little-endian fields).
    QByteArray toBytes() const;
    static TEGUID fromBytes(const char* sixteenBytes);

    bool operator==(const TEGUID&) const = default;
    auto operator<=>(const TEGUID&) const = default;
};

size_t qHash(const TEGUID& g, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(TEGUID)
