// The bench through the UsbBackend interface: enumeration, the probing checks and their knobs,
// exchanges on the three paths, the repeater's locate exchange, plugging and the read contract.
#include "testSim_Frames.h"

#include "unitSim_VirtualUsbBus.h"

#include "unitCore_DeviceTime.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace vsim;
using namespace simtest;

namespace {


// What a probe of one path finds, checked the way the link's probe checks it.
struct Point {
    // Third string of the device: a mode name such as 1WIRE behind a repeater, the serial number
    // on the direct gauge.
    QString serial;
    // Zero stands for "no pipe found"; probe refuses a path that leaves either one at zero.
    std::uint8_t in = 0, out = 0;
    std::uint16_t vid = 0, pid = 0;
};

// Reads in two steps, since the length is not known beforehand: the two-byte head gives the full
// size in head[0], then the whole descriptor is asked for with exactly that size. For "21000001"
// that is 2 + 8 * 2 = 18 bytes. A failed or short read at either step gives nullopt.
std::optional<QString> readString(UsbDeviceHandle& h, std::uint8_t index)
{
    std::uint8_t head[2];
    std::uint32_t n = 0;
    if (h.getDescriptor(3, index, 0, head, 2, &n) != UsbResult::Ok || n != 2) return std::nullopt;
    QByteArray d(head[0], '\0');
    if (h.getDescriptor(3, index, 0, d.data(), head[0], &n) != UsbResult::Ok || n != head[0]) return std::nullopt;
    QString s;
    // The text is UTF-16 after the two head bytes. Taking the low byte of each unit is enough for
    // Latin-1 text, which is what the bench's strings are compared with.
    for (int i = 2; i + 1 < d.size(); i += 2) s += QLatin1Char(d[i]);
    return s;
}

// Runs the checks in a fixed order and gives up with nullopt at the first one that fails: device
// descriptor, configuration header, three strings, interface 0, its pipes, and last the mode
// against the wanted kind. Kind 1 wants MANCH5, kind 2 wants 1WIRE, and kind 3 takes whatever is
// neither.
std::optional<Point> probe(UsbBackend& bus, const QString& path, int kind)
{
    auto h = bus.open(path);
    if (!h) return std::nullopt;
    std::uint8_t dev[18];
    std::uint32_t n = 0;
    // Besides a full 18 bytes, dev[1] must be the device descriptor type and dev[17] must tell
    // exactly one configuration.
    if (h->getDescriptor(1, 0, 0, dev, 18, &n) != UsbResult::Ok || n != 18 || dev[1] != 1 || dev[17] != 1)
        return std::nullopt;
    std::uint8_t cfg[9];
    // Only the 9-byte header is read; cfg[4] is the number of interfaces, and one is required.
    if (h->getDescriptor(2, 0, 0, cfg, 9, &n) != UsbResult::Ok || n != 9 || cfg[1] != 2 || cfg[4] != 1)
        return std::nullopt;
    Point p;
    // Descriptor words are little-endian: bytes 09 12 give 0x1209.
    p.vid = std::uint16_t(dev[8] | (dev[9] << 8));
    p.pid = std::uint16_t(dev[10] | (dev[11] << 8));
    QString strings[3];
    for (int i = 0; i < 3; ++i) {
        // Bytes 14 to 16 are the indexes of the manufacturer, product and serial strings. All
        // three must be readable, though only the last one is used later.
        const auto s = readString(*h, dev[14 + i]);
        if (!s) return std::nullopt;
        strings[i] = *s;
    }
    UsbInterfaceSettings is;
    if (h->queryInterfaceSettings(0, &is) != UsbResult::Ok || is.descriptorType != 4 || is.numEndpoints == 0)
        return std::nullopt;
    for (std::uint8_t i = 0; i < is.numEndpoints; ++i) {
        UsbPipeInfo pi;
        // A pipe that is not bulk is passed over, not an error; an interface with interrupt pipes
        // alone therefore fails below, with both ids still zero. Bit 0x80 of the id marks the in
        // direction.
        if (h->queryPipe(0, i, &pi) != UsbResult::Ok || pi.pipeType != UsbPipeType::Bulk) continue;
        (pi.pipeId & 0x80 ? p.in : p.out) = pi.pipeId;
    }
    if (!p.in || !p.out) return std::nullopt;
    // Upper-cased for the comparison alone, so "manch5" counts as MANCH5 while p.serial keeps the
    // spelling of the device.
    const QString mode = strings[2].toUpper();
    if (mode == QLatin1String("1WIRE") && kind != 2) return std::nullopt;
    if (mode == QLatin1String("MANCH5") && kind != 1) return std::nullopt;
    if (mode != QLatin1String("1WIRE") && mode != QLatin1String("MANCH5") && kind != 3) return std::nullopt;
    p.serial = strings[2];
    return p;
}

// One request and its reply. An empty array stands for a failed write and a failed read alike, so
// callers check the size or content of what comes back. The expected size is an upper limit: a
// shorter reply is returned at its real length.
QByteArray exchange(UsbDeviceHandle& h, const QByteArray& req, std::uint32_t expected = 512)
{
    std::uint32_t n = 0;
    if (h.writePipe(0x01, req.constData(), std::uint32_t(req.size()), 0, &n) != UsbResult::Ok) return {};
    QByteArray buf(int(expected), '\0');
    if (h.readPipe(0x81, buf.data(), expected, 200, &n) != UsbResult::Ok) return {};
    return buf.left(int(n));
}

// The bench each test starts from: ZW1 plugged in directly, ZD1 behind a one-wire repeater and ZD2
// behind a Manchester one. The test keeps the cores as well as the devices, so it can change what
// lies behind a path after the bus was built.
class UsbBusTest : public ::testing::Test {
protected:
    UsbBusTest()
    {
        // The manual clock moves when a test advances it, so boot times pass without real waiting.
        bus.clock().setManual(benchStart());
        zw1 = std::make_shared<GaugeCore>(GaugeModel::ZW1, 0);
        zd1 = std::make_shared<GaugeCore>(GaugeModel::ZD1, 1);
        zd2 = std::make_shared<GaugeCore>(GaugeModel::ZD2, 2);
        // The order of the add calls is the order of enumeration: tests take paths[0] as the
        // direct gauge, paths[1] as one-wire and paths[2] as Manchester.
        direct = bus.addDirectGauge(zw1);
        oneWire = std::make_shared<RepeaterCore>(RepeaterMode::OneWire, 0);
        oneWire->attachGauge(zd1);
        manch = std::make_shared<RepeaterCore>(RepeaterMode::Manchester, 1);
        manch->attachGauge(zd2);
        rep1 = bus.addRepeater(oneWire);
        rep2 = bus.addRepeater(manch);
    }

    VirtualUsbBus bus;
    std::shared_ptr<GaugeCore> zw1, zd1, zd2;
    std::shared_ptr<RepeaterCore> oneWire, manch;
    std::shared_ptr<DirectGaugeDevice> direct;
    std::shared_ptr<RepeaterDevice> rep1, rep2;
};

}  // namespace

TEST_F(UsbBusTest, EnumerationAndPaths)
{
    const QStringList paths = bus.enumerateInterfaces(masterInterfaceGuid());
    ASSERT_EQ(paths.size(), 3);
    // The direct gauge carries its serial number in the path, the repeater below does not.
    EXPECT_EQ(paths[0], QStringLiteral("\\\\?\\USB#VID_1209&PID_0001#21000001#{09799E2D-B78A-4E7D-8F88-C2C2138414F0}"));
    EXPECT_EQ(paths[1], QStringLiteral("\\\\?\\USB#VID_1209&PID_0002#7&1C2A3F40&0&2#{09799E2D-B78A-4E7D-8F88-C2C2138414F0}"));
    EXPECT_TRUE(bus.enumerateInterfaces(TEGUID()).isEmpty());

    UsbKnobs k;
    k.lowerCasePath = true;
    // The knob lowers the whole path, GUID included.
    direct->setKnobs(k);
    EXPECT_EQ(direct->path(), QStringLiteral("\\\\?\\usb#vid_1209&pid_0001#21000001#{09799e2d-b78a-4e7d-8f88-c2c2138414f0}"));
    EXPECT_TRUE(bus.open(paths[0].toLower()));  // paths compare without regard to case
}

TEST_F(UsbBusTest, ProbeFindsEachPathOnlyForItsKind)
{
    const QStringList paths = bus.enumerateInterfaces(masterInterfaceGuid());
    // Kind wanted for each path in enumeration order. Of the nine combinations tried, just (0, 3),
    // (1, 2) and (2, 1) may succeed.
    const int expectedKind[] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) {
        for (int kind = 1; kind <= 3; ++kind) {
            const auto p = probe(bus, paths[i], kind);
            EXPECT_EQ(p.has_value(), kind == expectedKind[i]) << i << " kind " << kind;
        }
    }
    const auto p = probe(bus, paths[0], 3);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->serial, QStringLiteral("21000001"));
    EXPECT_EQ(p->vid, 0x1209);
    EXPECT_EQ(p->in, 0x81);
    EXPECT_EQ(p->out, 0x01);
}

TEST_F(UsbBusTest, ProbeKnobsEachBreakOneCheck)
{
    struct Case {
        const char* what;
        std::function<void(UsbKnobs&)> set;
        int kind;
        bool found;
    };
    // Each row moves one knob away from its default. The rows that expect true show what the probe
    // does not judge: the vendor and product ids, the case of the mode name, and the in pipe's
    // number as long as bit 0x80 is set, as in 0xF8.
    const Case cases[] = {
        {"device descriptor of 8 bytes", [](UsbKnobs& k) { k.deviceDescriptorLength = 8; }, 3, false},
        {"descriptor type not 1", [](UsbKnobs& k) { k.deviceDescriptorType = 5; }, 3, false},
        {"two configurations", [](UsbKnobs& k) { k.configurations = 2; }, 3, false},
        {"configuration header not 9 bytes", [](UsbKnobs& k) { k.configHeaderLength = 7; }, 3, false},
        {"two interfaces", [](UsbKnobs& k) { k.interfaces = 2; }, 3, false},
        {"a string read fails", [](UsbKnobs& k) { k.failString = 2; }, 3, false},
        {"interface type not 4", [](UsbKnobs& k) { k.interfaceType = 5; }, 3, false},
        {"no endpoints", [](UsbKnobs& k) { k.endpoints = 0; }, 3, false},
        {"bulk in only", [](UsbKnobs& k) { k.pipes = UsbKnobs::Pipes::InOnly; }, 3, false},
        {"bulk out only", [](UsbKnobs& k) { k.pipes = UsbKnobs::Pipes::OutOnly; }, 3, false},
        {"interrupt pipes", [](UsbKnobs& k) { k.pipes = UsbKnobs::Pipes::Interrupt; }, 3, false},
        {"1WIRE offered for kind 3", [](UsbKnobs& k) { k.serialString = QStringLiteral("1WIRE"); }, 3, false},
        {"MANCH5 offered for kind 2", [](UsbKnobs& k) { k.serialString = QStringLiteral("MANCH5"); }, 2, false},
        {"manch5 for kind 1", [](UsbKnobs& k) { k.serialString = QStringLiteral("manch5"); }, 1, true},
        {"vendor id 0", [](UsbKnobs& k) { k.vendorId = 0; }, 3, true},
        {"product id 0", [](UsbKnobs& k) { k.productId = 0; }, 3, true},
        {"pipe id 0xF8", [](UsbKnobs& k) { k.inPipeId = 0xF8; }, 3, true},
    };
    for (const auto& c : cases) {
        // Fresh knobs for each row, so that the previous row's setting does not carry over.
        UsbKnobs k;
        c.set(k);
        direct->setKnobs(k);
        EXPECT_EQ(probe(bus, direct->path(), c.kind).has_value(), c.found) << c.what;
    }
    UsbKnobs k;
    // With a foreign GUID the device drops out of the listing for the master GUID, leaving the two
    // repeaters.
    k.foreignGuid = true;
    direct->setKnobs(k);
    EXPECT_EQ(bus.enumerateInterfaces(masterInterfaceGuid()).size(), 2);
}

TEST_F(UsbBusTest, IdentityReadOnAllThreePaths)
{
    // Direct.
    auto h = bus.open(direct->path());
    ASSERT_TRUE(h);
    QByteArray r = exchange(*h, readReq(0, 256, 22));
    // A register reply is 5 bytes of framing plus 2 per register: 5 + 22 * 2 = 49. The values
    // start at offset 3.
    ASSERT_EQ(r.size(), 49);
    EXPECT_EQ(be32(r, 3), 0xBE526075u);

    // Behind each repeater: power the line, wait for the boot, then the gauge answers.
    struct Line {
        std::shared_ptr<RepeaterDevice> dev;
        std::uint32_t code;
        int bootMs;
    };
    for (const Line& line : {Line{rep1, 0x90B7F236u, 150}, Line{rep2, 0x0D066D4Au, 400}}) {
        auto hr = bus.open(line.dev->path());
        ASSERT_TRUE(hr);
        r = exchange(*hr, f62Req(0), 38);
        ASSERT_EQ(r.size(), 38);
        EXPECT_EQ(be32(r, 4), kRepeaterTypeCode);  // the repeater answers itself first
        // With the line not powered yet, a read meant for the gauge is refused with 0x0A.
        EXPECT_TRUE(isException(exchange(*hr, readReq(0, 4096, 1)), 0x0A));
        // This write powers the line and starts the gauge's boot, which runs on the bench clock.
        r = exchange(*hr, write16Req(0, 1789, {20302}));
        ASSERT_EQ(r.size(), 8);
        EXPECT_EQ(be32(exchange(*hr, readReq(0, 256, 2)), 3), kRepeaterTypeCode);  // still booting
        // Register 1788 tells the line's state: 3 during the boot, 7 once the gauge answers, and 0
        // when power was never given.
        EXPECT_EQ(regs(exchange(*hr, readReq(0, 1788, 1)))[0], 3);
        bus.clock().advance(line.bootMs);
        EXPECT_EQ(regs(exchange(*hr, readReq(0, 1788, 1)))[0], 7);
        r = exchange(*hr, readReq(0, 256, 22));
        ASSERT_EQ(r.size(), 49);
        EXPECT_EQ(be32(r, 3), line.code);
        // The same locate request that the repeater answered itself before the boot now reaches
        // the gauge.
        r = exchange(*hr, f62Req(0), 38);
        EXPECT_EQ(be32(r, 4), line.code);
        EXPECT_EQ(be32(exchange(*hr, readReq(247, 256, 2)), 3), kRepeaterTypeCode);  // own address
    }
}

TEST_F(UsbBusTest, RepeaterWithoutGaugeRefusesPower)
{
    oneWire->attachGauge(nullptr);
    auto h = bus.open(rep1->path());
    // Twelve tries in a row get the same refusal, 0x0B, and the state register read afterwards is
    // still 0.
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(isException(exchange(*h, write16Req(0, 1789, {20302})), 0x0B));
    EXPECT_EQ(regs(exchange(*h, readReq(0, 1788, 1)))[0], 0);
    EXPECT_EQ(be32(exchange(*h, f62Req(0), 38), 4), kRepeaterTypeCode);
}

TEST_F(UsbBusTest, PlugUnplugSignalsAndPendingRead)
{
    QStringList removed, arrived;
    // Connected without a context object, the lambdas run in the thread that emits, so no event
    // loop is needed here.
    QObject::connect(&bus, &UsbBackend::interfaceRemoved, [&](const QString& p) { removed << p; });
    QObject::connect(&bus, &UsbBackend::interfaceArrived, [&](const QString& p) { arrived << p; });
    const QString path = direct->path();
    auto h = bus.open(path);
    ASSERT_TRUE(h);
    // The unplug comes from a second thread because this one is blocked in readPipe. The limit of
    // 3000 ms there is only a backstop: running into it would give TimedOut instead of NoDevice.
    QThread* t = QThread::create([&] { bus.unplug(path); });
    QByteArray buf(64, '\0');
    std::uint32_t n = 0;
    t->start();
    const UsbResult res = h->readPipe(0x81, buf.data(), 64, 3000, &n);
    // Joined before the thread object is deleted and before the removed list is read, which the
    // other thread may have filled.
    t->wait();
    delete t;
    EXPECT_EQ(res, UsbResult::NoDevice);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0], path);
    EXPECT_FALSE(bus.open(path));
    EXPECT_EQ(bus.enumerateInterfaces(masterInterfaceGuid()).size(), 2);
    // The handle opened before the unplug stays a valid object but answers NoDevice.
    EXPECT_EQ(h->writePipe(0x01, "x", 1, 0, &n), UsbResult::NoDevice);
    bus.plug(path);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0], path);
    EXPECT_TRUE(bus.open(path));
}

TEST_F(UsbBusTest, ReadContract)
{
    auto h = bus.open(direct->path());
    std::uint32_t n = 0;
    // Nothing asked: a read times out with nothing.
    QByteArray buf(64, '\0');
    EXPECT_EQ(h->readPipe(0x81, buf.data(), 64, 5, &n), UsbResult::TimedOut);
    EXPECT_EQ(n, 0u);
    // A short read leaves the rest queued.
    const QByteArray req = readReq(1, 256, 2);
    // Two registers make a reply of 5 + 2 * 2 = 9 bytes: the first read takes 4, the second gets
    // the other 5.
    h->writePipe(0x01, req.constData(), std::uint32_t(req.size()), 0, &n);
    EXPECT_EQ(h->readPipe(0x81, buf.data(), 4, 100, &n), UsbResult::Ok);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(h->readPipe(0x81, buf.data(), 64, 100, &n), UsbResult::Ok);
    EXPECT_EQ(n, 5u);
    // A new request drops a reply nobody read.
    h->writePipe(0x01, req.constData(), std::uint32_t(req.size()), 0, &n);
    // One register gives 7 bytes where the first request gives 9, so the size tells which reply
    // was read.
    const QByteArray req2 = readReq(1, 768, 1);
    h->writePipe(0x01, req2.constData(), std::uint32_t(req2.size()), 0, &n);
    EXPECT_EQ(h->readPipe(0x81, buf.data(), 64, 100, &n), UsbResult::Ok);
    EXPECT_EQ(n, 7u);
    // An abort ends a waiting read. It is sent once the read waits: the bench forgets an abort
    // that finds no read, so a fixed delay could lose it on a slow machine.
    QThread* t = QThread::create([&] {
        // The limit lets this thread end, and the wait below return, even if the read never starts
        // waiting.
        const QDeadlineTimer limit(5000);
        while (direct->waitingReaders() == 0 && !limit.hasExpired()) QThread::yieldCurrentThread();
        h->abortPipe(0x81);
    });
    t->start();
    EXPECT_EQ(h->readPipe(0x81, buf.data(), 64, 3000, &n), UsbResult::Aborted);
    t->wait();
    delete t;
    // Exclusive open.
    UsbKnobs k;
    // The handle h is still open, which is what makes the second open Busy.
    k.exclusiveOpen = true;
    direct->setKnobs(k);
    UsbResult why = UsbResult::Ok;
    EXPECT_FALSE(bus.open(direct->path(), &why));
    EXPECT_EQ(why, UsbResult::Busy);
    // One request for the short read and two for the dropped reply; reads, aborts and opens are
    // not counted.
    EXPECT_EQ(bus.trace().count(TraceEntry::Kind::Request), 3);
}

TEST_F(UsbBusTest, UnplugAfterImageBytes)
{
    TaskWords t{};
    t[0] = t[1] = 0x78;
    t[3] = 1000;
    t[4] = 1;
    t[10] = 1;
    // An empty result means the recording was made; it covers the 600,000 ms, ten minutes, before
    // the bench start.
    ASSERT_TRUE(zw1->preRecord({t}, benchStart() - 600'000, benchStart()).isEmpty());
    const GaugeImage img = zw1->state().images.value(0);
    // The rule matches the block reads of function 61, sub-command 10011, and unplugs the device
    // once 100 image bytes have gone out.
    FaultRule r;
    r.function = 61;
    r.subCommand = 10011;
    r.imageBytes = 100;
    r.action = FaultAction::Unplug;
    bus.faults().add(r);
    auto h = bus.open(direct->path());
    ASSERT_TRUE(h);
    // Selects the image first, its 32-bit address split into high and low word; a zero at offset 2
    // is success.
    ASSERT_EQ(be16(exchange(*h, cmd61Req(1, 10010, {std::uint16_t(img.address >> 16), std::uint16_t(img.address)})), 2), 0);
    int blocks = 0;
    // At most eight blocks of 64. Two blocks are 128 bytes and pass the rule's 100, so the third
    // exchange comes back empty and ends the loop.
    for (std::uint16_t at = 0; at < 512; at += 64) {
        const QByteArray reply = exchange(*h, cmd61Req(1, 10011, {0, at, 0, 64}));
        if (reply.isEmpty()) break;
        ++blocks;
    }
    EXPECT_EQ(blocks, 2);  // the third block finds the device gone
    EXPECT_FALSE(direct->isPlugged());
}
