// The bench through the real link layer: enumeration and probing of all three paths, register and
// command reads on the worker thread, the repeater's locate exchange in both modes, and the
// client-side symptom of each fault.
#include "unitSim_VirtualUsbBus.h"

#include "unitDevice_Helper_USB.h"
#include "unitDevice_xUSB.h"
#include "unitDevice_xUSB_Repeater_1Wire.h"
#include "unitProtocol_ModBus.h"
#include "unitService_Thread.h"

#include "unitCore_DeviceTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace vsim;

namespace {

constexpr int kMessage = 1424;

bool WaitFor(const std::function<bool()>& condition, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs one exchange at a time on a link, the way the device model drives it from its reports.
class Driver {
public:
    TProtocolModBus protocol;

    Driver()
    {
        m_target = std::make_unique<TDeviceNotifyFunction>([this](int, TDevice* link) {
            if (link->State() != dsProtocol) return 0;
            if (link->Phase() == psPause) {
                if (m_pending && !m_posted) {
                    m_pending(protocol);
                    m_posted = link->PostRequest(rkExecute);
                } else if (!m_posted) {
                    link->PostRequest(rkCancel);  // keep the link turning while nothing is asked
                }
            } else if ((link->Phase() == psDone || link->Phase() == psError) && m_posted) {
                m_linkError = link->Session().linkError.code;
                m_pending = nullptr;
                m_posted = false;
                m_outcome = link->Phase();
            }
            return 0;
        });
    }
    ~Driver() { stop(); }

    bool start(std::unique_ptr<TDeviceXUSB> link, const TDeviceSocketParamUSB& point, std::uint16_t readTimeOut = 100)
    {
        m_link = link.release();
        m_link->Point().CopyFrom(point);
        m_link->SetProtocol(&protocol);
        TDeviceTimeOuts t;
        t.words = {1000, 1, 0, 0, 0, 3, 0, readTimeOut, 0, 0};
        m_link->SetTimeOuts(t);
        m_link->SetProtocolPeriod(1);
        m_key = GetThreadManager().RegisterThread(m_link, true);
        m_link->SetNotify(m_target.get(), kMessage);
        m_link->SetPhaseNotifySet(TDevice::PhaseBit(psPause) | TDevice::PhaseBit(psDone) | TDevice::PhaseBit(psError));
        m_link->RequestState(dsInitialize);
        WaitFor([&] { return m_link->State() == dsProtocol || m_link->State() >= 11; });
        return m_link->State() == dsProtocol;
    }
    void stop()
    {
        if (!m_link) return;
        m_link->RequestState(dsDisconnecting);
        WaitFor([&] { return m_link->State() == dsIdle || m_link->State() >= 11; });
        m_link->SetNotify(nullptr, 0);
        GetThreadManager().ReleaseThread(m_key);
        m_link = nullptr;
        GetThreadManager().WaitEmpty(5000);
    }
    // psDone (5) or psError (6).
    int exchange(const std::function<void(TProtocolModBus&)>& prepare)
    {
        m_outcome = 0;
        m_posted = false;
        m_pending = prepare;
        const bool ok = WaitFor([&] { return m_outcome != 0; });
        m_pending = nullptr;
        return ok ? m_outcome.load() : -1;
    }
    int read(std::uint16_t start, std::uint16_t count)
    {
        protocol.SetRegisterSize(start, count);
        return exchange([=](TProtocolModBus& p) { p.PrepareRequest(3, start); });
    }
    int write(std::uint16_t reg, std::uint16_t value)
    {
        protocol.SetRegisterSize(reg, 1);
        protocol.WriteWord(reg, value);
        return exchange([=](TProtocolModBus& p) { p.PrepareRequest(16, reg); });
    }
    int command(std::uint16_t cmd, std::uint16_t a, std::uint16_t b, std::uint16_t replyBytes)
    {
        protocol.WriteWord(0, a);
        protocol.WriteWord(1, b);
        return exchange([=](TProtocolModBus& p) { p.PrepareCommand(61, cmd, 2, replyBytes); });
    }
    int identity()
    {
        return exchange([](TProtocolModBus& p) { p.PrepareCommand(62, 0, 0, 34); });
    }
    std::int32_t linkError() const { return m_linkError; }

private:
    std::unique_ptr<TDeviceNotifyFunction> m_target;
    TDeviceXUSB* m_link = nullptr;
    std::uint32_t m_key = 0;
    std::function<void(TProtocolModBus&)> m_pending;
    std::atomic<bool> m_posted{false};
    std::atomic<int> m_outcome{0};
    std::atomic<std::int32_t> m_linkError{0};
};

class LinkOnBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_shared<VirtualUsbBus>();
        bus->clock().setManual(devicetime::toMs(TWallTime{2026, 12, 13, 12, 0, 0, 0}));
        zw1 = std::make_shared<GaugeCore>(GaugeModel::ZW1, 0);
        direct = bus->addDirectGauge(zw1);
        rep1 = std::make_shared<RepeaterCore>(RepeaterMode::OneWire, 0);
        rep1->attachGauge(std::make_shared<GaugeCore>(GaugeModel::ZD1, 1));
        oneWire = bus->addRepeater(rep1);
        rep2 = std::make_shared<RepeaterCore>(RepeaterMode::Manchester, 1);
        rep2->attachGauge(std::make_shared<GaugeCore>(GaugeModel::ZD2, 2));
        manch = bus->addRepeater(rep2);
        InstallUsbBackend(bus);
    }
    void TearDown() override { InstallUsbBackend(nullptr); }

    std::unique_ptr<TDeviceSocketParamUSB> pointOf(const std::shared_ptr<VirtualUsbDevice>& d, std::uint8_t kind)
    {
        return GetConnectionHelperUSB().ProbePoint(d->path(), kind);
    }
    // The locate exchange: identity, power, poll until the gauge answers, identity again. The
    // gauge's type code, or 0 when the script would give up.
    std::uint32_t locate(Driver& drv)
    {
        if (drv.identity() != psDone) return 0;
        if (drv.protocol.ReadLong(2) != kRepeaterTypeCode) return drv.protocol.ReadLong(2);
        for (int tries = 0; tries <= 10; ++tries) {
            if (drv.write(1789, 20302) != psDone || drv.protocol.LastError() != 0) continue;
            for (int polls = 0; polls < 20; ++polls) {
                if (drv.read(256, 2) != psDone) return 0;
                if (drv.protocol.ReadLong(256) != kRepeaterTypeCode) {
                    if (drv.identity() != psDone) return 0;
                    return drv.protocol.ReadLong(2);
                }
                bus->clock().advance(50);
            }
        }
        return 0;
    }

    std::shared_ptr<VirtualUsbBus> bus;
    std::shared_ptr<GaugeCore> zw1;
    std::shared_ptr<RepeaterCore> rep1, rep2;
    std::shared_ptr<DirectGaugeDevice> direct;
    std::shared_ptr<RepeaterDevice> oneWire, manch;
};

}  // namespace

TEST_F(LinkOnBench, EnumerationFindsEachPathForItsKind)
{
    struct Case {
        std::uint8_t kind;
        QString path;
    };
    for (const Case& c : {Case{ckUSB, direct->path()}, Case{ckOneWire, oneWire->path()}, Case{ckManchester5, manch->path()}}) {
        TDeviceSocketParamList list;
        list.interfaceGuid = masterInterfaceGuid();
        list.linkClass = 3;
        list.connectionKind = c.kind;
        ASSERT_TRUE(GetConnectionHelperUSB().Enumerate(list)) << int(c.kind);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Item(0)->path, c.path.toUpper());
    }
    const auto p = pointOf(direct, ckUSB);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->serialNumber, QStringLiteral("21000001"));
    EXPECT_EQ(p->product, QStringLiteral("ZV-Kast 1 (virtual)"));
    EXPECT_EQ(p->inPipe, 0x81);
}

TEST_F(LinkOnBench, ProbeKnobsRejectThroughTheLinkProbe)
{
    struct Case {
        const char* what;
        std::function<void(UsbKnobs&)> set;
        std::uint8_t kind;
        bool found;
    };
    const Case cases[] = {
        {"device descriptor of 8 bytes", [](UsbKnobs& k) { k.deviceDescriptorLength = 8; }, ckUSB, false},
        {"two configurations", [](UsbKnobs& k) { k.configurations = 2; }, ckUSB, false},
        {"configuration header of 7 bytes", [](UsbKnobs& k) { k.configHeaderLength = 7; }, ckUSB, false},
        {"two interfaces", [](UsbKnobs& k) { k.interfaces = 2; }, ckUSB, false},
        {"a failed string", [](UsbKnobs& k) { k.failString = 3; }, ckUSB, false},
        {"interface type 5", [](UsbKnobs& k) { k.interfaceType = 5; }, ckUSB, false},
        {"no endpoints", [](UsbKnobs& k) { k.endpoints = 0; }, ckUSB, false},
        {"in pipes only", [](UsbKnobs& k) { k.pipes = UsbKnobs::Pipes::InOnly; }, ckUSB, false},
        {"interrupt pipes", [](UsbKnobs& k) { k.pipes = UsbKnobs::Pipes::Interrupt; }, ckUSB, false},
        {"1WIRE for kind 1", [](UsbKnobs& k) { k.serialString = QStringLiteral("1WIRE"); }, ckManchester5, false},
        {"manch5 for kind 1", [](UsbKnobs& k) { k.serialString = QStringLiteral("manch5"); }, ckManchester5, true},
        {"vendor id 0", [](UsbKnobs& k) { k.vendorId = 0; }, ckUSB, true},
    };
    for (const auto& c : cases) {
        UsbKnobs k;
        c.set(k);
        direct->setKnobs(k);
        EXPECT_EQ(bool(pointOf(direct, c.kind)), c.found) << c.what;
    }
    // A point found with vendor id 0 does not pass the link's own check.
    UsbKnobs k;
    k.vendorId = 0;
    direct->setKnobs(k);
    Driver drv;
    auto link = std::make_unique<TDeviceXUSB>();
    EXPECT_FALSE(drv.start(std::move(link), *pointOf(direct, ckUSB)));
}

TEST_F(LinkOnBench, DirectGaugeReadsAndCommands)
{
    Driver drv;
    ASSERT_TRUE(drv.start(std::make_unique<TDeviceXUSB>(), *pointOf(direct, ckUSB)));
    ASSERT_EQ(drv.read(256, 22), psDone);
    EXPECT_EQ(drv.protocol.ReadLong(256), 0xBE526075u);
    EXPECT_EQ(drv.protocol.ReadLong(258), 21000001u);
    EXPECT_EQ(drv.protocol.ReadWord(267), 117);
    // Two-step read: the length, then the record.
    ASSERT_EQ(drv.command(101, 0, 2, 2), psDone);
    EXPECT_EQ(drv.protocol.ReadWord(0), 40);
    ASSERT_EQ(drv.command(101, 40, 2, 40), psDone);
    EXPECT_EQ(drv.protocol.ReadLong(0), 0x677BAC2Cu);
    // A refused read comes back whole (padded) with its status, not as a time-out.
    ASSERT_EQ(drv.command(101, 7, 2, 7), psDone);
    EXPECT_EQ(drv.protocol.LastError(), 4);
    ASSERT_EQ(drv.command(401, 0, 0, 2), psDone);
    EXPECT_EQ(drv.protocol.LastError(), 3);
    // A register outside the map: a device exception ends the read early.
    ASSERT_EQ(drv.read(1788, 1), psDone);
    EXPECT_EQ(drv.protocol.LastError(), 2);
    // The identity record.
    ASSERT_EQ(drv.identity(), psDone);
    EXPECT_EQ(drv.protocol.ReadLong(2), 0xBE526075u);
    // Without padding the client waits for the full length and times out.
    zw1->edit([](GaugeState& s) { s.knobs.shortStatusReply = true; });
    EXPECT_EQ(drv.command(101, 7, 2, 7), psError);
}

TEST_F(LinkOnBench, LocateThroughBothRepeaterModes)
{
    {
        Driver drv;
        auto point = pointOf(oneWire, ckOneWire);
        ASSERT_TRUE(point);
        ASSERT_TRUE(drv.start(std::make_unique<TDeviceXUSB_Repeater_1Wire>(), *point));
        EXPECT_EQ(locate(drv), 0x90B7F236u);
        ASSERT_EQ(drv.read(256, 22), psDone);  // the line keeps its power
        EXPECT_EQ(drv.protocol.ReadLong(258), 21000002u);
    }
    {
        Driver drv;
        drv.protocol.zeroAddress = true;
        auto point = pointOf(manch, ckManchester5);
        ASSERT_TRUE(point);
        ASSERT_TRUE(drv.start(std::make_unique<TDeviceXUSB>(), *point));
        EXPECT_EQ(locate(drv), 0x0D066D4Au);
    }
}

TEST_F(LinkOnBench, LocateFailsWithoutAGaugeOrWhenItNeverBoots)
{
    rep1->attachGauge(nullptr);
    Driver drv;
    ASSERT_TRUE(drv.start(std::make_unique<TDeviceXUSB_Repeater_1Wire>(), *pointOf(oneWire, ckOneWire)));
    ASSERT_EQ(drv.write(1789, 20302), psDone);
    EXPECT_EQ(drv.protocol.LastError(), 0x0B);
    EXPECT_EQ(locate(drv), 0u);
    drv.stop();

    rep2->edit([](RepeaterState& s) { s.gaugeNeverReady = true; });
    Driver drv2;
    drv2.protocol.zeroAddress = true;
    ASSERT_TRUE(drv2.start(std::make_unique<TDeviceXUSB>(), *pointOf(manch, ckManchester5)));
    EXPECT_EQ(locate(drv2), 0u);
    ASSERT_EQ(drv2.read(4096, 1), psDone);
    EXPECT_EQ(drv2.protocol.LastError(), 0x0A);
}

TEST_F(LinkOnBench, EachFaultShowsItsSymptom)
{
    struct Case {
        FaultAction action;
        int arg;
        int phase;        // what the client's exchange ends in
        int lastError;    // -1: not checked
    };
    const Case cases[] = {
        {FaultAction::DropRequest, 0, psError, -1},  {FaultAction::DropReply, 0, psError, -1},
        {FaultAction::Delay, 20, psDone, 0},         {FaultAction::BeyondTimeout, 0, psError, -1},
        {FaultAction::CorruptCrc, 0, psError, -1},   {FaultAction::CorruptByte, 5, psError, -1},
        {FaultAction::Truncate, 0, psError, -1},     {FaultAction::Split, 0, psError, -1},
        {FaultAction::Exception, 6, psDone, 6},      {FaultAction::CommandStatus, 9, psDone, 9},
    };
    Driver drv;
    ASSERT_TRUE(drv.start(std::make_unique<TDeviceXUSB>(), *pointOf(direct, ckUSB)));
    for (const auto& c : cases) {
        FaultRule r;
        r.function = c.action == FaultAction::CommandStatus ? 61 : 3;
        r.action = c.action;
        r.arg = c.arg;
        bus->faults().clear();
        bus->faults().add(r);
        const int phase = c.action == FaultAction::CommandStatus ? drv.command(10002, 0, 0, 4) : drv.read(256, 22);
        EXPECT_EQ(phase, c.phase) << faultActionName(c.action).toStdString();
        if (c.lastError >= 0) {
            EXPECT_EQ(drv.protocol.LastError(), c.lastError) << faultActionName(c.action).toStdString();
        }
        bus->faults().clear();
        EXPECT_EQ(drv.read(256, 22), psDone) << "after " << faultActionName(c.action).toStdString();
    }
    // Sticky busy: the status word keeps the busy bit for a while.
    FaultRule sticky;
    sticky.function = 3;
    sticky.action = FaultAction::StickyBusy;
    sticky.arg = 0x08;
    sticky.arg2 = 60000;
    bus->faults().add(sticky);
    ASSERT_EQ(drv.read(4096, 1), psDone);
    EXPECT_EQ(drv.protocol.ReadWord(4096) & 0x08, 0x08);
    bus->faults().clear();
    // Power loss: the clock starts again from its first value.
    zw1->edit([](GaugeState& s) { s.clockOffsetMs = 3600000; s.clockSet = true; });
    FaultRule power;
    power.function = 3;
    power.action = FaultAction::PowerLoss;
    bus->faults().add(power);
    ASSERT_EQ(drv.read(1280, 1), psDone);
    EXPECT_EQ(drv.protocol.ReadWord(1280), 0x0002);
    bus->faults().clear();
    // Unplug: the exchange fails and the link ends in error; the device comes back.
    FaultRule unplug;
    unplug.function = 3;
    unplug.action = FaultAction::Unplug;
    unplug.arg = 100;
    bus->faults().add(unplug);
    EXPECT_EQ(drv.read(256, 2), psError);
    EXPECT_TRUE(WaitFor([&] { return bus->enumerateInterfaces(masterInterfaceGuid()).size() == 3; }));
}

// A reply whose echo of the request is wrong (CRC good). What the link makes of it, per function;
// after each, the same exchange without the fault works again.
TEST_F(LinkOnBench, EchoMismatchReachesTheClient)
{
    Driver drv;
    ASSERT_TRUE(drv.start(std::make_unique<TDeviceXUSB>(), *pointOf(direct, ckUSB)));
    auto write16 = [&] {
        drv.protocol.SetRegisterSize(2304, 2);
        drv.protocol.WriteLong(2304, 77);
        return drv.exchange([](TProtocolModBus& p) { p.PrepareRequest(16, 2304); });
    };
    auto write6 = [&] {  // "SA": commit the working copy
        drv.protocol.SetRegisterSize(513, 1);
        drv.protocol.WriteWord(513, 0x5341);
        return drv.exchange([](TProtocolModBus& p) { p.PrepareRequest(6, 513); });
    };
    auto loaderChunk = [&] {  // loader command 13: the chunk size, two words
        drv.protocol.WriteLong(0, 0);
        return drv.exchange([](TProtocolModBus& p) { p.PrepareCommand(60, 13, 0, 2); });
    };
    ASSERT_EQ(drv.exchange([](TProtocolModBus& p) { p.PrepareCommand(60, 0, 0, 0); }), psDone);  // open the loader

    struct Case {
        const char* what;
        int function;
        std::function<int()> run;
        int phase;                          // with the wrong echo
        std::function<void()> checkWrong;   // what the client was left with
        std::function<void()> checkGood;    // after the same exchange without the fault
    };
    const Case cases[] = {
        // A write is confirmed only by its own echo: a reply naming another register fails the
        // exchange (the echoed fields stay readable for the log).
        {"16: register echo", 16, write16, psError,
         [&] {
             EXPECT_EQ(drv.protocol.Reply().start, 2305);
             EXPECT_EQ(drv.protocol.Reply().count, 2);
         },
         [&] { EXPECT_EQ(drv.protocol.Reply().start, 2304); }},
        {"6: register echo", 6, write6, psError,
         [&] {
             EXPECT_EQ(drv.protocol.Reply().start, 512);
             EXPECT_EQ(drv.protocol.Reply().value, 0x5341);
         },
         [&] { EXPECT_EQ(drv.protocol.Reply().start, 513); }},
        // A wrong command echo of the loader: no reply word is stored (they stay zero), the CRC
        // is then looked for right after the echo and the exchange fails.
        {"60: command echo", 60, loaderChunk, psError,
         [&] {
             EXPECT_EQ(drv.protocol.Reply().echoedCommand, 12);
             EXPECT_EQ(drv.protocol.ReadLong(0), 0u);
         },
         [&] {
             EXPECT_EQ(drv.protocol.Reply().echoedCommand, 13);
             EXPECT_EQ(drv.protocol.ReadLong(0), 2048u);
         }},
        // A byte count one register more than asked: the parse fails and nothing is stored past
        // the requested range.
        {"3: byte count", 3, [&] { return drv.read(256, 22); }, psError,
         [&] { EXPECT_EQ(drv.protocol.ReadWord(256 + 22), 0); },
         [&] { EXPECT_EQ(drv.protocol.ReadLong(258), 21000001u); }},
        // Replies that echo nothing of the request are left alone.
        {"61: no echo", 61, [&] { return drv.exchange([](TProtocolModBus& p) { p.PrepareCommand(61, 10003, 0, 4); }); }, psDone,
         [&] { EXPECT_EQ(drv.protocol.ReadLong(0), 4096u); }, [] {}},
        {"62: no echo", 62, [&] { return drv.identity(); }, psDone,
         [&] { EXPECT_EQ(drv.protocol.ReadLong(2), 0xBE526075u); }, [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaultRule echo;
        echo.function = c.function;
        echo.action = FaultAction::EchoMismatch;
        bus->faults().clear();
        bus->faults().add(echo);
        EXPECT_EQ(c.run(), c.phase);
        c.checkWrong();
        bus->faults().clear();
        EXPECT_EQ(c.run(), psDone);
        EXPECT_EQ(drv.protocol.LastError(), 0);
        c.checkGood();
    }
}
