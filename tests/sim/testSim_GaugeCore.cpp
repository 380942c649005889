// The gauge's frame engine driven frame by frame: framing, register map, exceptions, two-step
// reads, padded status replies, scheme records, clock and work mode.
#include "testSim_Frames.h"

#include "unitSim_GaugeCore.h"
#include "unitSim_GaugeWork.h"

#include "unitCore_DeviceTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vsim;
using namespace simtest;

namespace {


// Fills the 32-bit fields high word first: a stop value of 2592000 (0x278D00) becomes 0x0027 in
// word 11 and 0x8D00 in word 12. Words not set here stay zero.
TaskWords makeTask(std::uint16_t measure, std::uint32_t periodMs, std::uint16_t startCond, std::uint32_t startTime,
                   std::uint16_t stopCond, std::uint32_t stopValue, std::uint16_t exitQuery = 0)
{
    TaskWords t{};
    t[0] = measure;
    t[1] = measure;
    t[2] = std::uint16_t(periodMs >> 16);
    t[3] = std::uint16_t(periodMs);
    t[4] = startCond;
    t[5] = std::uint16_t(startTime >> 16);
    t[6] = std::uint16_t(startTime);
    t[10] = stopCond;
    t[11] = std::uint16_t(stopValue >> 16);
    t[12] = std::uint16_t(stopValue);
    t[13] = exitQuery;
    return t;
}

QVector<std::uint16_t> taskWords(int index, const TaskWords& t)
{
    QVector<std::uint16_t> w{std::uint16_t(index)};
    for (auto v : t) w.append(v);
    return w;
}

// Holds one ZW1 gauge and the bench time its frames arrive at. Moving now does nothing by itself;
// the core learns the time from the next frame, which is why tests send a read before they look at
// core.state().
class GaugeCoreTest : public ::testing::Test {
protected:
    GaugeCoreTest() : core(GaugeModel::ZW1, 0) { core.edit([](GaugeState& s) { s.knobs.instantBusy = true; }); }
    QByteArray ask(const QByteArray& req) { return core.handleFrame(req, now); }
    // An exception or a missing reply has no registers, so value(0) gives 0 for it as well.
    std::uint16_t status() { return regs(ask(readReq(1, 4096, 1))).value(0); }
    void writeScheme(const QVector<TaskWords>& tasks)
    {
        // Tasks go in from index 0, which restarts the scheme, and the word at offset 2 must be
        // status 0. A failed ASSERT here leaves this helper, not the calling test.
        for (int i = 0; i < tasks.size(); ++i) ASSERT_EQ(be16(ask(cmd61Req(1, 402, taskWords(i, tasks[i]))), 2), 0);
    }

    GaugeCore core;
    std::int64_t now = benchStart() + 250;
};

}  // namespace

TEST(SimFrame, CrcOfCheckString)
{
    EXPECT_EQ(crc16(QByteArray("123456789")), 0x4B37);
    QByteArray f("123456789");
    appendCrc(f);
    // The CRC goes out low byte first: 0x4B37 is sent as 0x37, 0x4B.
    EXPECT_EQ(std::uint8_t(f[9]), 0x37);
    EXPECT_EQ(std::uint8_t(f[10]), 0x4B);
    EXPECT_TRUE(crcOk(f));
}

TEST_F(GaugeCoreTest, IdentityBlockOfEveryModel)
{
    for (int m = 0; m < 6; ++m) {
        // The second argument numbers the gauge and sets its serial number: 0 gives 21000001, 5
        // gives 21000006.
        GaugeCore g(GaugeModel(m), m);
        const QByteArray r = g.handleFrame(readReq(1, 256, 22), benchStart());
        ASSERT_EQ(r.size(), 3 + 44 + 2) << m;
        ASSERT_TRUE(crcOk(r));
        EXPECT_EQ(std::uint8_t(r[2]), 44);
        const auto v = regs(r);
        EXPECT_EQ((std::uint32_t(v[0]) << 16 | v[1]), modelInfo(GaugeModel(m)).typeCode);
        EXPECT_EQ((std::uint32_t(v[2]) << 16 | v[3]), 21000001u + std::uint32_t(m));
        EXPECT_NE(v[7], 0);   // board version, fourth number
        EXPECT_NE(v[11], 0);  // software version, fourth number
        EXPECT_NE((std::uint32_t(v[12]) << 16 | v[13]), 0u);
    }
}

TEST_F(GaugeCoreTest, FramingSilenceAndAddresses)
{
    QByteArray bad = readReq(1, 256, 2);
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x55);
    EXPECT_TRUE(ask(bad).isEmpty());                       // bad CRC
    EXPECT_TRUE(ask(readReq(7, 256, 2)).isEmpty());        // another address
    // frame adds a good CRC, so the missing fields alone cause the silence.
    EXPECT_TRUE(ask(frame(QByteArray("\x01\x03\x01", 3))).isEmpty());  // short body
    const QByteArray r = ask(readReq(0, 256, 2));          // address 0 answered with the own address
    ASSERT_EQ(r.size(), 9);
    EXPECT_EQ(std::uint8_t(r[0]), 1);
    EXPECT_EQ(regs(ask(readReq(1, 256, 2, 4))), regs(r));  // function 4 reads as 3
}

TEST_F(GaugeCoreTest, ExceptionTable)
{
    struct Case {
        const char* what;
        QByteArray req;
        std::uint8_t code;
    };
    // Code 1 refuses the function, 2 a register that is not there or not writable, 3 a count or
    // value that does not fit. The raw frames give their length because they contain zero bytes,
    // at which QByteArray would otherwise stop.
    const Case cases[] = {
        {"repeater register on a gauge", readReq(1, 1788, 1), 0x02},
        {"outside the map", readReq(1, 300, 1), 0x02},
        {"half of a 32-bit value at the start", readReq(1, 257, 2), 0x03},
        {"half of a 32-bit value at the end", readReq(1, 256, 1), 0x03},
        {"zero count", readReq(1, 256, 0), 0x03},
        {"write a read-only register", write16Req(1, 256, {1, 2}), 0x02},
        {"function 6 on a 32-bit value", write6Req(1, 258, 5), 0x03},
        {"wrong command word", write16Req(1, 513, {0x1234}), 0x03},
        {"function 1", frame(QByteArray("\x01\x01\x00\x00\x00\x01", 6)), 0x01},
        {"function 5", frame(QByteArray("\x01\x05\x00\x00\xFF\x00", 6)), 0x01},
    };
    for (const auto& c : cases) EXPECT_TRUE(isException(ask(c.req), c.code)) << c.what;

    // Without location support the block at 2304 drops out of the map for reads and writes alike.
    // This comes last because the knob stays off for the rest of the test.
    core.edit([](GaugeState& s) { s.knobs.locationsSupported = false; });
    EXPECT_TRUE(isException(ask(readReq(1, 2304, 10)), 0x02));
    EXPECT_TRUE(isException(ask(write16Req(1, 2308, {0, 1})), 0x02));
}

TEST_F(GaugeCoreTest, PollCycleReadsAreServed)
{
    const std::pair<int, int> reads[] = {{1792, 12}, {2048, 4}, {2304, 10}, {4096, 11}, {1024, 4},
                                         {1024, 5},  {1280, 5}, {8192, 8},  {8200, 7},  {768, 3},
                                         {512, 6},   {1056, 5}, {1536, 6}};
    for (auto [start, count] : reads) {
        const QByteArray r = ask(readReq(1, std::uint16_t(start), std::uint16_t(count)));
        // Three bytes of header and two of CRC surround the registers, so 12 registers make 29
        // bytes. An exception has 5 bytes and cannot match, as no count is zero.
        EXPECT_EQ(r.size(), 5 + 2 * count) << start;
    }
    const auto battery = regs(ask(readReq(1, 1024, 5)));
    EXPECT_EQ(battery[0], 0x0101);
    EXPECT_GE(battery[1], 3600);
    EXPECT_EQ(battery[2], 3600);
    EXPECT_EQ(battery[3], 3000);
    EXPECT_EQ(battery[4], 3900);
    // Register 770 is the number of tasks, 0 until a scheme is written.
    EXPECT_EQ(regs(ask(readReq(1, 768, 3))), (QVector<std::uint16_t>{4, 2, 0}));
}

TEST_F(GaugeCoreTest, ClockSetAndFlags)
{
    EXPECT_EQ(regs(ask(readReq(1, 1280, 1)))[0], 0x0002);
    const std::uint32_t t = devicetime::toDevice(TWallTime{2027, 1, 2, 3, 4, 5, 0});
    const QByteArray w = ask(write16Req(1, 1281, {std::uint16_t(t >> 16), std::uint16_t(t)}));
    ASSERT_EQ(w.size(), 8);
    EXPECT_EQ(be16(w, 2), 1281);
    EXPECT_EQ(be16(w, 4), 2);
    now += 5000;
    const auto v = regs(ask(readReq(1, 1280, 5)));
    EXPECT_EQ(v[0], 0x4021);
    EXPECT_EQ((std::uint32_t(v[1]) << 16 | v[2]), t + 5);
    EXPECT_EQ(regs(ask(readReq(1, 4098, 1)))[0], 0x4021);
}

TEST_F(GaugeCoreTest, Identity62Record)
{
    const QByteArray r = ask(f62Req(0));
    ASSERT_EQ(r.size(), 38);
    EXPECT_EQ(std::uint8_t(r[0]), 1);
    EXPECT_EQ(std::uint8_t(r[1]), 62);
    // The length counts everything after itself, CRC included: 32 bytes of data and 2 of CRC
    // behind the first 4 bytes make 38.
    EXPECT_EQ(be16(r, 2), 34);
    EXPECT_EQ(be32(r, 4), 0xBE526075u);
    EXPECT_EQ(be32(r, 8), 21000001u);
    EXPECT_EQ(be16(r, 18), 3);    // board version, fourth number
    EXPECT_EQ(be16(r, 26), 117);  // software version, fourth number
    const std::uint16_t crc = crc16(r.constData(), 36);
    EXPECT_EQ(std::uint8_t(r[36]), crc & 0xFF);
    EXPECT_EQ(std::uint8_t(r[37]), crc >> 8);
}

TEST_F(GaugeCoreTest, TwoStepReadsAndPaddedStatus)
{
    struct Case {
        std::uint16_t cmd;
        QVector<std::uint16_t> words;
        std::uint16_t status;
        int replyBytes;  // data bytes after the status (or padding)
    };
    // A first word of 0 asks for a record's length, which comes back as one word; the same command
    // with that length fetches the record, as 101 does with 0 and then 40. A wrong length such as
    // 7 gives status 4, an index that does not exist gives 3, and too few words give 2. 10011
    // answers 7 because no image has been opened with 10010.
    const Case cases[] = {
        {101, {0, 0}, 0, 2},   {101, {40, 2}, 0, 40},  {101, {7, 2}, 4, 7},   {101, {0, 9}, 3, 2},
        {301, {0, 0}, 0, 2},   {301, {32, 1}, 0, 32},  {303, {0, 0}, 0, 2},   {303, {160, 0}, 0, 160},
        {303, {88, 1}, 0, 88}, {401, {0, 0}, 3, 2},    {101, {0}, 2, 2},      {9999, {}, 1, 0},
        {10005, {}, 7, 4},     {10008, {}, 7, 16},     {10011, {0, 0, 0, 8}, 7, 8},
        {10010, {0, 77}, 8, 16}, {10013, {}, 0, 4},    {10002, {}, 0, 4},
    };
    for (const auto& c : cases) {
        const QByteArray r = ask(cmd61Req(1, c.cmd, c.words));
        // Address, function, status and CRC take 6 bytes. A refusal is padded to the length a good
        // reply would have: {7, 2} gives 13 bytes with status 4.
        ASSERT_EQ(r.size(), 6 + c.replyBytes) << c.cmd;
        EXPECT_EQ(be16(r, 2), c.status) << c.cmd;
        if (c.status == 0) {
            EXPECT_TRUE(crcOk(r)) << c.cmd;
        } else {
            EXPECT_TRUE(crcOk(r.left(6))) << c.cmd;  // the client checks the CRC at offset 4
            EXPECT_EQ(r.mid(6), QByteArray(c.replyBytes, '\0')) << c.cmd;
        }
    }
    const QByteArray sensor = ask(cmd61Req(1, 101, {40, 3}));
    EXPECT_EQ(be32(sensor, 4), 0x35254CF8u);  // P kind
    EXPECT_EQ(be16(sensor, 4 + 12), 32);      // channel bit
    EXPECT_EQ(be32(sensor, 4 + 20), 25u);     // nominal = range

    core.edit([](GaugeState& s) { s.knobs.shortStatusReply = true; });
    EXPECT_EQ(ask(cmd61Req(1, 101, {7, 2})).size(), 6);
}

TEST_F(GaugeCoreTest, SchemeRecordsWriteAndReadBack)
{
    const TaskWords a = makeTask(0x78, 1000, 1, 0, 2, 10);
    const TaskWords b = makeTask(0x18, 2000, 8, 60, 4, 120);
    writeScheme({a, b});
    EXPECT_EQ(regs(ask(readReq(1, 770, 1)))[0], 2);
    const QByteArray r = ask(cmd61Req(1, 401, {36, 1}));
    ASSERT_EQ(r.size(), 6 + 36);
    for (int k = 0; k < 18; ++k) EXPECT_EQ(be16(r, 4 + 2 * k), b[k]);
    // Two tasks are stored, so the next index to write is 2, and 5 would leave a gap.
    EXPECT_EQ(be16(ask(cmd61Req(1, 402, taskWords(5, a))), 2), 3);   // beyond the count
    EXPECT_EQ(be16(ask(cmd61Req(1, 402, taskWords(30, a))), 2), 3);  // beyond 30
    writeScheme({a});                                                   // index 0 restarts the scheme
    EXPECT_EQ(regs(ask(readReq(1, 770, 1)))[0], 1);
}

TEST_F(GaugeCoreTest, RunToWorkRecordsAndStops)
{
    writeScheme({makeTask(0x78, 1000, 1, 0, 2, 10)});
    ask(write16Req(1, 513, {0x5341}));
    EXPECT_TRUE(isException(ask(write16Req(1, 514, {0x1111})), 3));
    ask(write16Req(1, 514, {0x574F}));
    // Of the two bits, 0x100 means waiting for the start and 0x20 means measuring; both clear
    // means stopped.
    EXPECT_EQ(status() & 0x120, 0x100);  // waiting for the next whole second
    EXPECT_EQ(be16(ask(cmd61Req(1, 402, taskWords(0, makeTask(8, 1000, 1, 0, 2, 1)))), 2), 5);
    now += 1000;
    EXPECT_EQ(status(), 0x20);
    // Ten cycles of 1000 ms end well inside 20 s, so the next frame, though late, must find the
    // run finished.
    now += 20000;
    EXPECT_EQ(status(), 0);
    const GaugeState s = core.state();
    ASSERT_EQ(s.images.size(), 1);
    const GaugeImage& img = s.images[0];
    EXPECT_FALSE(img.recording);
    EXPECT_EQ(le16(img.bytes, 0), 0x5F5F);
    EXPECT_EQ(le32(img.bytes, 6), std::uint32_t(img.bytes.size()));
    EXPECT_EQ(le32(img.bytes, 10), img.dataStart);
    // The data opens with a 2-byte type 4 and a 4-byte length of 0xFFFFFFFF; the 11-byte records
    // follow after these 6 bytes.
    EXPECT_EQ(le16(img.bytes, int(img.dataStart)), 4);
    EXPECT_EQ(le32(img.bytes, int(img.dataStart) + 2), 0xFFFFFFFFu);
    // A time record, then per cycle one battery record (cycle 0) and one {T, P, PT} record.
    const int data = int(img.dataStart) + 6;
    // One time record, one battery record and ten measuring records of 11 bytes: 132 bytes.
    EXPECT_EQ(img.bytes.size() - data, 11 * (1 + 1 + 10));
    EXPECT_EQ(le16(img.bytes, data), 0x0001);
    EXPECT_EQ(le32(img.bytes, data + 2), img.onTime);
    EXPECT_EQ(le16(img.bytes, data + 11), 0x0008);
    EXPECT_EQ(le16(img.bytes, data + 22), 0x0074);
    EXPECT_EQ(le16(img.bytes, data + 33), 0x0074);
}

// The task image keeps a stop duration in milliseconds (the record keeps seconds); a cycle count,
// a calendar moment and the start time go as the record has them.
TEST(SimTaskImage, StopValueUnits)
{
    struct Case {
        const char* what;
        std::uint16_t startCond;
        std::uint32_t startTime;
        std::uint16_t stopCond;
        std::uint32_t stopValue;
        std::uint32_t imageStop;
    };
    // A duration is multiplied by 1000, so 7200 s becomes 7200000. 5000000 s would be 5000000000
    // ms, past the 32-bit limit of 4294967295, and is held at 0xFFFFFFFF instead of wrapping to
    // 705032704. The cycles and forever flags win over the duration flag and leave the value as it
    // is.
    const Case cases[] = {
        {"duration", 8, 600, stop::kDuration, 7200, 7200000},
        {"duration with a break", 1, 0, stop::kDuration | stop::kBreakBySensor, 90, 90000},
        {"duration past 32-bit ms", 1, 0, stop::kDuration, 5000000, 0xFFFFFFFFu},
        {"cycles", 1, 0, stop::kCycles, 7200, 7200},
        {"cycles win over a duration", 1, 0, stop::kCycles | stop::kDuration, 10, 10},
        {"calendar", 2, 800000000, stop::kCalendar, 900000000, 900000000},
        {"forever", 1, 0, stop::kForever | stop::kDuration, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray img = taskImage(makeTask(0x78, 1000, c.startCond, c.startTime, c.stopCond, c.stopValue), 0x70);
        ASSERT_EQ(img.size(), 30);
        EXPECT_EQ(le32(img, 4), 1000u);
        EXPECT_EQ(le32(img, 9), c.startTime);
        EXPECT_EQ(le32(img, 19), c.imageStop);
    }
}

TEST_F(GaugeCoreTest, InvalidSchemeIsRefused)
{
    // The write itself is accepted with status 0; the period is judged at the start command.
    writeScheme({makeTask(0x78, 50, 1, 0, 2, 10)});  // period below 100 ms
    ask(write16Req(1, 514, {0x574F}));
    EXPECT_EQ(status() & 0x1A0, 0);
    EXPECT_EQ(regs(ask(readReq(1, 4097, 1)))[0] & 8, 8);
    ask(write16Req(1, 515, {0x776F}));  // "wo" while stopped does nothing
    EXPECT_EQ(status(), 0);
}

TEST_F(GaugeCoreTest, DirectoryAndImageReadOut)
{
    // 500 cycles of a second each against 100 s of bench time: the image is still open while it is
    // read out.
    writeScheme({makeTask(0x78, 1000, 1, 0, 2, 500)});
    ask(write16Req(1, 514, {0x574F}));
    now += 100'000;
    EXPECT_EQ(be32(ask(cmd61Req(1, 10002, {})), 4), 1u);
    EXPECT_GT(be32(ask(cmd61Req(1, 10013, {})), 4), 0u);
    // 10001 comes before the entry commands: 10005 goes to the first entry, 10006 to the next, and
    // 10008 returns the current one. With a single image, 10006 has nowhere to go and gives status
    // 3.
    EXPECT_EQ(be32(ask(cmd61Req(1, 10001, {})), 4), 1u);
    EXPECT_EQ(be32(ask(cmd61Req(1, 10005, {})), 4), 0u);
    const QByteArray entry = ask(cmd61Req(1, 10008, {}));
    // 6 bytes of frame and a 16-byte entry: marker at 0, address at 6, size at 10 and flags at 14,
    // counted from the data at offset 4.
    ASSERT_EQ(entry.size(), 22);
    EXPECT_EQ(be16(entry, 4), 0x5F5F);
    EXPECT_EQ(be16(entry, 4 + 14), 1);  // still recording
    EXPECT_EQ(be16(ask(cmd61Req(1, 10006, {})), 2), 3);
    const std::uint32_t address = be32(entry, 4 + 6);
    const std::uint32_t size = be32(entry, 4 + 10);
    ask(cmd61Req(1, 10009, {}));
    const QByteArray opened = ask(cmd61Req(1, 10010, {std::uint16_t(address >> 16), std::uint16_t(address)}));
    ASSERT_EQ(be16(opened, 2), 0);
    QByteArray image;
    // Reads in blocks of 4096 with the last one shortened: a size of 5000 would take 4096 and 904.
    // Offset and length both travel as two words.
    for (std::uint32_t at = 0; at < size; at += 4096) {
        const std::uint32_t n = std::min<std::uint32_t>(4096, size - at);
        const QByteArray r = ask(cmd61Req(1, 10011, {std::uint16_t(at >> 16), std::uint16_t(at), 0, std::uint16_t(n)}));
        ASSERT_EQ(be16(r, 2), 0);
        image.append(r.mid(4, int(n)));
    }
    // The offset equals the size, so the first byte asked for is already outside. Its high word is
    // fixed at 0, so the size must stay below 65536.
    EXPECT_EQ(be16(ask(cmd61Req(1, 10011, {0, std::uint16_t(size), 0, 16})), 2), 9);  // beyond the size
    EXPECT_EQ(be16(ask(cmd61Req(1, 10011, {0, 0, 0, 8192})), 2), 2);                 // above the block
    ask(cmd61Req(1, 10012, {}));
    EXPECT_EQ(le16(image, 0), 0x5F5F);
    // While the recording runs, the size field holds all ones; the stop below puts the real size
    // into it.
    EXPECT_EQ(le32(image, 6), 0xFFFFFFFFu);
    ask(write16Req(1, 515, {0x776F}));
    EXPECT_EQ(status() & 0x120, 0);
    EXPECT_EQ(le32(core.state().images[0].bytes, 6), std::uint32_t(core.state().images[0].bytes.size()));
}

TEST_F(GaugeCoreTest, ClockJumpsAndDriftPutTimeRecords)
{
    // Collects the times of the type 1 records, found at offset 2 of a record. The walk starts
    // behind the 6-byte data header and relies on the fixed 11-byte step.
    auto timeRecords = [&] {
        const GaugeImage img = core.state().images.value(0);
        QVector<std::uint32_t> times;
        for (int at = int(img.dataStart) + 6; at + 11 <= img.bytes.size(); at += 11)
            if (le16(img.bytes, at) == 0x0001) times.append(le32(img.bytes, at + 2));
        return times;
    };
    writeScheme({makeTask(0x18, 1000, 1, 0, 1, 0)});
    ask(write16Req(1, 514, {0x574F}));
    now += 10'000;
    // The core catches up to now when this frame arrives; the reply itself is not needed.
    ask(readReq(1, 4096, 1));
    ASSERT_EQ(timeRecords().size(), 1);
    const std::uint32_t t = core.rtcSeconds(now) + 3600;
    ask(write16Req(1, 1281, {std::uint16_t(t >> 16), std::uint16_t(t)}));
    now += 2000;
    ask(readReq(1, 4096, 1));
    auto times = timeRecords();
    ASSERT_EQ(times.size(), 2);
    EXPECT_GE(times[1], t);
    EXPECT_LE(times[1], t + 1);
    // A clock that runs 10 % fast drifts a second from the reader's clock within about ten cycles.
    core.edit([](GaugeState& s) { s.knobs.driftPpm = 100000; });
    // 15 s at 100000 ppm give 1.5 s of drift, enough for at least one more time record.
    now += 15'000;
    ask(readReq(1, 4096, 1));
    EXPECT_GE(timeRecords().size(), 3);
}

TEST_F(GaugeCoreTest, VectorCalibrationDecodesToTheScenario)
{
    core.edit([](GaugeState& s) {
        s.knobs.vectorCalibration = true;
        s.environment.scenario = Scenario::Bench;
        s.environment.baseMpa = 12.3;
        s.environment.baseCelsius = 40;
    });
    EXPECT_EQ(regs(ask(readReq(1, 769, 1)))[0], 3);
    EXPECT_EQ(be16(ask(cmd61Req(1, 101, {40, 3})), 4 + 14), 2);  // the pressure sensor's table count
    const QByteArray h = ask(cmd61Req(1, 301, {32, 2}));
    ASSERT_EQ(be16(h, 2), 0);
    EXPECT_EQ(be16(h, 4 + 2), 8);                 // Mode
    EXPECT_EQ(be32(h, 4 + 14), 0xD31C6139u);      // SensorUID: PT
    EXPECT_EQ(be16(h, 4 + 18), 0x44);             // LocaleUID
    // First step of the read: the table's length, 27 rows of 8 bytes, that is 12 rows before the
    // coefficients and 15 coefficients.
    const int points = be16(ask(cmd61Req(1, 303, {0, 2})), 4);
    ASSERT_EQ(points, 27 * 8);
    const QByteArray p = ask(cmd61Req(1, 303, {std::uint16_t(points), 2}));
    ASSERT_EQ(be16(p, 2), 0);
    // The client's reading: rows 0..4 parameters from the keys, from row 10 doubles.
    auto key = [&](int row) { return std::int32_t(be32(p, 4 + 8 * row)); };
    // A double comes as two big-endian 32-bit halves, the low half first. The bits are joined in
    // an integer and copied with memcpy, since a pointer cast would break the aliasing rules.
    auto dbl = [&](int row) {
        const std::uint64_t bits = (std::uint64_t(be32(p, 4 + 8 * row + 4)) << 32) | be32(p, 4 + 8 * row);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    };
    EXPECT_EQ((QVector<int>{key(0), key(1), key(2), key(3), key(4)}), (QVector<int>{2, 1, 15, 4, 2}));
    // Powers 0 to 4 of pressure and 0 to 2 of temperature give 5 * 3 = 15 coefficients, the same
    // number as key(2).
    const int np = key(3), nt = key(4), n = (np + 1) * (nt + 1);
    const auto raw = regs(ask(readReq(1, 8200, 6)));
    const double P = double((std::uint32_t(raw[2]) << 16) | raw[3]);
    const double T = double((std::uint32_t(raw[4]) << 16) | raw[5]);
    double kpa = 0;
    // The coefficients are stored in reverse: the constant term (0, 0) is in row 12 + 14 = 26 and
    // the highest, (4, 2), in row 12.
    for (int i = 0; i <= np; ++i)
        for (int j = 0; j <= nt; ++j) kpa += dbl(12 + (n - 1 - (i * (nt + 1) + j))) * std::pow(P, i) * std::pow(T, j);
    // The scenario's 12.3 MPa is 12300 kPa.
    EXPECT_NEAR(kpa, 12300, 1.0);
    // Images carry one Type 1 record per sensor.
    writeScheme({makeTask(0x78, 1000, 1, 0, 2, 3)});
    ask(write16Req(1, 514, {0x574F}));
    now += 10'000;
    ask(readReq(1, 4096, 1));
    const GaugeImage img = core.state().images.value(0);
    int type1 = 0;
    // Walks the records between offset 32 and the data: a 2-byte type, a 4-byte length, then the
    // body, so the next one is 6 + length further. The type must be read before at moves on.
    for (int at = 32; at + 6 <= int(img.dataStart);) {
        type1 += le16(img.bytes, at) == 1;
        at += 6 + int(le32(img.bytes, at + 2));
    }
    EXPECT_EQ(type1, 2);
}

TEST_F(GaugeCoreTest, SegmentsFullMemoryAndRing)
{
    const std::uint32_t memory = modelInfo(GaugeModel::ZW1).memoryBytes;
    // A quarter of the memory closes a segment and the run goes on in a continuation image.
    ASSERT_TRUE(core.preRecord({makeTask(0x70, 100, 1, 0, 1, 0)}, now, now + 3 * 3600'000LL).isEmpty());
    // Three hours at 100 ms are 108000 cycles, about 1.19 MB at 11 bytes each, and the checks
    // expect that to pass a quarter of the memory once, not twice.
    GaugeState s = core.state();
    ASSERT_EQ(s.images.size(), 2);
    EXPECT_GE(std::uint32_t(s.images[0].bytes.size()), memory / 4);
    EXPECT_FALSE(s.images[0].continuation);
    EXPECT_TRUE(s.images[1].continuation);
    EXPECT_LT(s.images[0].onTime, s.images[1].onTime);
    EXPECT_EQ(le32(s.images[0].bytes, 6), std::uint32_t(s.images[0].bytes.size()));

    // A task that must stop on its own fills the memory and leaves work mode.
    core.edit([](GaugeState& st) { st.images.clear(); });
    // The stop comes after 30 days, 2592000 s, so within 12 hours the memory must run out first.
    writeScheme({makeTask(0x70, 100, 1, 0, 4, 30 * 86400)});
    ask(write16Req(1, 514, {0x574F}));
    now += 12 * 3600'000LL;
    EXPECT_EQ(status() & 0x120, 0);
    EXPECT_EQ(regs(ask(readReq(1, 4097, 1)))[0] & 1, 1);
    s = core.state();
    EXPECT_TRUE(s.images.last().memoryFull);
    std::uint64_t used = 0;
    for (const auto& img : s.images) used += std::uint64_t(img.bytes.size());
    EXPECT_LE(used, memory);
    EXPECT_EQ(be16(ask(cmd61Req(1, 10001, {})), 2), 0);
    ask(cmd61Req(1, 10005, {}));
    // 10005 stands on the first entry, so one step fewer than there are images reaches the last:
    // three steps for four.
    for (int i = 1; i < s.images.size(); ++i) ask(cmd61Req(1, 10006, {}));
    EXPECT_EQ(be16(ask(cmd61Req(1, 10008, {})), 4 + 14) & 4, 4);  // the last entry says memory full

    // A ring task makes room by deleting the oldest measurement and goes on.
    core.edit([](GaugeState& st) { st.images.clear(); st.flags4097 = 0; });
    writeScheme({makeTask(0x70, 100, 1, 0, 1, 0)});
    ask(write16Req(1, 514, {0x574F}));
    // 14 hours at 100 ms are 504000 cycles, about 5.5 MB at 11 bytes each.
    now += 14 * 3600'000LL;
    EXPECT_EQ(status() & 0x20, 0x20);
    s = core.state();
    used = 0;
    for (const auto& img : s.images) used += std::uint64_t(img.bytes.size());
    EXPECT_LE(used, memory);
    EXPECT_GT(std::uint64_t(s.cycle) * 11, std::uint64_t(memory));  // more was recorded than fits: the oldest went
}
