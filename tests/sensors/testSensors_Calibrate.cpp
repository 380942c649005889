// Calibration tables: interpolation, vector tables, merging channels, the stored form and the
// 80-bit number codec.
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Calibrate_Vector.h"
#include "unitSensors_Extended.h"
#include "unitSensors_Results.h"
#include "unitTestSupport.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Here value is the reading to look up and key is the result that belongs to it, so {10, 100}
// means that reading 100 gives 10. The order is easy to swap because the result comes first.
struct Row {
    std::int32_t key;
    double value;
};

// Builds a table with one channel of LocaleUID 1 in slot 0. AddPoint puts each reading into
// values[0], so the rows belong to that channel. An empty row list gives a table that has its
// channel but no points, as the merge test needs.
std::unique_ptr<TCalibrateTableInterpolate> interpolate(std::int32_t order, std::initializer_list<Row> rows)
{
    auto t = std::make_unique<TCalibrateTableInterpolate>();
    t->Mode = kCalibrateModeInterpolate;
    t->OrderMode = order;
    TCalibrateChannel ch;
    ch.LocaleUID = 1;
    t->AddChannel(ch);
    for (const Row& r : rows) t->Points.AddPoint(r.key, r.value);
    return t;
}

// Puts x only into the slot of the chosen channel. That slot is indexed without a range check, so
// bad channel numbers such as 8 and -1 have to be set on the finished input and must not be passed
// in here.
TCalibrateInput input(std::int32_t x, int channel = 0)
{
    TCalibrateInput in;
    in.inputs[size_t(channel)] = x;
    in.channel = channel;
    return in;
}

// Prints the ten bytes in storage order, lowest first, as lower-case pairs separated by blanks.
// The expected strings below must be written in exactly that form.
QByteArray hex(const extended80::TBytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), 10).toHex(' ');
}

}  // namespace

// --- 80-bit numbers ---------------------------------------------------------------------------

TEST(Extended80, KnownEncodings)
{
    // The first eight bytes are the significand, low byte first and with its leading 1 stored; the
    // last two hold the sign and the exponent plus 0x3FFF. So 3.0 = 1.5 * 2^1 has the top byte c0
    // and exponent 0x4000, and 2^31 has 0x3FFF + 31 = 0x401E, stored as 1e 40.
    struct Case {
        double value;
        const char* bytes;
    } cases[] = {
        {1.0, "00 00 00 00 00 00 00 80 ff 3f"},
        {-2.0, "00 00 00 00 00 00 00 80 00 c0"},
        {0.5, "00 00 00 00 00 00 00 80 fe 3f"},
        {3.0, "00 00 00 00 00 00 00 c0 00 40"},
        {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {-0.0, "00 00 00 00 00 00 00 00 00 80"},
        {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 ff 7f"},
        {2147483648.0, "00 00 00 00 00 00 00 80 1e 40"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(extended80::encode(c.value)), QByteArray(c.bytes)) << c.value;
        const double back = extended80::decode(extended80::encode(c.value));
        EXPECT_EQ(back, c.value);
        // Needed besides the comparison above, because -0.0 == 0.0 holds and a lost sign of zero
        // would otherwise go unnoticed.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    }
}

TEST(Extended80, RoundTripsEveryKindOfDoubleAndRoundsLongerSignificands)
{
    // The values include the smallest subnormal, the smallest normal and the largest finite
    // double. The 80-bit form has more exponent and significand bits than a double, so each must
    // come back exactly, not just nearly.
    for (double v : {123.456, -1e-300, 4.9e-324, 1.7976931348623157e308, 2.2250738585072014e-308, -98765.4321})
        EXPECT_EQ(extended80::decode(extended80::encode(v)), v) << v;
    // NaN is unequal to itself, so it cannot go into the loop above.
    EXPECT_TRUE(std::isnan(extended80::decode(extended80::encode(std::nan("")))));

    // 0.1 as the gauge software writes it (64-bit significand) reads back as the nearest double.
    const extended80::TBytes tenth{0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F};
    // A double keeps 53 of the 64 significand bits. The 11 bits dropped here are 0x4CD, more than
    // half (0x400), so the decoder has to round up; cutting them off would give the double just
    // below 0.1.
    EXPECT_EQ(extended80::decode(tenth), 0.1);
    // Beyond the double range: infinity; below it: zero.
    EXPECT_TRUE(std::isinf(extended80::decode(extended80::TBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F})));
    // Exponent field 1 stands for 2^-16382, while the smallest double is about 2^-1074, so only
    // zero is left.
    EXPECT_EQ(extended80::decode(extended80::TBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}), 0.0);
}

// --- interpolation ----------------------------------------------------------------------------

TEST(CalibrateInterpolate, LinesThroughTheRows)
{
    // The result lies on the line through two neighbouring rows: for (10, 100), (30, 200) and
    // reading 150 it is 10 + 50 * 20 / 100 = 20. Readings outside the rows extend the nearest end
    // pair, so 50 before (10, 100), (20, 200) gives 5. Fewer than two rows or an order other than
    // 1 and 2 gives false and result 0. A pair with equal readings yields one of its two keys;
    // which one depends on the order and the side.
    struct Case {
        const char* what;
        std::int32_t order;
        std::vector<Row> rows;
        std::int32_t x;
        bool answer;
        double result;
    } cases[] = {
        {"rising between", 1, {{10, 100}, {20, 200}}, 150, true, 15},
        {"rising before the start", 1, {{10, 100}, {20, 200}}, 50, true, 5},
        {"rising past the end", 1, {{10, 100}, {20, 200}}, 250, true, 25},
        {"rising at the last row", 1, {{10, 100}, {20, 200}}, 200, true, 20},
        {"rising at the first row", 1, {{10, 100}, {20, 200}}, 100, true, 10},
        {"rising middle pair", 1, {{0, 0}, {10, 100}, {30, 200}}, 150, true, 20},
        {"falling between", 2, {{10, 200}, {20, 100}}, 150, true, 15},
        {"falling before the start", 2, {{10, 200}, {20, 100}}, 250, true, 5},
        {"falling past the end", 2, {{10, 200}, {20, 100}}, 50, true, 25},
        {"falling at the last row", 2, {{10, 200}, {20, 100}}, 100, true, 20},
        {"falling middle pair", 2, {{0, 300}, {10, 200}, {30, 100}}, 150, true, 20},
        {"one row", 1, {{10, 100}}, 100, false, 0},
        {"no rows", 1, {}, 100, false, 0},
        {"unknown order", 3, {{10, 100}, {20, 200}}, 150, false, 0},
        // Rows with the same reading: never divided by.
        {"rising flat start", 1, {{10, 100}, {20, 100}}, 50, true, 10},
        {"rising flat end", 1, {{10, 100}, {20, 100}}, 150, true, 20},
        {"falling flat start", 2, {{10, 100}, {20, 100}}, 150, true, 20},
        {"falling flat end", 2, {{10, 100}, {20, 100}}, 50, true, 10},
        {"rising flat last pair gives its key", 1, {{10, 100}, {20, 200}, {30, 200}}, 200, true, 20},
        {"falling flat last pair gives its key", 2, {{10, 200}, {20, 100}, {30, 100}}, 100, true, 30},
    };
    // The table gets neither a Mode nor a channel here, so Calculate has to manage with OrderMode
    // and the rows alone. It writes its answer into the input, which is why in is not const.
    for (const Case& c : cases) {
        auto t = std::make_unique<TCalibrateTableInterpolate>();
        t->OrderMode = c.order;
        for (const Row& r : c.rows) t->Points.AddPoint(r.key, r.value);
        TCalibrateInput in = input(c.x);
        EXPECT_EQ(t->Calculate(in), c.answer) << c.what;
        EXPECT_DOUBLE_EQ(in.result, c.result) << c.what;
    }
}

TEST(CalibrateInterpolate, UsesTheRequestedChannelAndRejectsABadOne)
{
    // Channel 0 reads 0 in both rows. If Calculate took its readings from there instead of from
    // channel 3, it would meet a flat pair and could not arrive at 15.
    auto t = interpolate(1, {{10, 0}, {20, 0}});
    t->Points.Item(0)->values[3] = 1000;
    t->Points.Item(1)->values[3] = 2000;
    TCalibrateInput in = input(1500, 3);
    EXPECT_TRUE(t->Calculate(in));
    EXPECT_DOUBLE_EQ(in.result, 15);
    // Only the channel number changes and the rows stay usable, so the refusal comes from the
    // range check. Channel 3 was accepted above although just one channel was added: the limit is
    // the fixed number of slots, not ChannelCount.
    in.channel = 8;
    EXPECT_FALSE(t->Calculate(in));
    in.channel = -1;
    EXPECT_FALSE(t->Calculate(in));
}

TEST(CalibrateInterpolate, MergingASecondChannelKeepsRowsAndKeys)
{
    auto t = interpolate(1, {});
    TCalibrateChannel second;
    second.LocaleUID = 7;
    // AddChannel returns the slot, here 1, while MergeChannel below is given the LocaleUID, here
    // 7. The two numbers must not be mixed up.
    ASSERT_EQ(t->AddChannel(second), 1);

    TCalibratePointList first;
    for (int i = 0; i < 3; ++i) first.AddPoint(10 * (i + 1), 100.0 * (i + 1));
    // Merging into a table without rows creates them, taking the keys from the list.
    t->MergeChannel(1, first);
    ASSERT_EQ(t->Points.Count(), 3);

    TCalibratePointList pairs;
    // The key 999 must not show up in the table. Rows are matched by position, not by key, and a
    // row that already exists keeps its own key and only gains the value of the new channel.
    for (int i = 0; i < 3; ++i) pairs.AddPoint(999, 5.0 + i);
    t->MergeChannel(7, pairs);
    ASSERT_EQ(t->Points.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t->Points.Item(i)->key, 10 * (i + 1));
        EXPECT_EQ(t->Points.Item(i)->values[0], 100.0 * (i + 1));
        EXPECT_EQ(t->Points.Item(i)->values[1], 5.0 + i);
    }
    // A longer list appends rows with the pair's key; an unknown channel key changes nothing.
    pairs.AddPoint(40, 8.0);
    // The first three pairs meet existing rows again and change no key; only the fourth, with key
    // 40, has no row at its position and is appended.
    t->MergeChannel(7, pairs);
    ASSERT_EQ(t->Points.Count(), 4);
    EXPECT_EQ(t->Points.Item(3)->key, 40);
    t->MergeChannel(99, pairs);
    EXPECT_EQ(t->Points.Count(), 4);
}

TEST(CalibrateTable, TakesAtMostEightChannels)
{
    TCalibrateTableInterpolate t;
    for (int c = 0; c < 8; ++c) {
        TCalibrateChannel ch;
        // The key is one more than the slot, so that FindChannel(8) == 7 below shows a lookup by
        // LocaleUID and not by index.
        ch.LocaleUID = std::uint16_t(c + 1);
        EXPECT_EQ(t.AddChannel(ch), c);
    }
    TCalibrateChannel ninth;
    ninth.LocaleUID = 9;
    // A full table answers -1 and stays as it was: the count remains 8 and the refused key cannot
    // be found afterwards.
    EXPECT_EQ(t.AddChannel(ninth), -1);
    EXPECT_EQ(t.ChannelCount, 8);
    EXPECT_EQ(t.FindChannel(9), -1);
    EXPECT_EQ(t.FindChannel(8), 7);
    t.ResetChannels();
    // After a reset the old channels must not be found any more, even if their slots still held
    // data.
    EXPECT_EQ(t.FindChannel(1), -1);
}

TEST(CalibrateTable, ReadsTheGaugeReplies)
{
    // Fields of 32 bits take two words, high word first: 0x0001, 0x0002 becomes 0x00010002. The
    // last two such fields differ in sign: Offset is unsigned, so 0x8000, 0x0001 stays 0x80000001,
    // while Minimum is signed, so 0xFFFF, 0xFFFE becomes -2.
    const std::uint16_t header[16] = {3, 6, 1, 0x0001, 0x0002, 11, 12, 0x2FC2, 0x0832, 5, 2, 0x8000, 0x0001, 0xFFFF, 0xFFFE, 4};
    const auto reply = ParseCalibrateHeader(header);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->channel.Index, 3u);
    EXPECT_EQ(reply->Mode, 6);
    EXPECT_EQ(reply->UnitOfTable, 1);
    EXPECT_EQ(reply->Nominal, 0x00010002u);
    EXPECT_EQ(reply->channel.StorageCount, 11u);
    EXPECT_EQ(reply->channel.PointCount, 12u);
    EXPECT_EQ(reply->channel.SensorUID, 0x2FC20832u);
    EXPECT_EQ(reply->channel.LocaleUID, 5);
    EXPECT_EQ(reply->OrderMode, 2);
    EXPECT_EQ(reply->channel.Offset, 0x80000001u);
    EXPECT_EQ(reply->channel.Minimum, -2);
    EXPECT_EQ(reply->channel.StepByElement, 4u);
    // One word short of the 16 gives no header at all rather than a partly filled one.
    EXPECT_FALSE(ParseCalibrateHeader(std::span<const std::uint16_t>(header, 15)).has_value());

    // Each pair takes four words, a signed key and then an unsigned value, both high word first.
    // So 0xFFFF, 0xFFF6 is key -10, but 0xFFFF, 0xFFFF as a value is 4294967295. The ninth word
    // begins a third pair that is not complete and must be dropped.
    const std::uint16_t points[] = {0xFFFF, 0xFFF6, 0x0001, 0x0000, 0x0000, 0x0014, 0xFFFF, 0xFFFF, 0x0001};
    // The second argument counts bytes, eight to a pair. It is only an upper limit: the words
    // really present decide how many pairs are read.
    const TCalibratePointList pairs = ParseCalibratePoints(points, 24);  // three pairs claimed, two present
    ASSERT_EQ(pairs.Count(), 2);
    EXPECT_EQ(pairs.Item(0)->key, -10);
    EXPECT_EQ(pairs.Item(0)->values[0], 65536.0);
    EXPECT_EQ(pairs.Item(1)->key, 20);
    EXPECT_EQ(pairs.Item(1)->values[0], 4294967295.0);
    // A negative size yields an empty list and must not turn into a huge unsigned count.
    EXPECT_EQ(ParseCalibratePoints(points, -8).Count(), 0);
}

// --- stored form ------------------------------------------------------------------------------

TEST(CalibrateTable, StoredFormRoundTrips)
{
    // The stored form must carry negative keys, zero, and readings such as 0.1 that have no exact
    // binary form.
    auto t = interpolate(2, {{-5, 0.1}, {0, -1234.5}, {17, 1e10}});
    TCalibrateChannel ch;
    ch.Index = 1;
    ch.SensorUID = 0x677BAC2C;
    ch.LocaleUID = 0xBEEF;
    ch.StorageCount = 3;
    ch.PointCount = 3;
    // Offset here and Nominal below lie above 2^31 - 1, so passing them through a signed 32-bit
    // number would show up as a difference.
    ch.Offset = 0xFFFFFFFF;
    ch.Minimum = -100;
    ch.StepByElement = 9;
    t->AddChannel(ch);
    for (int r = 0; r < 3; ++r) t->Points.Item(r)->values[1] = r * 0.25;
    t->Mode = 6;
    t->UnitOfTable = 1;
    t->Nominal = 4000000000u;

    const QByteArray bytes = t->SaveToBytes();
    // 28 bytes of header, 36 for each of two channels, 4 for each of three keys and 10 for each of
    // the 2 * 3 values in the 80-bit form: 172 bytes in all.
    ASSERT_EQ(bytes.size(), 28 + 2 * 36 + 3 * 4 + 2 * 3 * 10);
    // The header begins with its own size, low byte first, not counting that word: 0x18 = 24 = 28
    // - 4. The channel record does the same with 0x20 = 32 = 36 - 4. The explicit length is needed
    // because the text contains zero bytes.
    EXPECT_EQ(bytes.left(4), QByteArray("\x18\0\0\0", 4));
    EXPECT_EQ(bytes.mid(28, 4), QByteArray("\x20\0\0\0", 4));

    TCalibrateTableInterpolate back;
    qsizetype used = 0;
    // Bytes after the table are no error. The used count tells the caller where the next item
    // starts, so it must stop before the tail.
    ASSERT_EQ(back.LoadFromBytes(bytes + "tail", &used), 0);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(back.Mode, 6);
    EXPECT_EQ(back.UnitOfTable, 1);
    EXPECT_EQ(back.Nominal, 4000000000u);
    EXPECT_EQ(back.OrderMode, 2);
    ASSERT_EQ(back.ChannelCount, 2);
    EXPECT_EQ(back.Channels[1], ch);
    ASSERT_EQ(back.Points.Count(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(back.Points.Item(r)->key, t->Points.Item(r)->key);
        EXPECT_EQ(back.Points.Item(r)->values, t->Points.Item(r)->values);
    }
    // Saving the loaded table again also covers fields that are not compared one by one above.
    EXPECT_EQ(back.SaveToBytes(), bytes);
}

TEST(CalibrateTable, BrokenStoredFormsAreRejected)
{
    // One channel and two rows make 92 bytes. The cut and patch positions below rely on this: the
    // header size is at 0, the channel count at 20, the row count at 24 and the channel record
    // size at 28.
    auto t = interpolate(1, {{1, 1}, {2, 2}});
    const QByteArray good = t->SaveToBytes();  // 28 + 36 + 8 + 20
    // Returns a changed copy with one 32-bit word overwritten, low byte first, and leaves good
    // intact for the next case.
    auto patched = [&](int at, std::uint32_t word) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = char((word >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"empty", QByteArray(), sensors_result::LoadHeaderShort},
        {"header short", good.left(27), sensors_result::LoadHeaderShort},
        {"header starts with 23", patched(0, 23), sensors_result::LoadBadHeaderSize},
        {"nine channels", patched(20, 9), sensors_result::LoadTooManyChannels},
        {"channel short", good.left(28 + 35), sensors_result::LoadChannelShort},
        {"channel size 31", patched(28, 31), sensors_result::LoadBadChannelSize},
        {"key short", good.left(28 + 36 + 7), sensors_result::LoadKeyShort},
        {"row count beyond the data", patched(24, 0x7FFFFFFF), sensors_result::LoadKeyShort},
        {"value short", good.left(good.size() - 1), sensors_result::LoadValueShort},
    };
    // Whatever step fails, the table must end up empty. The last case matters most, as by then the
    // channels, the keys and nearly all values have been read. A row count of 0x7FFFFFFF has to
    // end as a short key block too, not as an attempt to make that many rows.
    for (const Case& c : cases) {
        TCalibrateTableInterpolate back;
        EXPECT_EQ(back.LoadFromBytes(c.bytes), c.code) << c.what;
        EXPECT_EQ(back.Points.Count(), 0) << c.what;
        EXPECT_EQ(back.ChannelCount, 0) << c.what;
    }
}

TEST(CalibrateTable, DumpAppendsATextBlock)
{
    auto t = interpolate(1, {{10, 100}, {20, 200}});
    const QString file = testsupport::scratchDir("calibrate-dump") + "/dump.txt";
    ASSERT_TRUE(t->Dump(file));
    // The second call is deliberate: it must append to the first block, so the heading is found
    // twice below. That count also requires a scratch directory without an older dump.txt.
    ASSERT_TRUE(t->Dump(file));
    const QString text = QString::fromLatin1(testsupport::readAll(file));
    EXPECT_TRUE(text.startsWith("*--- TCalibrateTableInterpolate\r\n|\r\n|\r\n| Embedded\r\n|   Mode          : 6\r\n"));
    EXPECT_TRUE(text.contains("|   #1\r\n|   Index         : 0\r\n"));
    // Rows are numbered from 0, so #   1 is the second row, with key 20 and reading 200.
    EXPECT_TRUE(text.contains("| #   1 [           20] [ 200                      ]\r\n"));
    // 26 is the length of the class name, which makes the closing line as wide as the heading.
    EXPECT_TRUE(text.contains("\r\n|\r\n*----" + QString(26, '-') + "\r\n\r\n"));
    EXPECT_EQ(text.count("*--- TCalibrateTableInterpolate"), 2);
}

// --- vector table -----------------------------------------------------------------------------

namespace {

// The five counts are sent as they stand and are not derived from the vectors, so a test can
// announce more than it delivers. countLine counts single numbers, two to a line: {1.0, 0.0} goes
// with countLine 2.
struct VectorSpec {
    int countLine, countPoly, sizePoly, powerP, powerT;
    std::vector<double> lines;
    std::vector<std::vector<double>> polys;
    std::uint32_t offset = 0;
};

// A vector table as the gauge sends it: channel 0 with two rows, channel 1 with the counts in
// pairs 0..4 and the doubles from pair 10 on.
std::unique_ptr<TCalibrateTableVector> vectorTable(const VectorSpec& s)
{
    auto t = std::make_unique<TCalibrateTableVector>();
    t->Mode = kCalibrateModeVector;
    TCalibrateChannel c0;
    c0.LocaleUID = 1;
    c0.Offset = s.offset;
    c0.PointCount = 2;
    TCalibrateChannel c1;
    c1.LocaleUID = 2;
    t->AddChannel(c0);
    t->AddChannel(c1);

    // Channel 0 is merged first, so that rows 0 and 1 take the keys 5 and 6. The longer list of
    // channel 1 then adds the remaining rows.
    TCalibratePointList zero;
    zero.AddPoint(5, 0);
    zero.AddPoint(6, 0);
    t->MergeChannel(1, zero);

    TCalibratePointList pairs;
    for (int v : {s.countLine, s.countPoly, s.sizePoly, s.powerP, s.powerT}) pairs.AddPoint(v, 0);
    // Fills pairs 5 to 9, since the doubles are expected from pair 10 on.
    for (int i = 0; i < 5; ++i) pairs.AddPoint(0, 0);
    // Splits a double over one pair: the low 32 bits become the signed key and the high 32 bits
    // the unsigned value. For 1.0, 0x3FF0000000000000, that is key 0 and value 1072693248.
    auto addDouble = [&](double d) {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        pairs.AddPoint(std::int32_t(std::uint32_t(bits)), double(std::uint32_t(bits >> 32)));
    };
    for (double d : s.lines) addDouble(d);
    for (const auto& poly : s.polys)
        for (double d : poly) addDouble(d);
    t->MergeChannel(2, pairs);
    return t;
}

// Coefficients of a polynomial with powers (np, nt), given as (i, j, c) terms of c * P^i * T^j.
std::vector<double> poly(int np, int nt, std::initializer_list<std::tuple<int, int, double>> terms)
{
    // Coefficients run from the highest power down to the constant. With np = 4 and nt = 1 there
    // are 10: the constant is at index 9, T at 8 and P at 7. Terms that are not named stay 0.
    const int n = (np + 1) * (nt + 1);
    std::vector<double> c(size_t(n), 0.0);
    for (const auto& [i, j, v] : terms) c[size_t(n - 1 - (i * (nt + 1) + j))] = v;
    return c;
}

}  // namespace

TEST(CalibrateVector, PrepareLaysOutTheMatrix)
{
    const auto t = vectorTable({2, 1, 10, 4, 1, {1.0, 0.0}, {poly(4, 1, {{0, 0, 1000}, {1, 0, 2}, {0, 1, 3}})}, 500});
    EXPECT_TRUE(t->PrepareError().isEmpty()) << t->PrepareError().toStdString();
    // Matrix[0] holds the line numbers and each further entry holds one polynomial, so one
    // polynomial makes two entries.
    ASSERT_EQ(t->Matrix.size(), 2u);
    EXPECT_EQ(t->Matrix[0], (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(t->Matrix[1].size(), 10u);
    EXPECT_EQ(t->Offset, 500.0);
    EXPECT_EQ(t->POWER_POLY_P, 4);
    EXPECT_EQ(t->POWER_POLY_PT, 1);
    // Channel 0 of the first PointCount rows: key * 1000 + 2^31.
    EXPECT_EQ(t->Points.Item(0)->values[0], 5 * 1000.0 + 2147483648.0);
    EXPECT_EQ(t->Points.Item(1)->values[0], 6 * 1000.0 + 2147483648.0);
    // Row 2 lies behind PointCount = 2 and is not converted.
    EXPECT_EQ(t->Points.Item(2)->values[0], 0.0);
}

TEST(CalibrateVector, ChoosesThePolynomialByRegion)
{
    // One line pair per segment (POWER_POLY_P 4): T > P - B selects the next segment.
    const auto twoSegments = vectorTable(
        {4, 2, 10, 4, 1, {1.0, 0.0, 1.0, 0.0}, {poly(4, 1, {{0, 0, 1000}, {1, 0, 2}, {0, 1, 3}}), poly(4, 1, {{0, 0, 9000}})}, 500});
    // Two lines per segment (POWER_POLY_P 3): P <= T * C + D picks the first polynomial.
    const auto twoInSegment = vectorTable(
        {4, 2, 8, 3, 1, {1.0, 0.0, 2.0, 10.0}, {poly(3, 1, {{0, 0, 100}}), poly(3, 1, {{1, 1, 1}})}, 0});
    // The region points past the polynomials the gauge sent: value 0.
    const auto missing = vectorTable({4, 1, 10, 4, 1, {1.0, 0.0, 1.0, 0.0}, {poly(4, 1, {{0, 0, 1000}})}, 0});
    // In twoSegments, P = 100 and T = 10 stay in the first segment: 1000 + 200 + 30 - 500 = 730. P
    // = 10 and T = 100 move to the second: 9000 - 500 = 8500. In twoInSegment with T = 5 the
    // border is 5 * 2 + 10 = 20, so P = 20 still takes the first polynomial and P = 30 the second,
    // P * T = 150.
    struct Case {
        const char* what;
        const TCalibrateTableVector* table;
        std::int32_t p, t;
        double result;
    } cases[] = {
        {"first segment: 1000 + 2P + 3T - 500", twoSegments.get(), 100, 10, 730},
        {"second segment", twoSegments.get(), 10, 100, 8500},
        {"constant term less the offset", twoSegments.get(), 0, 0, 500},
        {"first line of the segment", twoInSegment.get(), 20, 5, 100},
        {"past the last line", twoInSegment.get(), 30, 5, 150},
        {"missing polynomial", missing.get(), 10, 100, 0},
        {"inputs are unsigned", twoSegments.get(), -1, 0, 1000 + 2 * 4294967295.0 - 500},
    };
    for (const Case& c : cases) {
        TCalibrateInput in;
        in.inputs[0] = c.p;
        in.inputs[1] = c.t;
        EXPECT_TRUE(c.table->Calculate(in)) << c.what;
        // The result is capped at 2^32 - 1. The input -1 counts as 4294967295 and would give about
        // twice that limit.
        EXPECT_DOUBLE_EQ(in.result, std::min(c.result, 4294967295.0)) << c.what;
    }
}

TEST(CalibrateVector, NegativeCoefficientsKeepTheirSign)
{
    // A double with its sign bit set arrives as a pair whose value is above 2^31 - 1.
    const auto t = vectorTable({2, 1, 10, 4, 1, {-1.0, -50.0}, {poly(4, 1, {{0, 0, 5000}, {1, 0, -2}, {0, 1, -3.5}})}, 0});
    EXPECT_TRUE(t->PrepareError().isEmpty()) << t->PrepareError().toStdString();
    ASSERT_EQ(t->Matrix.size(), 2u);
    EXPECT_EQ(t->Matrix[0], (std::vector<double>{-1.0, -50.0}));
    // The pair {0, 1000} lies beyond the line, but there is only one segment, so its polynomial
    // still applies: 5000 - 3500 = 1500.
    struct Case {
        std::int32_t p, t;
        double result;
    } cases[] = {{100, 10, 5000 - 200 - 35}, {1000, 0, 3000}, {0, 1000, 1500}};
    for (const Case& c : cases) {
        TCalibrateInput in;
        in.inputs[0] = c.p;
        in.inputs[1] = c.t;
        EXPECT_TRUE(t->Calculate(in)) << c.p << " " << c.t;
        EXPECT_DOUBLE_EQ(in.result, c.result) << c.p << " " << c.t;
    }
}

TEST(CalibrateVector, ParametersOutOfRangeEmptyTheTable)
{
    // The counts are checked before the number of rows: the cases without any doubles are short of
    // rows too, yet report their count. In the last case 10 + 2 + 3 = 15 rows arrive where 10 + 2
    // + 10 = 22 are needed. The messages are compared letter by letter, including their spelling.
    struct Case {
        VectorSpec shape;
        const char* message;
    } cases[] = {
        {{1, 1, 10, 4, 1, {1.0}, {}, 500}, "COUNT_LINE == 1. Minumum = 2"},
        {{101, 1, 10, 4, 1, {}, {}, 500}, "COUNT_LINE == 101. Maximum = 100"},
        {{2, 0, 10, 4, 1, {}, {}, 500}, "COUNT_POLY == 0. Minumum = 1"},
        {{2, 1, 51, 4, 1, {}, {}, 500}, "SIZE_POLY == 51. Maximum = 50"},
        {{2, 1, 10, 5, 1, {}, {}, 500}, "POWER_POLY_P == 5. Maximum = 4"},
        {{2, 1, 10, 4, 7, {}, {}, 500}, "POWER_POLY_PT == 7. Maximum = 6"},
        {{2, 1, 10, 4, 1, {1.0, 0.0}, {{1, 2, 3}}, 500}, "ROWS == 15. Minumum = 22"},
    };
    for (const Case& c : cases) {
        const auto t = vectorTable(c.shape);
        EXPECT_EQ(t->PrepareError(), QString::fromLatin1(c.message));
        EXPECT_TRUE(t->Matrix.empty());
        // The offset of 500 must be dropped along with the matrix. Calculate still returns true
        // with result 0, so a caller learns of the problem from PrepareError, not from the return
        // value.
        EXPECT_EQ(t->Offset, 0.0);
        TCalibrateInput in;
        in.inputs[0] = 100;
        EXPECT_TRUE(t->Calculate(in));
        EXPECT_EQ(in.result, 0.0);
    }
}

TEST(CalibrateVector, StoredFormKeepsTheResult)
{
    const auto t = vectorTable({2, 1, 10, 4, 1, {1.0, 0.0}, {poly(4, 1, {{0, 0, 1000}, {1, 0, 2}, {0, 1, 3}})}, 500});
    TCalibrateTableVector back;
    // Loading alone must make the table ready to calculate. The 730 below needs the lines, the
    // polynomial and the offset of 500 all back in place.
    ASSERT_EQ(back.LoadFromBytes(t->SaveToBytes()), 0);
    TCalibrateInput in;
    in.inputs[0] = 100;
    in.inputs[1] = 10;
    EXPECT_TRUE(back.Calculate(in));
    EXPECT_DOUBLE_EQ(in.result, 730);

    TCalibrateTableVector copy;
    copy.Assign(*t);
    // Cleared so that the 730 left from the loaded table cannot pass for the answer of the copy.
    in.result = 0;
    EXPECT_TRUE(copy.Calculate(in));
    EXPECT_DOUBLE_EQ(in.result, 730);
}
