/*
 * Holds four numbers in an editable class and a plain record; Record and Assign copy all four
 * between them. Set takes 16-bit parts and widens them, while Assign accepts full 32-bit values.
 */
#pragma once
// TVersion: four unsigned 32-bit numbers shown as "a.b.c.d".
#include <QString>

#include <array>
#include <cstdint>

struct tagVersion {
    std::array<std::uint32_t, 4> n{};
    bool operator==(const tagVersion&) const = default;
};

class TVersion {
public:
    std::array<std::uint32_t, 4> n{};

    void Set(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) { n = {a, b, c, d}; }
    void Clear() { n = {}; }
    QString Text() const;
    tagVersion Record() const { return {n}; }
    void Assign(const tagVersion& v) { n = v.n; }
    bool operator==(const TVersion&) const = default;
};
