// FormatDateTime's mask language, the fixed formats, digit grouping, and device time round trips.
#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"

#include <gtest/gtest.h>

namespace {

// The fields mix one-digit and two-digit values, so padded and bare elements give different text:
// month 3 is "03" for mm but "3" for m, and 45 ms is "045" for zzz but "45" for z.
const TWallTime kMorning{2024, 3, 5, 9, 7, 3, 45};     // Tuesday
// Each field but the year sits at its upper limit, and hour 23 shows the twelve-hour forms apart
// from the plain ones: "h:nn am/pm" gives "11:59 pm".
const TWallTime kEvening{1999, 12, 31, 23, 59, 59, 999};  // Friday

}  // namespace

TEST(FormatDateTime, MaskElements)
{
    // One row is one mask applied to one time. Masks and results are kept as UTF-8 bytes because
    // some hold Cyrillic, both as literal text and as day and month names.
    struct Case {
        const char* mask;
        TWallTime t;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy hh:nn:ss:zzz", kMorning, "05/03/2024 09:07:03:045"},
        {"d.m.yy h:n:s.z", kMorning, "5.3.24 9:7:3.45"},
        {"yyyy-mm-dd", kMorning, "2024-03-05"},
        {"dd-hh-nn-ss", kMorning, "05-09-07-03"},
        {"hh:mm", kMorning, "09:07"},             // mm right after hh is the minute
        {"hh:mm mm", kMorning, "09:07 03"},       // ...only right after it
        {"mm/dd hh", kMorning, "03/05 09"},
        {"hh:nn:ss.zzz", kEvening, "23:59:59.999"},
        {"yy", kEvening, "99"},
        {"y", kEvening, "99"},
        {"yyy", kEvening, "1999"},
        {"DD/MM/YYYY HH:NN", kMorning, "05/03/2024 09:07"},  // letters in either case
        {"hh:nn ddd dd mmm yyyy", kMorning, "09:07 Вт 05 мар 2024"},
        {"dddd, d mmmm", kMorning, "вторник, 5 Март"},
        {"ddddd", kMorning, "05/03/24"},
        {"dddddd", kMorning, "05/03/2024"},
        {"t", kMorning, "09:07"},
        {"tt", kMorning, "09:07:03"},
        {"c", kMorning, "05/03/24 09:07:03"},
        {"c", TWallTime{2024, 3, 5, 0, 0, 0, 0}, "05/03/24"},  // midnight: the date alone
        {"h:nn am/pm", kEvening, "11:59 pm"},
        {"h:nn AM/PM", kMorning, "9:07 AM"},
        {"hh a/p", TWallTime{2024, 1, 1, 0, 30, 0, 0}, "12 a"},
        {"hh:nn ampm", TWallTime{2024, 1, 1, 12, 0, 0, 0}, "12:00 PM"},
        {"'dd' \"mm\" dd", kMorning, "dd mm 05"},  // quoted text is copied
        {"'unterminated", kMorning, "unterminated"},
        {"hh/nn/ss", kMorning, "09/07/03"},  // "/" is the date separator whatever surrounds it
        {"Время: hh", kMorning, "Время: 09"},
        {"", kMorning, ""},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // mask tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), c.t), QString::fromUtf8(c.expected)) << c.mask;
}

TEST(FormatDateTime, FixedFormatsIgnoreTheSystemLocale)
{
    // After this call the separators and the field order must be these on whatever machine runs
    // the test. DateTimeToStr writes a four-digit year, while kShortDate writes two digits.
    dateformat::FixFormats();
    EXPECT_EQ(DateTimeToStr(kMorning), "05/03/2024 09:07:03");
    EXPECT_EQ(FormatDateTime(dateformat::kShortDate, kMorning), "05/03/24");
    EXPECT_EQ(FormatDateTime(dateformat::kShortTime, kEvening), "23:59");
}

TEST(GroupDigits, ByThreeWithTheGivenSeparator)
{
    EXPECT_EQ(GroupDigits(8388608, '`'), "8`388`608");
    EXPECT_EQ(GroupDigits(8388608, ','), "8,388,608");
    EXPECT_EQ(GroupDigits(0, '`'), "0");
    // 999 and 1000 stand on both sides of the first separator: groups are counted from the right,
    // and none may start with a separator.
    EXPECT_EQ(GroupDigits(999, '`'), "999");
    EXPECT_EQ(GroupDigits(1000, '`'), "1`000");
    EXPECT_EQ(GroupDigits(-1234567, ' '), "-1 234 567");
    // The magnitude of this value is one more than long long can hold, so simply negating it
    // before grouping would overflow. The sign stays outside the groups.
    EXPECT_EQ(GroupDigits(std::numeric_limits<long long>::min(), '`'), "-9`223`372`036`854`775`808");
    EXPECT_EQ(GroupDigitsU(4294967295u, '`'), "4`294`967`295");
}

TEST(DeviceTime, RoundTripsAcrossCalendarEdges)
{
    // Leap days, the century rule (2100 is not a leap year), the last representable second.
    const TWallTime walls[] = {
        {2000, 2, 29, 12, 0, 0, 0}, {2004, 12, 31, 23, 59, 59, 0}, {2100, 2, 28, 23, 59, 59, 0},
        {2100, 3, 1, 0, 0, 0, 0},   {2136, 2, 7, 6, 28, 15, 0},
    };
    // Device time counts whole seconds, so the walls above have zero milliseconds; any other value
    // there could not survive the round trip.
    for (const TWallTime& w : walls) {
        const std::uint32_t d = devicetime::toDevice(w);
        EXPECT_EQ(devicetime::fromDevice(d), w) << FormatDateTime("dd/mm/yyyy hh:nn:ss", w).toStdString();
    }
    EXPECT_EQ(devicetime::toDevice({2136, 2, 7, 6, 28, 15, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(devicetime::toDevice({2136, 2, 7, 6, 28, 16, 0}), 0xFFFFFFFFu);  // clamped, not wrapped
    // 2100 divides by 100 but not by 400, so 28 February is followed directly by 1 March and the
    // difference is one day, not two.
    EXPECT_EQ(devicetime::toSeconds({2100, 3, 1, 0, 0, 0, 0}) - devicetime::toSeconds({2100, 2, 28, 0, 0, 0, 0}), 86400);
    // 2000 is a leap year, so 366 days after its first midnight is the first midnight of 2001.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", devicetime::fromDevice(86400 * 366)), "01/01/2001 00:00:00");
}
