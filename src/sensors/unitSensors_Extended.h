#pragma once
// The 80-bit extended-precision number as the gauge software and the stored tables write it
// (x87 layout, little-endian: 64-bit significand with an explicit integer bit, then 15-bit
// exponent biased by 16383 and the sign bit). In memory the program holds these values as
// doubles; the codec below converts both ways bit by bit and never relies on `long double`,
// which some compilers make the same as double.
#include <array>
#include <cstdint>

namespace extended80 {

using TBytes = std::array<std::uint8_t, 10>;

// Exact for every finite double; infinities and NaNs keep their kind and sign.
TBytes encode(double value);

// Rounds the 64-bit significand to the nearest double. Values beyond the double range become
// infinities, values below it zero or a subnormal; NaNs stay NaN.
double decode(const TBytes& bytes);
double decode(const unsigned char* tenBytes);

}  // namespace extended80
