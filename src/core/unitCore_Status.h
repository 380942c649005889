#pragma once
// TEStatus: a 32-bit flag set that windows and workers use for their state bits.
#include <cstdint>

class TEStatus {
public:
    constexpr TEStatus() = default;
    constexpr explicit TEStatus(std::uint32_t bits) : m_bits(bits) {}

    constexpr std::uint32_t bits() const { return m_bits; }
    // Replaces every bit.
    constexpr void SetAll(std::uint32_t bits) { m_bits = bits; }
    // Sets (on) or clears (off) the bits of the mask, leaving the others.
    constexpr void Change(std::uint32_t mask, bool on) { m_bits = on ? (m_bits | mask) : (m_bits & ~mask); }
    constexpr void Set(std::uint32_t mask) { Change(mask, true); }
    constexpr void Clear(std::uint32_t mask) { Change(mask, false); }
    // True when every bit of the mask is set (an empty mask is trivially all set).
    constexpr bool All(std::uint32_t mask) const { return (m_bits & mask) == mask; }
    // True when at least one bit of the mask is set.
    constexpr bool Any(std::uint32_t mask) const { return (m_bits & mask) != 0; }
    // Flips the bits of the mask.
    constexpr void Toggle(std::uint32_t mask) { m_bits ^= mask; }

    constexpr bool operator==(const TEStatus&) const = default;

private:
    std::uint32_t m_bits = 0;
};
