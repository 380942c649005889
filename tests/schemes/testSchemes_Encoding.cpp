// The gauge task record in both directions and the raw task image.
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Encoding.h"
#include "unitSchemes_Results.h"

#include "unitCore_Bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Setup = std::function<void(TEDeviceZORVQueryRecord&)>;

// A row fills a default record through setup and names one place in the encoded words to compare,
// so a failure points to a single field.
struct EncodeCase {
    const char* name;
    Setup setup;
    int word;              // first word to check
    std::uint32_t expect;  // one word, or a 32-bit value over two words when wide
    bool wide;
};

std::uint32_t at(const TZORVTaskWords& w, int i, bool wide)
{
    // The high word comes first: 86400000 is 0x05265C00 and travels as 0x0526, 0x5C00.
    return wide ? (std::uint32_t(w[size_t(i)]) << 16) | w[size_t(i) + 1] : w[size_t(i)];
}

// The period goes in milliseconds, delays and duration stops in whole seconds. A delay that comes
// to no whole second, or has an unknown unit, goes as 60 s: 999 ms gives 60 but 1999 ms gives 1.
// Calendar moments and cycle counts pass unchanged whatever their unit says. A stop value is
// converted for the duration bit (4), with or without the break bit (0x10), but not when the cycle
// bit (2) or the forever bit (1) is set too.
TEST(SchemesEncoding, FieldsAsTheGaugeTakesThem)
{
    // Time units are 1 ms, 2 s, 3 min, 4 h, 5 days. A period too long for 32 bits wraps: 50 days
    // are 4320000000 ms, less 4294967296 leaves 25032704. Forty days are 3456000000 ms, past a
    // signed 32-bit value, hence the 64-bit rows. Pressures become whole MPa by rounding: 50 atm
    // is 5.07 and gives 5, 300 kgf/cm2 is 29.4 and gives 29, 1000 psi is 6.9 and gives 7. A
    // pressure over 16 bits loses its high part: 70000 - 65536 = 4464.
    const EncodeCase cases[] = {
        {"period 5 s in ms", [](auto& r) { r.Params.Period = 5; r.Params.PeriodUOM = 2; }, 2, 5000, true},
        {"period 1 day in ms", [](auto& r) { r.Params.Period = 1; r.Params.PeriodUOM = 5; }, 2, 86400000, true},
        {"period 2 h in ms", [](auto& r) { r.Params.Period = 2; r.Params.PeriodUOM = 4; }, 2, 7200000, true},
        {"period of an unknown unit", [](auto& r) { r.Params.Period = 5; r.Params.PeriodUOM = 6; }, 2, 0, true},
        {"period over 32 bits keeps the low bits",
         [](auto& r) { r.Params.Period = 50; r.Params.PeriodUOM = 5; }, 2, std::uint32_t(50LL * 86400000 & 0xFFFFFFFF), true},
        {"delay 500 ms goes as 60 s",
         [](auto& r) { r.Begin.Condition = 8; r.Begin.Time = 500; r.Begin.TimeUOM = 1; }, 5, 60, true},
        {"delay 999 ms goes as 60 s",
         [](auto& r) { r.Begin.Condition = 8; r.Begin.Time = 999; r.Begin.TimeUOM = 1; }, 5, 60, true},
        {"delay 1000 ms goes as 1 s",
         [](auto& r) { r.Begin.Condition = 8; r.Begin.Time = 1000; r.Begin.TimeUOM = 1; }, 5, 1, true},
        {"delay 1999 ms goes as whole seconds",
         [](auto& r) { r.Begin.Condition = 8; r.Begin.Time = 1999; r.Begin.TimeUOM = 1; }, 5, 1, true},
        {"delay 2 min goes as 120 s",
         [](auto& r) { r.Begin.Condition = 8; r.Begin.Time = 2; r.Begin.TimeUOM = 3; }, 5, 120, true},
        {"delay 40 days in 64-bit arithmetic",
         [](auto& r) { r.Begin.Condition = 8; r.Begin.Time = 40; r.Begin.TimeUOM = 5; }, 5, 40 * 86400, true},
        {"delay of an unknown unit goes as 60 s",
         [](auto& r) { r.Begin.Condition = 8; r.Begin.Time = 5; r.Begin.TimeUOM = 0; }, 5, 60, true},
        {"calendar start as it is",
         [](auto& r) { r.Begin.Condition = 2; r.Begin.Time = 800000000; r.Begin.TimeUOM = 3; }, 5, 800000000, true},
        {"duration stop 2 h goes as 7200 s",
         [](auto& r) { r.End.Condition = 4; r.End.Value = 2; r.End.ValueUOM = 4; }, 11, 7200, true},
        {"duration stop 90 s",
         [](auto& r) { r.End.Condition = 4 | 0x10; r.End.Value = 90000; r.End.ValueUOM = 1; }, 11, 90, true},
        {"duration stop 30 days in 64-bit arithmetic",
         [](auto& r) { r.End.Condition = 4; r.End.Value = 30; r.End.ValueUOM = 5; }, 11, 2592000, true},
        {"duration bit with cycles: the value as it is",
         [](auto& r) { r.End.Condition = 4 | 2; r.End.Value = 2; r.End.ValueUOM = 4; }, 11, 2, true},
        {"duration bit with forever: the value as it is",
         [](auto& r) { r.End.Condition = 4 | 1; r.End.Value = 2; r.End.ValueUOM = 4; }, 11, 2, true},
        {"cycle count as it is", [](auto& r) { r.End.Condition = 2; r.End.Value = 100000; }, 11, 100000, true},
        {"calendar stop as it is", [](auto& r) { r.End.Condition = 8; r.End.Value = 812345678; }, 11, 812345678, true},
        {"start pressure in bar goes as MPa",
         [](auto& r) { r.Begin.ValueP = 100; r.Begin.ValuePUOM = 4; }, 9, 10, false},
        {"start pressure in atm rounds to whole MPa",
         [](auto& r) { r.Begin.ValueP = 50; r.Begin.ValuePUOM = 2; }, 9, 5, false},
        {"break pressure in kgf/cm2",
         [](auto& r) { r.End.ValueP = 300; r.End.ValuePUOM = 3; }, 16, 29, false},
        {"break pressure in psi",
         [](auto& r) { r.End.ValueP = 1000; r.End.ValuePUOM = 5; }, 16, 7, false},
        {"pressure in MPa as it is", [](auto& r) { r.Begin.ValueP = 25; r.Begin.ValuePUOM = 1; }, 9, 25, false},
        {"pressure of no unit as it is", [](auto& r) { r.End.ValueP = 25; r.End.ValuePUOM = 0; }, 16, 25, false},
        {"pressure cut to 16 bits", [](auto& r) { r.Begin.ValueP = 70000; r.Begin.ValuePUOM = 1; }, 9, 4464, false},
        {"negative start temperature", [](auto& r) { r.Begin.ValueT = -20; r.Begin.ValueTUOM = 1; }, 8, 0xFFEC, false},
        {"break temperature", [](auto& r) { r.End.ValueT = 85; }, 15, 85, false},
        {"measure mask", [](auto& r) { r.Params.Measure = 248; }, 0, 248, false},
        {"write mask", [](auto& r) { r.Params.Write = 48; }, 1, 48, false},
        {"start condition and sensor", [](auto& r) { r.Begin.Condition = 4; r.Begin.Sensor = 0x85; }, 7, 0x85, false},
        {"stop exit", [](auto& r) { r.End.QueryE = 0xC0; }, 13, 0xC0, false},
        {"break sensor", [](auto& r) { r.End.Sensor = 0x0A; }, 14, 0x0A, false},
        {"break exit", [](auto& r) { r.End.QueryB = 0x43; }, 17, 0x43, false},
    };
    for (const EncodeCase& c : cases) {
        TEDeviceZORVQueryRecord r;
        c.setup(r);
        // The copy is taken after setup and before Encode: unit conversion must happen on the way
        // out and not be written back into the record.
        const TEDeviceZORVQueryRecord before = r;
        const TZORVTaskWords w = zorvtask::Encode(r);
        EXPECT_EQ(at(w, c.word, c.wide), c.expect) << c.name;
        EXPECT_EQ(r, before) << c.name << ": the task itself is not changed";
    }
}

TEST(SchemesEncoding, TaskWriteCarriesTheIndexFirst)
{
    TEDeviceZORVQueryRecord r;
    r.Params.Measure = 120;
    r.End.QueryB = 0x41;
    // The index takes word 0 and moves the record's 18 words up by one, so the measure mask is
    // found at 1 and the break exit, word 17 of the record, at 18.
    const TZORVTaskWriteWords w = zorvtask::EncodeForWrite(4, r);
    EXPECT_EQ(w[0], 4);
    EXPECT_EQ(w[1], 120);
    EXPECT_EQ(w[18], 0x41);
}

// ms is what the gauge holds; period and unit are what Decode should make of it, with the same
// unit codes as in encoding.
struct PeriodCase {
    std::uint32_t ms;
    bool durationStop;
    std::int32_t period;
    std::int32_t unit;
};

// With a duration stop the largest unit that divides the period without remainder wins: 5400000 ms
// is no whole number of hours but 90 minutes, so it reads 90 in unit 3. What isn't a whole number
// of seconds, such as 1500, stays in ms, and so does 0.
TEST(SchemesDecoding, PeriodMovesUpOnlyWhenItDividesExactly)
{
    const PeriodCase cases[] = {
        {90000, true, 90, 2},        // 90 s stays 90 seconds, not 1 minute
        {90000, false, 90000, 1},    // without a duration stop the period stays in ms
        {60000, true, 1, 3},
        {1500, true, 1500, 1},
        {5000, true, 5, 2},
        {3600000, true, 1, 4},
        {5400000, true, 90, 3},
        {86400000, true, 1, 5},
        {172800000, true, 172800000, 1},  // two days and more stay in ms
        {0, true, 0, 1},
        {100, true, 100, 1},
    };
    for (const PeriodCase& c : cases) {
        TZORVTaskWords w{};
        w[2] = std::uint16_t(c.ms >> 16);
        w[3] = std::uint16_t(c.ms & 0xFFFF);
        // Word 10 is the stop condition: 4 is a duration stop, 2 a stop by cycle count, for which
        // the period must stay as it came.
        w[10] = c.durationStop ? 4 : 2;
        const TEDeviceZORVQueryRecord r = zorvtask::Decode(w);
        EXPECT_EQ(r.Params.Period, c.period) << c.ms;
        EXPECT_EQ(r.Params.PeriodUOM, c.unit) << c.ms;
    }
}

TEST(SchemesDecoding, FieldsUnitsAndCopies)
{
    // The values differ from field to field wherever a mix-up would matter, and the long values
    // have something in both of their words, so a lost or swapped half shows in the copies.
    TZORVTaskWords w{};
    w[0] = 248;
    w[1] = 56;
    w[3] = 1000;
    w[4] = 0x04 | 0x02;  // by sensor or calendar
    w[5] = 0x3000;
    w[6] = 0x0001;
    w[7] = 0x81;
    w[8] = 0xFFEC;       // -20 °C
    w[9] = 12;
    w[10] = 0x08 | 0x10; // calendar stop, breakable
    w[11] = 0x3100;
    w[12] = 0x0002;
    w[13] = 0xC0;
    w[14] = 0x02;
    w[15] = 0xFFF6;      // -10 °C
    w[16] = 3;
    w[17] = 0x45;

    const TEDeviceZORVQueryRecord r = zorvtask::Decode(w);
    EXPECT_EQ(r.Params.Measure, 248);
    EXPECT_EQ(r.Params.Write, 56);
    EXPECT_EQ(r.Params.Period, 1000);
    EXPECT_EQ(r.Params.PeriodUOM, 1);
    EXPECT_EQ(r.Begin.Condition, 6);
    EXPECT_EQ(r.Begin.Time, 0) << "a calendar start is asked again";
    // Times from the gauge are labelled in seconds, and below, temperatures and pressures get unit
    // 1, since the words themselves carry no units.
    EXPECT_EQ(r.Begin.TimeUOM, 2);
    EXPECT_EQ(r.Begin.Sensor, 0x81);
    // The word is read as signed: 0xFFEC is 65516, and 65516 - 65536 = -20.
    EXPECT_EQ(r.Begin.ValueT, -20);
    EXPECT_EQ(r.Begin.ValueTUOM, 1);
    EXPECT_EQ(r.Begin.ValueP, 12);
    EXPECT_EQ(r.Begin.ValuePUOM, 1);
    EXPECT_EQ(r.End.Condition, 0x18);
    EXPECT_EQ(r.End.Value, 0) << "a calendar stop is asked again";
    EXPECT_EQ(r.End.ValueUOM, 2);
    EXPECT_EQ(r.End.QueryE, 0xC0);
    EXPECT_EQ(r.End.Sensor, 2);
    EXPECT_EQ(r.End.ValueT, -10);
    EXPECT_EQ(r.End.ValueTUOM, 1);
    EXPECT_EQ(r.End.ValueP, 3);
    EXPECT_EQ(r.End.ValuePUOM, 1);
    EXPECT_EQ(r.End.QueryB, 0x45);
    // The copies keep the groups as they came, calendar moments included.
    EXPECT_EQ(r.BeginCopy.Time, 0x30000001);
    EXPECT_EQ(r.EndCopy.Value, 0x31000002);
    EXPECT_EQ(r.BeginCopy.ValueT, -20);
    // What the gauge holds is shown again with its moments: the held words are the words read.
    EXPECT_EQ(zorvtask::HeldWords(r), w);
    // Encode works from Begin and End, where both calendar moments are now 0, so its words differ
    // from those read. The moments survive in the copies alone, which is why showing the gauge's
    // content and sending a task need separate calls.
    EXPECT_NE(zorvtask::Encode(r), w);
}

TEST(SchemesDecoding, RecordsRoundTripThroughTheGauge)
{
    TEDeviceZORVQueryRecord r;
    // The record is already in the units Decode gives back, or the comparison would fail on equal
    // tasks. The period of 1000 ms stays in ms because the stop is by cycles; with a duration stop
    // it would return as 1 s. The delay is in seconds and the pressures are in MPa.
    r.Params = {248, 120, 1000, 1};
    r.Begin = {8, 300, 2, 0x81, -20, 1, 40, 1};
    r.End = {2 | 0x10, 5000, 2, 0xC0, 0x06, 35, 1, 12, 1, 0x43};
    const TZORVTaskWords words = zorvtask::Encode(r);
    const TEDeviceZORVQueryRecord back = zorvtask::Decode(words);
    // The groups are compared one by one because Decode also fills the copies, which the record
    // built here never had.
    EXPECT_EQ(back.Params, r.Params);
    EXPECT_EQ(back.Begin, r.Begin);
    EXPECT_EQ(back.End, r.End);
    EXPECT_EQ(zorvtask::Encode(back), words);
}

TEST(SchemesDecoding, ReplyBytesAreBigEndianWordsOfExactlyOneRecord)
{
    TZORVTaskWords w{};
    // The low byte is twice the high one in each word (0x0102, 0x0204, up to 0x1224), so swapped
    // bytes or words can't go unnoticed.
    for (int i = 0; i < 18; ++i) w[size_t(i)] = std::uint16_t(0x0102 * (i + 1));
    const QByteArray bytes = zorvtask::WordsToBytes(w);
    ASSERT_EQ(bytes.size(), 36);
    EXPECT_EQ(quint8(bytes[0]), 0x01);
    EXPECT_EQ(quint8(bytes[1]), 0x02);
    TZORVTaskWords back{};
    EXPECT_TRUE(zorvtask::WordsFromBytes(bytes, &back));
    EXPECT_EQ(back, w);
    // One byte too few or too many is refused, and so are whole words in the wrong number, 2 and
    // 38 bytes. A refusal must leave the output as it was.
    for (int size : {0, 2, 35, 37, 38}) {
        TZORVTaskWords untouched{};
        EXPECT_FALSE(zorvtask::WordsFromBytes(QByteArray(size, '\x11'), &untouched)) << size;
        EXPECT_EQ(untouched, TZORVTaskWords{}) << size;
    }
}

// The order of the writes is the format. The image is packed into 30 bytes, unlike the 36 of the
// gauge's record: conditions, sensors and exits take one byte here instead of a word, and there is
// no separate write mask.
QByteArray rawImage()
{
    QByteArray b;
    TByteWriter w(b);
    w.u16(56);          // channels
    w.u16(0xBEEF);      // not read
    w.u32(30000);       // period ms
    w.u8(8);            // start: delay
    w.u32(600);         // delay s
    w.u8(0x82);
    w.i16(-20);
    w.u16(15);
    w.u8(4);            // stop: duration
    w.u32(7200000);     // ms: two hours
    w.u8(0xC0);
    w.u8(0x04);
    w.i16(90);
    w.u16(25);
    w.u8(0x41);
    return b;
}

TEST(SchemesRawImage, TaskFromTheImageCarriedWithAMeasurement)
{
    QByteArray raw = rawImage();
    ASSERT_EQ(raw.size(), 30);
    // Bytes after the thirtieth belong to the measurement around the image and have to be ignored,
    // not refused.
    raw.append("trailing bytes of the record");
    TEDeviceZORVQuery q(zorvchannel::kDownholeMask);
    q.Record.BeginCopy.Time = 77;
    q.Record.Begin.TimeUOM = 3;  // minutes: the image does not say, so it stays
    // Hours are set beforehand so that the later check for unit 1 proves the unit is overwritten:
    // the image holds a duration stop in ms.
    q.Record.End.ValueUOM = 4;
    ASSERT_EQ(q.CopyFromRaw(raw), shemecode::kOk);
    const TEDeviceZORVQueryRecord& r = q.Record;
    EXPECT_EQ(r.Params.Measure, 56);
    EXPECT_EQ(r.Params.Write, 56) << "the write mask comes from the measure word";
    EXPECT_EQ(r.Params.Period, 30000);
    // The period stays 30000 ms even with a duration stop; Decode would have turned the same
    // values into 30 s.
    EXPECT_EQ(r.Params.PeriodUOM, 1);
    EXPECT_EQ(r.Begin.Condition, 8);
    EXPECT_EQ(r.Begin.Time, 600);
    EXPECT_EQ(r.Begin.TimeUOM, 3);
    EXPECT_EQ(r.Begin.Sensor, 0x82);
    EXPECT_EQ(r.Begin.ValueT, -20);
    EXPECT_EQ(r.Begin.ValueP, 15);
    EXPECT_EQ(r.End.Condition, 4);
    EXPECT_EQ(r.End.Value, 7200000);
    EXPECT_EQ(r.End.ValueUOM, 1);
    EXPECT_EQ(r.End.QueryE, 0xC0);
    EXPECT_EQ(r.End.Sensor, 4);
    EXPECT_EQ(r.End.ValueT, 90);
    EXPECT_EQ(r.End.ValueP, 25);
    EXPECT_EQ(r.End.QueryB, 0x41);
    EXPECT_EQ(r.Begin.ValueTUOM, 1);
    EXPECT_EQ(r.End.ValuePUOM, 1);
    EXPECT_EQ(r.BeginCopy.Time, 77) << "the copies are not part of the image";
    // The sensor mask given to the constructor belongs to the kind of gauge, and copying an image
    // must not touch it.
    EXPECT_EQ(q.ValidSensor, zorvchannel::kDownholeMask);
}

TEST(SchemesRawImage, ShortImageLeavesTheTaskAlone)
{
    TEDeviceZORVQuery q;
    q.Record.Params.Measure = 3;
    // 29 is one byte short of a full image. The measure mask sits at the very start, so its old
    // value shows that the length is checked before anything is stored.
    for (int size : {0, 1, 29}) {
        EXPECT_EQ(q.CopyFromRaw(rawImage().left(size)), shemecode::kRawTooShort) << size;
        EXPECT_EQ(q.Record.Params.Measure, 3) << size;
    }
}

}  // namespace
