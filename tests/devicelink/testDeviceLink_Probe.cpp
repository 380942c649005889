// Enumeration and probing of USB points: every check of the probe, the repeater's modes and the
// connection kinds they serve.
#include "unitTest_ScriptedUsb.h"

#include "unitDevice_Helper_USB.h"

#include <gtest/gtest.h>

namespace {

// Installs a new scripted backend as the process-wide USB backend for each test, so devices added
// in one test cannot show up in the next. The handle count is read through the fixture's own
// pointer, which keeps the backend alive past the uninstall, and it covers refused probes as well
// as good ones.
struct Probe : ::testing::Test {
    std::shared_ptr<ScriptedUsbBackend> backend = std::make_shared<ScriptedUsbBackend>();
    void SetUp() override { InstallUsbBackend(backend); }
    void TearDown() override
    {
        EXPECT_EQ(backend->openHandles(), 0);  // the probe always releases the device
        InstallUsbBackend(nullptr);
    }
};

}  // namespace

TEST_F(Probe, EveryCheckRejectsItsFault)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedUsbDevice&)> spoil;
    };
    // Each entry spoils one thing in an otherwise good device, so a refusal can be traced to that
    // check. By the USB descriptor layout, byte 1 is the descriptor type, byte 17 of the device
    // descriptor the number of configurations, and byte 4 of the configuration descriptor the
    // number of interfaces. "bulk in only" also lowers numEndpoints to 1, so the count still
    // agrees with the pipe list and the missing OUT pipe is what gets refused.
    const Case cases[] = {
        {"device descriptor of 8 bytes", [](ScriptedUsbDevice& d) { d.deviceDescriptor.truncate(8); }},
        {"device descriptor type 2", [](ScriptedUsbDevice& d) { d.deviceDescriptor[1] = 2; }},
        {"two configurations", [](ScriptedUsbDevice& d) { d.deviceDescriptor[17] = 2; }},
        {"configuration header of 8 bytes", [](ScriptedUsbDevice& d) { d.configDescriptor.truncate(8); }},
        {"configuration type 3", [](ScriptedUsbDevice& d) { d.configDescriptor[1] = 3; }},
        {"two interfaces", [](ScriptedUsbDevice& d) { d.configDescriptor[4] = 2; }},
        {"failed string read", [](ScriptedUsbDevice& d) { d.failStrings = true; }},
        {"missing serial string", [](ScriptedUsbDevice& d) { d.strings.remove(3); }},
        {"string shorter than its header says", [](ScriptedUsbDevice& d) { d.strings[2].chop(2); }},
        {"interface type 5", [](ScriptedUsbDevice& d) { d.settings.descriptorType = 5; }},
        {"no endpoints", [](ScriptedUsbDevice& d) { d.settings.numEndpoints = 0; }},
        {"bulk in only", [](ScriptedUsbDevice& d) { d.pipes.removeLast(); d.settings.numEndpoints = 1; }},
        {"interrupt pipes", [](ScriptedUsbDevice& d) {
             for (UsbPipeInfo& p : d.pipes) p.pipeType = UsbPipeType::Interrupt; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The devices stay in the backend from case to case, so each gets a name of its own: K0,
        // K1 and so on.
        auto d = MakeScriptedDevice(QStringLiteral("K%1").arg(n++), QStringLiteral("21000017"));
        c.spoil(*d);
        backend->add(d);
        EXPECT_EQ(GetConnectionHelperUSB().ProbePoint(d->path, ckUSB), nullptr);
    }
}

TEST_F(Probe, GoodDeviceGivesAFullPoint)
{
    auto d = MakeScriptedDevice(QStringLiteral("7&1c2a&0&2"), QStringLiteral("21000017"));
    // A later pipe of the same direction replaces an earlier one.
    d->pipes.append(UsbPipeInfo{UsbPipeType::Bulk, 0x83, 64, 0});
    // Kept in step with the pipe list, which now holds three entries.
    d->settings.numEndpoints = 3;
    backend->add(d);
    auto p = GetConnectionHelperUSB().ProbePoint(d->path, ckUSB);
    ASSERT_TRUE(p);
    // The point holds the path in upper case, so comparing it with a device's own path needs the
    // same folding first.
    EXPECT_EQ(p->path, d->path.toUpper());
    EXPECT_EQ(p->vendorId, 0x1209);
    EXPECT_EQ(p->productId, 0x0001);
    EXPECT_EQ(p->usbRelease, 0x0200);
    EXPECT_EQ(p->deviceRelease, 0x0100);
    EXPECT_EQ(p->maxPacketSize0, 64);
    EXPECT_EQ(p->numConfigurations, 1u);
    EXPECT_EQ(p->serialNumberIndex, 3u);
    EXPECT_EQ(p->manufacturer, QStringLiteral("Kervit"));
    EXPECT_EQ(p->product, QStringLiteral("Gauge"));
    EXPECT_EQ(p->serialNumber, QStringLiteral("21000017"));
    // Bit 7 of an endpoint address marks the IN direction: 0x83 is IN endpoint 3 and wins as the
    // later one, while 0x01 is OUT and is not affected by the added pipe.
    EXPECT_EQ(p->inPipe, 0x83);
    EXPECT_EQ(p->outPipe, 0x01);
    EXPECT_FALSE(p->repeater);
    EXPECT_EQ(p->connectionKind, ckUSB);
    EXPECT_EQ(p->linkClass, 3);
}

TEST_F(Probe, RepeaterModesServeTheirKindsOnly)
{
    struct Case { const char* serial; int kind; bool point; };
    // All rows use the same third argument, so the serial string alone decides the mode. The match
    // ignores case, as "manch5" shows, and it excludes both ways: a repeater refuses ckUSB and an
    // ordinary serial refuses ckOneWire.
    const Case cases[] = {
        {"1WIRE", ckOneWire, true},  {"1WIRE", ckManchester5, false}, {"1WIRE", ckUSB, false},
        {"MANCH5", ckManchester5, true}, {"manch5", ckManchester5, true}, {"MANCH5", ckOneWire, false},
        {"21000017", ckUSB, true}, {"21000017", ckOneWire, false}, {"21000017", ckNone, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " kind " + std::to_string(c.kind));
        auto d = MakeScriptedDevice(QStringLiteral("R%1").arg(n++), QString::fromLatin1(c.serial), 0x0002);
        backend->add(d);
        auto p = GetConnectionHelperUSB().ProbePoint(d->path, std::uint8_t(c.kind));
        ASSERT_EQ(bool(p), c.point);
        if (!p) continue;
        EXPECT_EQ(p->connectionKind, c.kind);
        if (c.kind != ckUSB) {
            EXPECT_TRUE(p->repeater);
            EXPECT_EQ(p->expectedTypeCode, 0u);
            // The serial keeps the spelling the device gave, so "manch5" stays in lower case
            // although it was matched without regard to case.
            EXPECT_EQ(p->serial, QString::fromLatin1(c.serial));
        }
    }
}

TEST_F(Probe, EnumerateByInterfaceGuid)
{
    auto gauge = MakeScriptedDevice(QStringLiteral("G1"), QStringLiteral("21000017"));
    auto rep = MakeScriptedDevice(QStringLiteral("G2"), QStringLiteral("1WIRE"), 0x0002);
    auto foreign = MakeScriptedDevice(QStringLiteral("G3"), QStringLiteral("21000018"));
    foreign->interfaceGuid = *TEGUID::fromString(QStringLiteral("{A5DCBF10-6530-11D2-901F-00C04FB951ED}"));
    for (auto& d : {gauge, rep, foreign}) backend->add(d);

    TDeviceSocketParamList list;
    list.interfaceGuid = gauge->interfaceGuid;
    list.linkClass = 3;
    list.connectionKind = ckUSB;
    EXPECT_TRUE(GetConnectionHelperUSB().Enumerate(list));
    // The repeater shares the interface GUID but does not serve ckUSB, so it is probed out of the
    // list and one point remains.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->path, gauge->path.toUpper());
    EXPECT_EQ(foreign->opens, 0);  // another class is never opened

    TDeviceSocketParamList reps;
    reps.interfaceGuid = gauge->interfaceGuid;
    reps.connectionKind = ckOneWire;
    EXPECT_TRUE(GetConnectionHelperUSB().Enumerate(reps));
    ASSERT_EQ(reps.Count(), 1);
    EXPECT_TRUE(reps.Item(0)->repeater);

    backend->unplug(gauge->path);
    TDeviceSocketParamList after;
    after.interfaceGuid = gauge->interfaceGuid;
    after.connectionKind = ckUSB;
    // The repeater is still plugged in under this GUID, yet the result is false: it tells whether
    // a point of the asked kind was found, not whether the class has devices.
    EXPECT_FALSE(GetConnectionHelperUSB().Enumerate(after));
    EXPECT_TRUE(GetConnectionHelperUSB().IsAvailable());
}
