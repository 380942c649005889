// The two number mask languages of sensor values and summary texts.
#include "unitSensors_Format.h"

#include <gtest/gtest.h>

TEST(SensorsFormat, PrintfLikeFormats)
{
    using namespace sensorsformat;
    // The argument is converted to suit the directive: %u shows -1 as 32 bits unsigned, %.2f turns
    // the integer 3 into 3.00, and %d cuts -2.7 down to -2. Unlike C, %x gives capitals, a bare %f
    // has two decimals and the exponent has at least three digits.
    struct Case {
        QString got;
        const char* expected;
    } cases[] = {
        {FormatInteger("%d", -10), "-10"},
        {FormatInteger("%5d|", 42), "   42|"},
        {FormatInteger("%-5d|", 42), "42   |"},
        {FormatInteger("%.4d", 7), "0007"},
        {FormatInteger("%x", 255), "FF"},
        {FormatInteger("%u", -1), "4294967295"},
        {FormatInteger("100%% = %d", 5), "100% = 5"},
        {FormatInteger("%.2f", 3), "3.00"},
        {FormatInteger("no directive", 3), "no directive"},
        {FormatInteger("%0:d", 9), "9"},
        {FormatUnsigned("%d", 18446744073709551615ull), "18446744073709551615"},
        {FormatFloating("%.3f", 2.0 / 3), "0.667"},
        {FormatFloating("%f", 1.5), "1.50"},
        {FormatFloating("%n", 1234567.891), "1,234,567.89"},
        {FormatFloating("%.2e", 12345.0), "1.2E+004"},
        {FormatFloating("%g", 0.1), "0.1"},
        {FormatFloating("%d", -2.7), "-2"},
        {FormatFloating("", 2.5), "2.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, QString::fromLatin1(c.expected));
}

TEST(SensorsFormat, PictureMasks)
{
    // A 0 in the mask forces a digit and a # drops a needless one: 0.5 gives .500 under #.##0, and
    // 2.0 gives 2 under 0.##. Halves round up here, 2.5 to 3, and a negative number that rounds to
    // zero loses its sign.
    struct Case {
        const char* mask;
        double value;
        const char* expected;
    } cases[] = {
        {"#.##0", 23.5, "23.500"},   {"#.##0", 0.5, ".500"},        {"#.##0", -1.23456, "-1.235"},
        {"0.0", -0.04, "0.0"},       {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#.#0", 3.6, "3.60"},       {"0", 2.5, "3"},               {"0.##", 1.5, "1.5"},
        {"0.##", 2.0, "2"},          {"000", 7, "007"},
    };
    for (const Case& c : cases) EXPECT_EQ(sensorsformat::FormatFloat(c.mask, c.value), QString::fromLatin1(c.expected)) << c.mask;
}
