#include "unitCore_GUID.h"

#include <QHashFunctions>

#include <cctype>

bool TEGUID::isNull() const
{
    return *this == TEGUID();
}

QString TEGUID::toString() const
{
    QString s = QStringLiteral("{%1-%2-%3-").arg(data1, 8, 16, QLatin1Char('0'))
                    .arg(data2, 4, 16, QLatin1Char('0'))
                    .arg(data3, 4, 16, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i) {
        if (i == 2) s += QLatin1Char('-');
        s += QStringLiteral("%1").arg(data4[i], 2, 16, QLatin1Char('0'));
    }
    s += QLatin1Char('}');
    return s.toUpper();
}

std::optional<TEGUID> TEGUID::fromString(const QString& text)
{
    const QString t = text.trimmed();
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, dashes at 9, 14, 19, 24.
    if (t.size() != 38 || t[0] != QLatin1Char('{') || t[37] != QLatin1Char('}')) return std::nullopt;
    QString hex;
    for (int i = 1; i < 37; ++i) {
        const QChar c = t[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != QLatin1Char('-')) return std::nullopt;
            continue;
        }
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127) return std::nullopt;
        hex += c;
    }
    bool ok = true;
    TEGUID g;
    g.data1 = hex.mid(0, 8).toUInt(&ok, 16);
    g.data2 = static_cast<std::uint16_t>(hex.mid(8, 4).toUInt(&ok, 16));
    g.data3 = static_cast<std::uint16_t>(hex.mid(12, 4).toUInt(&ok, 16));
    for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<std::uint8_t>(hex.mid(16 + 2 * i, 2).toUInt(&ok, 16));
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
    const QByteArray b = g.toBytes();
    return qHashBits(b.constData(), size_t(b.size()), seed);
}
