// Shared helpers: GUID, flag set, cp1251, device time, byte reader.
#include "unitCore_Bytes.h"
#include "unitCore_CP1251.h"
#include "unitCore_DeviceTime.h"
#include "unitCore_GUID.h"
#include "unitCore_Status.h"

#include <gtest/gtest.h>

// Pins the small value types and converters to fixed literals and then to round trips through
// their own inverse. The literals matter because two matching mistakes in an encoder and its
// decoder would cancel out in a round trip alone. Calendar times are counted in seconds from the
// start of 2000, negative before it, and the byte reader and writer handle both byte orders. Each
// test builds its own values and shares no state with the others, so their order does not matter.
TEST(TEGUID, TextFormIsBracedUpperCaseAndParsesEitherCase)
{
    const TEGUID g(0x2B1C3D4Eu, 0xABCD, 0x0012, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10});
    EXPECT_EQ(g.toString(), "{2B1C3D4E-ABCD-0012-FEDC-BA9876543210}");
    EXPECT_EQ(TEGUID::fromString("{2b1c3d4e-abcd-0012-fedc-ba9876543210}"), g);
    EXPECT_EQ(TEGUID::fromString(" {2B1C3D4E-ABCD-0012-FEDC-BA9876543210} "), g);
    EXPECT_EQ(TEGUID::fromBytes(g.toBytes().constData()), g);
    EXPECT_EQ(static_cast<unsigned char>(g.toBytes()[0]), 0x4E);  // Data1 little-endian on disk
}

TEST(TEGUID, RejectsMalformedText)
{
    // Each string breaks one part of the form: no text, no digits, no braces, a last group of 11
    // digits, a non-hex G, an X in place of the first hyphen, and no closing brace. Failure is an
    // empty optional, not a zero GUID.
    for (const char* bad : {"", "{}", "2B1C3D4E-ABCD-0012-FEDC-BA9876543210", "{2B1C3D4E-ABCD-0012-FEDC-BA987654321}",
                            "{2B1C3D4E-ABCD-0012-FEDC-BA987654321G}", "{2B1C3D4EXABCD-0012-FEDC-BA9876543210}",
                            "{2B1C3D4E-ABCD-0012-FEDC-BA9876543210"})
        EXPECT_FALSE(TEGUID::fromString(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(TEStatus, MaskOperations)
{
    TEStatus s;
    // The steps build on one another, so their order matters: 0x0F with 0x30 set is 0x3F, with
    // 0x0C cleared 0x33, with 0x11 flipped 0x22. All needs every bit of the mask, Any needs one,
    // and an empty mask satisfies All.
    s.SetAll(0x0F);
    EXPECT_TRUE(s.All(0x03));
    EXPECT_FALSE(s.All(0x13));
    EXPECT_TRUE(s.Any(0x11));
    EXPECT_FALSE(s.Any(0x30));
    s.Change(0x30, true);
    EXPECT_EQ(s.bits(), 0x3Fu);
    s.Change(0x0C, false);
    EXPECT_EQ(s.bits(), 0x33u);
    s.Toggle(0x11);
    EXPECT_EQ(s.bits(), 0x22u);
    EXPECT_TRUE(s.All(0));
}

TEST(CP1251, RoundTripsEveryByteAndMapsCyrillic)
{
    QByteArray all;
    // Covers 0x00 and also 0x98, which cp1251 leaves unassigned: each byte must decode to a
    // character that encodes back to the same byte.
    for (int b = 0; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(cp1251::encode(cp1251::decode(all)), all);
    EXPECT_EQ(cp1251::decode(QByteArray("\xC0\xFF\xA8\xB8\x85\x95\xB9")), QString::fromUtf8("АяЁё…•№"));
    EXPECT_EQ(cp1251::encode(QString::fromUtf8("Манометр")), QByteArray("\xCC\xE0\xED\xEE\xEC\xE5\xF2\xF0"));
    EXPECT_EQ(cp1251::encode(QString::fromUtf8("a\u4E2Db")), QByteArray("a?b"));
    EXPECT_FALSE(cp1251::representable(0x4E2D));
    EXPECT_TRUE(cp1251::representable(0x20AC));
}

TEST(DeviceTime, CalendarArithmeticWithoutZones)
{
    struct Case {
        TWallTime wall;
        std::int64_t seconds;
    } cases[] = {
        {{2000, 1, 1, 0, 0, 0, 0}, 0},
        {{2000, 1, 2, 0, 0, 1, 0}, 86401},
        {{2000, 3, 1, 0, 0, 0, 0}, 60 * 86400},  // 2000 is a leap year
        {{2024, 3, 31, 2, 30, 0, 0}, 8856 * 86400LL + 9000},  // a DST gap in many zones: no effect here
        {{1999, 12, 31, 23, 59, 59, 0}, -1},
    };
    // The table is read in both directions. Its 8856 days are 8766 for 2000 to 2023, six of them
    // leap years, plus 31 + 29 + 30 in 2024; 9000 seconds is 02:30.
    for (const auto& c : cases) {
        EXPECT_EQ(devicetime::toSeconds(c.wall), c.seconds);
        EXPECT_EQ(devicetime::fromSeconds(c.seconds), c.wall);
    }
    // The signed form gives -1 here, but device time is unsigned, so earlier moments stop at 0.
    EXPECT_EQ(devicetime::toDevice({1999, 12, 31, 23, 59, 59, 0}), 0u);
    EXPECT_EQ(devicetime::fromDevice(0xFFFFFFFFu).year, 2136);
}

TEST(DeviceTime, MillisecondFormHandlesNegativeTimes)
{
    const TWallTime t{2024, 2, 29, 23, 59, 59, 999};
    EXPECT_EQ(devicetime::fromMs(devicetime::toMs(t)), t);
    const TWallTime before{1999, 12, 31, 23, 59, 59, 500};
    EXPECT_EQ(devicetime::toMs(before), -500);
    // The split into seconds and milliseconds has to round down: -500 is second -1 plus 500 ms.
    // Rounding towards zero would leave second 0 with a negative remainder.
    EXPECT_EQ(devicetime::fromMs(-500), before);
}

TEST(TByteReader, FailsCleanlyPastTheEnd)
{
    const QByteArray data("\x01\x02\x03\x04\x05", 5);
    TByteReader r(data);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u16be(), 0x0304);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u32(), 0u);  // only one byte left
    EXPECT_FALSE(r.ok());
    // A read that does not fit leaves the position where it was. The byte 0x05 is still there, yet
    // the u8 below returns 0 because the failure sticks to the reader.
    EXPECT_EQ(r.pos(), 4);
    EXPECT_EQ(r.u8(), 0);  // stays failed
    TByteReader neg(data);
    EXPECT_FALSE(neg.skip(-1));

    QByteArray out;
    TByteWriter w(out);
    w.u32(0xA1B2C3D4u);
    w.u16be(0x0102);
    w.f64(1.5);
    TByteReader back(out);
    EXPECT_EQ(back.u32(), 0xA1B2C3D4u);
    EXPECT_EQ(back.u16be(), 0x0102);
    EXPECT_EQ(back.f64(), 1.5);
    // 4 + 2 + 8 bytes were written, and reading them in the same order and widths must use up the
    // array exactly.
    EXPECT_TRUE(back.atEnd());
}
