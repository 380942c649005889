#include "unitSensors_Extended.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace extended80 {

namespace {

constexpr int kBias = 16383;

TBytes pack(bool negative, std::uint16_t exponent, std::uint64_t significand)
{
    TBytes b{};
    for (int i = 0; i < 8; ++i) b[i] = std::uint8_t(significand >> (8 * i));
    const std::uint16_t top = std::uint16_t((negative ? 0x8000u : 0u) | (exponent & 0x7FFFu));
    b[8] = std::uint8_t(top & 0xFF);
    b[9] = std::uint8_t(top >> 8);
    return b;
}

}  // namespace

TBytes encode(double value)
{
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return pack(negative, 0x7FFF, 0xC000000000000000ull);  // quiet NaN
    if (std::isinf(value)) return pack(negative, 0x7FFF, 0x8000000000000000ull);
    if (value == 0.0) return pack(negative, 0, 0);

    // value = f * 2^e with 0.5 <= |f| < 1; the 53 significant bits of f fit the 64-bit significand
    // exactly, with the integer bit on top.
    int e = 0;
    const double f = std::frexp(std::fabs(value), &e);
    const std::uint64_t significand = std::uint64_t(std::ldexp(f, 64));
    return pack(negative, std::uint16_t(e - 1 + kBias), significand);
}

double decode(const unsigned char* p)
{
    std::uint64_t significand = 0;
    for (int i = 0; i < 8; ++i) significand |= std::uint64_t(p[i]) << (8 * i);
    const std::uint16_t top = std::uint16_t(p[8] | (p[9] << 8));
    const bool negative = (top & 0x8000u) != 0;
    const int exponent = top & 0x7FFF;

    double magnitude;
    if (exponent == 0x7FFF) {
        // Infinity has only the integer bit set; any other fraction is a NaN.
        magnitude = (significand << 1) == 0 ? std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::quiet_NaN();
    } else if (significand == 0) {
        magnitude = 0.0;
    } else {
        // Denormals (exponent 0) use the exponent of 1. The conversion of the 64-bit significand to
        // double rounds to nearest; ldexp then scales without further rounding in the normal range.
        const int e = (exponent == 0 ? 1 : exponent) - kBias - 63;
        magnitude = std::ldexp(double(significand), e);
    }
    return negative ? -magnitude : magnitude;
}

double decode(const TBytes& bytes) { return decode(bytes.data()); }

}  // namespace extended80
