// Line timing: when a reply becomes ready to read. A reply is ready at the write time plus
// 0.9 × the model's byte time × (request + reply bytes), processing (1 ms + 1 µs per reply byte)
// and the hop (1 ms direct, 2 ms through a repeater); scaled timing divides all of it by k. The
// trace carries each reply's ready time in bench time, so the manual clock is all a test needs.
#include "testSim_Frames.h"

#include "unitSim_VirtualUsbBus.h"

#include <gtest/gtest.h>

using namespace vsim;
using namespace simtest;

namespace {

class LineTimingTest : public ::testing::Test {
protected:
    LineTimingTest()
    {
        bus.clock().setManual(benchStart());
        direct = bus.addDirectGauge(std::make_shared<GaugeCore>(GaugeModel::ZW1, 0));
        auto oneWireCore = std::make_shared<RepeaterCore>(RepeaterMode::OneWire, 0);
        oneWireCore->attachGauge(std::make_shared<GaugeCore>(GaugeModel::ZD1, 1));
        oneWire = bus.addRepeater(oneWireCore);
        auto manchCore = std::make_shared<RepeaterCore>(RepeaterMode::Manchester, 1);
        manchCore->attachGauge(std::make_shared<GaugeCore>(GaugeModel::ZD2, 2));
        manch = bus.addRepeater(manchCore);
        // Power both lines and let the gauges behind them boot (bench time).
        for (const auto& d : {oneWire, manch}) send(*d, write16Req(247, 1789, {20302}));
        bus.clock().advance(1000);
    }

    // Writes one request; the reply's entry in the trace.
    TraceEntry send(VirtualUsbDevice& device, const QByteArray& request)
    {
        bus.trace().clear();
        std::uint32_t n = 0;
        EXPECT_EQ(device.writePipe(0x01, request, &n), UsbResult::Ok);
        for (const auto& e : bus.trace().entries())
            if (e.kind == TraceEntry::Kind::Reply) return e;
        ADD_FAILURE() << "no reply";
        return {};
    }
    // How long after its write (µs) the reply to `request` is ready.
    std::int64_t delayUs(VirtualUsbDevice& device, const QByteArray& request, qsizetype* replyBytes = nullptr)
    {
        const std::int64_t writeMs = bus.clock().nowMs();
        const TraceEntry e = send(device, request);
        if (replyBytes) *replyBytes = e.bytes.size();
        return e.readyAtUs - writeMs * 1000;
    }

    VirtualUsbBus bus;
    std::shared_ptr<DirectGaugeDevice> direct;
    std::shared_ptr<RepeaterDevice> oneWire, manch;
};

// A read-out block of `length` bytes; without an opened image the gauge refuses it, padded to the
// full length, so it crosses the line like a real block.
QByteArray blockReq(std::uint16_t length) { return cmd61Req(1, 10011, {0, 0, 0, length}); }

}  // namespace

TEST_F(LineTimingTest, ReadyTimePerModelPathAndMode)
{
    const QByteArray identity = readReq(1, 256, 22);  // 8 bytes; the reply is 49
    struct Case {
        const char* what;
        std::shared_ptr<VirtualUsbDevice> device;
        LineTiming mode;
        double k;
        QByteArray request;
        qsizetype replyBytes;
        std::int64_t expectedUs;
    };
    const Case cases[] = {
        // processing only: 1000 + 49
        {"ZW1 direct, off", direct, LineTiming::Off, 1, identity, 49, 1049},
        // ⌈0.9·1·57⌉ = 52, + 1049 + 1000
        {"ZW1 direct, realistic", direct, LineTiming::Realistic, 1, identity, 49, 2101},
        // 0.9·200·57 = 10260, + 1049 + 2000
        {"ZD1 behind 1-Wire, realistic", oneWire, LineTiming::Realistic, 1, identity, 49, 13309},
        // 0.9·1700·57 = 87210, + 1049 + 2000
        {"ZD2 behind Manchester, realistic", manch, LineTiming::Realistic, 1, identity, 49, 90259},
        // a 512-byte block: 0.9·1700·(16 + 518) = 817020, + 1518 + 2000
        {"ZD2 behind Manchester, 512-byte block", manch, LineTiming::Realistic, 1, blockReq(512), 518, 820538},
        // the off mode knows no line: the same block in 1518 µs
        {"ZD2 behind Manchester, off", manch, LineTiming::Off, 1, blockReq(512), 518, 1518},
        // ⌈2101 / 4⌉
        {"ZW1 direct, scaled 4", direct, LineTiming::Scaled, 4, identity, 49, 526},
        // ⌈13309 / 10⌉
        {"ZD1 behind 1-Wire, scaled 10", oneWire, LineTiming::Scaled, 10, identity, 49, 1331},
        // ⌈820538 / 100⌉
        {"ZD2 block, scaled 100", manch, LineTiming::Scaled, 100, blockReq(512), 518, 8206},
    };
    for (const auto& c : cases) {
        bus.setLine({c.mode, c.k});
        qsizetype replyBytes = 0;
        EXPECT_EQ(delayUs(*c.device, c.request, &replyBytes), c.expectedUs) << c.what;
        EXPECT_EQ(replyBytes, c.replyBytes) << c.what;
    }
}

TEST_F(LineTimingTest, ReadyTimeFollowsTheBenchClockAndAddsDelayFaults)
{
    bus.setLine({LineTiming::Realistic, 1});
    const QByteArray request = readReq(1, 256, 22);
    const std::int64_t t0 = bus.clock().nowMs();
    EXPECT_EQ(send(*oneWire, request).readyAtUs, t0 * 1000 + 13309);
    bus.clock().advance(5000);
    EXPECT_EQ(send(*oneWire, request).readyAtUs, (t0 + 5000) * 1000 + 13309);

    // A Delay fault comes on top of the line time.
    FaultRule delay;
    delay.action = FaultAction::Delay;
    delay.arg = 20;
    bus.faults().add(delay);
    EXPECT_EQ(delayUs(*oneWire, request), 13309 + 20000);
}

TEST_F(LineTimingTest, EightMiBOverManchesterTakesAboutFourHours)
{
    const ModelInfo& zd2 = modelInfo(GaugeModel::ZD2);
    ASSERT_EQ(zd2.memoryBytes, 8u * 1024 * 1024);
    ASSERT_EQ(zd2.blockBytes, 512u);
    bus.setLine({LineTiming::Realistic, 1});
    const std::int64_t perBlockUs = delayUs(*manch, blockReq(std::uint16_t(zd2.blockBytes)));
    const double hours = double(perBlockUs) * (zd2.memoryBytes / zd2.blockBytes) / 3.6e9;
    EXPECT_NEAR(hours, 3.73, 0.01);  // 16384 blocks of 820.5 ms
    EXPECT_GT(hours, 3.5);
    EXPECT_LT(hours, 4.5);
}
