/*
 * Converts GUIDs between their fields, the braced text and the 16 stored bytes. The two byte
 * orders differ: text and hash take data1 to data3 high byte first, while the stored form puts the
 * low byte first, so data1 0x12345678 is 12 34 56 78 in text and 78 56 34 12 on disk. fromString
 * undoes toString and fromBytes undoes toBytes; mixing the pairs would swap bytes in the first
 * three fields.
 */
#include "unitCore_GUID.h"

#include <QHashFunctions>


bool TEGUID::isNull() const
{
    return *this == TEGUID();
}

namespace {
// The 16 bytes in text order: data1, data2, data3 big end first, then data4.
void textBytes(const TEGUID& g, std::uint8_t out[16])
{
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(g.data1 >> (24 - 8 * i));
    out[4] = std::uint8_t(g.data2 >> 8), out[5] = std::uint8_t(g.data2);
    out[6] = std::uint8_t(g.data3 >> 8), out[7] = std::uint8_t(g.data3);
    for (int i = 0; i < 8; ++i) out[8 + i] = g.data4[i];
}

// -1 marks a character that is no hex digit; fromString tests both halves for it before it joins
// them into a byte.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Dashes follow the 4th, 6th, 8th and 10th byte.
bool dashAfter(int byte) { return byte == 3 || byte == 5 || byte == 7 || byte == 9; }
}  // namespace

QString TEGUID::toString() const
{
    // Written out by hand: locations and schemes turn thousands of GUIDs into text when they load.
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::uint8_t bytes[16];
    textBytes(*this, bytes);
    // Two braces, 32 digits and four dashes make 38; the string starts uninitialized, so the code
    // below has to fill every place.
    QString s(38, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    *out++ = u'{';
    for (int i = 0; i < 16; ++i) {
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 15];
        if (dashAfter(i)) *out++ = u'-';
    }
    *out = u'}';
    return s;
}

std::optional<TEGUID> TEGUID::fromString(const QString& text)
{
    const QString t = text.trimmed();
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, dashes at 9, 14, 19, 24.
    if (t.size() != 38 || t[0] != QLatin1Char('{') || t[37] != QLatin1Char('}')) return std::nullopt;
    std::uint8_t bytes[16];
    qsizetype at = 1;
    for (int i = 0; i < 16; ++i) {
        const int hi = hexValue(t[at].unicode()), lo = hexValue(t[at + 1].unicode());
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = std::uint8_t(hi << 4 | lo);
        at += 2;
        // The position moves past a dash only after a group's last byte: after byte 3 it is 9, the
        // dash is tested there and reading goes on at 10.
        if (dashAfter(i) && t[at++] != QLatin1Char('-')) return std::nullopt;
    }
    TEGUID g;
    g.data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    g.data2 = std::uint16_t(bytes[4] << 8 | bytes[5]);
    g.data3 = std::uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
    return g;
}

QByteArray TEGUID::toBytes() const
{
    QByteArray b(16, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((data1 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) b[4 + i] = char((data2 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) b[6 + i] = char((data3 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 8; ++i) b[8 + i] = char(data4[i]);
    return b;
}

TEGUID TEGUID::fromBytes(const char* p)
{
    // Through unsigned char, because a plain char may be signed: 0xFF would widen to 0xFFFFFFFF
    // and spoil the higher bytes. The caller must supply 16 readable bytes.
    auto u = [p](int i) { return std::uint32_t(static_cast<unsigned char>(p[i])); };
    TEGUID g;
    g.data1 = u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
    g.data2 = static_cast<std::uint16_t>(u(4) | u(5) << 8);
    g.data3 = static_cast<std::uint16_t>(u(6) | u(7) << 8);
    for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<std::uint8_t>(u(8 + i));
    return g;
}

size_t qHash(const TEGUID& g, size_t seed) noexcept
{
    std::uint8_t bytes[16];
    textBytes(g, bytes);
    return qHashBits(bytes, sizeof bytes, seed);
}
