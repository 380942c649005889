// The real libusb backend on an emulated USB bus (umockdev): the bench's direct gauge and two
// repeaters, plus someone else's device, as sysfs entries and usbfs nodes. libusb enumerates them
// through udev, opens the nodes and drives them with URBs; the frames reach the bench's gauge cores.
// Without libumockdev-preload in the process the tests report a skip with the reason.
#include "emulatedUsbBus.h"

#include "unitPlatform_UsbLibusb.h"
#include "unitSim_Control.h"
#include "unitSim_Frame.h"
#include "unitSim_StateStore.h"
#include "unitSim_VirtualUsbBus.h"

#include "unitCore_DeviceTime.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

// Before main: put the process under umockdev's preload (re-executing it once), or keep the reason.
const QString& PreloadProblem()
{
    // A function-local static, so EnsureUmockdevPreload() runs once, on the first call, and later
    // callers read the same stored reason. An empty reason means the emulation can run.
    static const QString reason = usbemu::EnsureUmockdevPreload();
    return reason;
}
// The left side of || is evaluated first, so the preload check happens during static
// initialisation, while "|| true" makes the stored value true whatever the reason was. Without
// this variable the first call would come only from inside a test.
[[maybe_unused]] const bool g_preloadChecked = !PreloadProblem().isNull() || true;

// The three bench ports follow the order of bench->devices(), which SetUp() places at index + 1. A
// change in that order must be matched here, since the tests use these numbers both for paths and
// for counters().
constexpr int kGaugePort = 1, kOneWirePort = 2, kManchesterPort = 3, kForeignPort = 4;
// USB endpoint addresses: bit 7 gives the direction, the low bits the number. Both pipes are
// endpoint 1, 0x81 towards the host and 0x01 towards the device.
constexpr std::uint8_t kIn = 0x81, kOut = 0x01;

// Builds a register read request: address, function code 3, start and count with the high byte
// first, then the CRC over all of it. ReadRequest(1, 256, 4) starts 01 03 01 00 00 04. The reply
// to it has 13 bytes, 8 of them register data.
QByteArray ReadRequest(std::uint8_t addr, std::uint16_t start, std::uint16_t count)
{
    QByteArray b;
    b.append(char(addr)).append(char(3));
    b.append(char(start >> 8)).append(char(start & 0xFF));
    b.append(char(count >> 8)).append(char(count & 0xFF));
    vsim::appendCrc(b);
    return b;
}

// The instance part is "bus&port" on bus 1, so port 3 gives "1&3". It is the only thing that tells
// the two repeaters apart, as both have product id 0x0002.
QString PathAt(std::uint16_t pid, int port)
{
    return UsbDevicePath(0x1209, pid, QStringLiteral("1&%1").arg(port), UsbMasterInterfaceGuid());
}

// Windows device paths are case-insensitive, so a difference in the case of hex digits or the GUID
// is no mismatch.
bool SamePath(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Gives each test its own bench, emulated bus and libusb backend, so device counters start from
// zero and an injected fault cannot leak into the next test. The order matters: the bench supplies
// the devices, the emulated bus must carry them before the backend starts, and the backend goes
// first at the end.
class LibusbOnEmulatedBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves SetUp() at once and the test body does not run, but TearDown() still
        // does. It then resets pointers that are still null, which does nothing.
        if (!PreloadProblem().isEmpty()) GTEST_SKIP() << "USB emulation unavailable: " << PreloadProblem().toStdString();
        bench = std::make_shared<vsim::VirtualUsbBus>();
        // A fixed moment instead of the host's clock, set before the default bench is built on it.
        bench->clock().setManual(devicetime::toMs(TWallTime{2026, 12, 13, 12, 0, 0, 0}));
        vsim::StateStore::buildDefaultBench(*bench);
        control = std::make_unique<vsim::SimControl>(bench);
        emu = std::make_unique<usbemu::EmulatedUsbBus>();
        ASSERT_TRUE(emu->ok()) << emu->error().toStdString();
        const auto devices = bench->devices();
        // The loop below indexes 0 to 2, so another count has to stop SetUp() here.
        ASSERT_EQ(devices.size(), 3);
        // Devices 0, 1 and 2 go to ports 1, 2 and 3. They are not announced, because the backend
        // is created later and finds them by enumeration.
        for (int i = 0; i < 3; ++i) emu->addBenchDevice(devices[i], i + 1);
        emu->addForeignDevice(0x0483, 0x5740, kForeignPort);
        // The add calls return nothing, so ok() is asked once more after them.
        ASSERT_TRUE(emu->ok()) << emu->error().toStdString();
        backend = CreateLibusbBackend(DefaultUsbAllowedDevices());
        ASSERT_TRUE(backend->isAvailable()) << backend->lastError().toStdString();
    }
    void TearDown() override
    {
        backend.reset();  // libusb lets go of the nodes before the testbed goes
        emu.reset();
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed open
    // therefore still returns, possibly with a null handle, and callers must check it before use.
    // The result starts as IoError so that an open which never sets it fails the check.
    std::unique_ptr<UsbDeviceHandle> Open(std::uint16_t pid, int port)
    {
        UsbResult r = UsbResult::IoError;
        auto h = backend->open(PathAt(pid, port), &r);
        EXPECT_EQ(r, UsbResult::Ok);
        return h;
    }

    // One request written, the whole reply read.
    QByteArray Exchange(UsbDeviceHandle& h, const QByteArray& request, UsbResult* readResult = nullptr)
    {
        std::uint32_t n = 0;
        EXPECT_EQ(h.writePipe(kOut, request.constData(), std::uint32_t(request.size()), 1000, &n), UsbResult::Ok);
        EXPECT_EQ(n, std::uint32_t(request.size()));
        // The buffer is larger than the replies the tests ask for, so a read has to end on a short
        // packet and not on a full buffer.
        QByteArray buf(512, '\x5A');
        const UsbResult r = h.readPipe(kIn, buf.data(), 512, 2000, &n);
        // Without readResult the outcome of the read is dropped and the caller sees only the bytes
        // that were counted.
        if (readResult) *readResult = r;
        return buf.left(int(n));
    }

    // Members are destroyed in reverse order, so the backend goes before the emulated bus, and the
    // bus before the bench whose devices it answers for.
    std::shared_ptr<vsim::VirtualUsbBus> bench;
    std::unique_ptr<vsim::SimControl> control;
    std::unique_ptr<usbemu::EmulatedUsbBus> emu;
    std::shared_ptr<UsbBackend> backend;
};

}  // namespace

TEST_F(LibusbOnEmulatedBus, EnumeratesTheAllowedPairsOnlyAndNeverOpensTheForeignDevice)
{
    const QStringList paths = backend->enumerateInterfaces(UsbMasterInterfaceGuid());
    ASSERT_EQ(paths.size(), 3) << paths.join(QLatin1Char(' ')).toStdString();
    // With exactly three paths listed and three distinct ones expected, finding each of these
    // proves the sets equal. The order of the listing is left open.
    const QString expected[] = {PathAt(0x0001, kGaugePort), PathAt(0x0002, kOneWirePort), PathAt(0x0002, kManchesterPort)};
    static const QRegularExpression windowsForm(
        QStringLiteral("^\\\\\\\\\\?\\\\usb#vid_[0-9a-f]{4}&pid_[0-9a-f]{4}#[^#]+#\\{[0-9a-f-]{36}\\}$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& want : expected) {
        EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [&](const QString& p) { return SamePath(p, want); }))
            << want.toStdString();
    }
    for (const QString& p : paths) EXPECT_TRUE(windowsForm.match(p).hasMatch()) << p.toStdString();
    // Another interface class lists nothing.
    EXPECT_TRUE(backend->enumerateInterfaces(TEGUID(0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8})).isEmpty());

    // Opening every enumerated path, and the path the foreign device would have, never touches it.
    for (const QString& p : paths) {
        UsbResult r = UsbResult::IoError;
        EXPECT_TRUE(backend->open(p, &r)) << p.toStdString();
    }
    // Starts as Ok so that the NotFound below has to come from the call itself.
    UsbResult r = UsbResult::Ok;
    EXPECT_FALSE(backend->open(UsbDevicePath(0x0483, 0x5740, QStringLiteral("1&4"), UsbMasterInterfaceGuid()), &r));
    EXPECT_EQ(r, UsbResult::NotFound);
    // Neither enumeration nor the refused open may touch the node: a single open or ioctl on the
    // foreign port would show in these counters.
    EXPECT_EQ(emu->counters(kForeignPort).opens.load(), 0);
    EXPECT_EQ(emu->counters(kForeignPort).ioctls.load(), 0);
    // Not a Windows-form path at all.
    EXPECT_FALSE(backend->open(QStringLiteral("/dev/bus/usb/001/002"), &r));
    // A malformed path is told apart from a well-formed one that leads to no allowed device, which
    // gave NotFound above.
    EXPECT_EQ(r, UsbResult::InvalidArgument);
}

TEST_F(LibusbOnEmulatedBus, OpenClaimsInterfaceZeroAndDescribesThePipesTheProbeAsksFor)
{
    struct Case {
        std::uint16_t pid;
        int port;
        const char* serial;
    } cases[] = {{0x0001, kGaugePort, "21000001"}, {0x0002, kOneWirePort, "1WIRE"}, {0x0002, kManchesterPort, "MANCH5"}};
    // The three devices run through the same checks. Each has its own counters by port, so the
    // expected claim and release counts stay at one per case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        auto h = Open(c.pid, c.port);
        ASSERT_TRUE(h);
        EXPECT_TRUE(SamePath(h->path(), PathAt(c.pid, c.port)));
        EXPECT_EQ(emu->counters(c.port).claims.load(), 1);

        std::uint8_t dev[18] = {};
        std::uint32_t n = 0;
        ASSERT_EQ(h->getDescriptor(UsbDescriptorType::Device, 0, 0, dev, 18, &n), UsbResult::Ok);
        EXPECT_EQ(n, 18u);
        EXPECT_EQ(dev[1], 1);
        // Descriptor words are little-endian: the vendor id in bytes 8 and 9 is stored as 09 12
        // and reads back as 0x1209. The product id follows in bytes 10 and 11.
        EXPECT_EQ(dev[8] | dev[9] << 8, 0x1209);
        EXPECT_EQ(dev[10] | dev[11] << 8, c.pid);
        // A shorter request gets the head only.
        std::uint8_t head[8] = {};
        ASSERT_EQ(h->getDescriptor(UsbDescriptorType::Device, 0, 0, head, 8, &n), UsbResult::Ok);
        // The count must be what was delivered, not the descriptor's full 18 bytes.
        EXPECT_EQ(n, 8u);
        // The serial string, language 0 as the probe asks, then US English.
        for (std::uint16_t lang : {std::uint16_t(0), std::uint16_t(0x0409)}) {
            std::uint8_t s[64] = {};
            ASSERT_EQ(h->getDescriptor(UsbDescriptorType::String, 3, lang, s, sizeof s, &n), UsbResult::Ok);
            ASSERT_GE(n, 2u);
            // The first byte of a string descriptor is its own length, the two header bytes
            // included, so it must equal the count returned.
            ASSERT_EQ(s[0], n);
            QString text;
            // The text is UTF-16LE after the two header bytes, and taking the low byte of each
            // unit is enough for these ASCII serials. "1WIRE" has n = 12, so i runs 2, 4, 6, 8,
            // 10. The i + 1 < n test keeps a stray odd byte out.
            for (std::uint32_t i = 2; i + 1 < n; i += 2) text += QLatin1Char(char(s[i]));
            EXPECT_EQ(text, QString::fromLatin1(c.serial));
        }
        // A descriptor the device does not have: it stalls the request.
        std::uint8_t none[16];
        // A stalled control request comes back as NotFound, whereas a stalled bulk read is an
        // IoError (see AStalledInPipeIsAnErrorNotData).
        EXPECT_EQ(h->getDescriptor(0x0F, 0, 0, none, sizeof none, &n), UsbResult::NotFound);

        UsbInterfaceSettings s;
        ASSERT_EQ(h->queryInterfaceSettings(0, &s), UsbResult::Ok);
        EXPECT_EQ(s.length, 9);
        EXPECT_EQ(s.descriptorType, 4);
        EXPECT_EQ(s.numEndpoints, 2);
        EXPECT_EQ(s.interfaceClass, 0xFF);
        // Only alternate setting 0 exists. Asking past the end gives NotFound, as it does for pipe
        // index 2 below.
        EXPECT_EQ(h->queryInterfaceSettings(1, &s), UsbResult::NotFound);
        UsbPipeInfo in, out, past;
        ASSERT_EQ(h->queryPipe(0, 0, &in), UsbResult::Ok);
        ASSERT_EQ(h->queryPipe(0, 1, &out), UsbResult::Ok);
        EXPECT_EQ(h->queryPipe(0, 2, &past), UsbResult::NotFound);
        EXPECT_EQ(in.pipeType, UsbPipeType::Bulk);
        EXPECT_EQ(in.pipeId, kIn);
        EXPECT_EQ(in.maximumPacketSize, 64);
        EXPECT_EQ(out.pipeType, UsbPipeType::Bulk);
        EXPECT_EQ(out.pipeId, kOut);

        h->close();
        // close() must give interface 0 back exactly once. The handle object lives on, and
        // operations on it then report NoDevice.
        EXPECT_EQ(emu->counters(c.port).releases.load(), 1);
        EXPECT_EQ(h->getDescriptor(UsbDescriptorType::Device, 0, 0, dev, 18, &n), UsbResult::NoDevice);
        h->close();  // twice is harmless
    }
}

TEST_F(LibusbOnEmulatedBus, WritesAFrameAndReadsTheGaugesReplyThroughUrbs)
{
    auto h = Open(0x0001, kGaugePort);
    ASSERT_TRUE(h);
    // Registers 256..259: type code and serial, 8 data bytes.
    UsbResult r = UsbResult::IoError;
    // The result is initialised to a failure, so Ok has to be written by the read inside
    // Exchange().
    const QByteArray reply = Exchange(*h, ReadRequest(1, 256, 4), &r);
    ASSERT_EQ(r, UsbResult::Ok);
    ASSERT_EQ(reply.size(), 13);  // a short packet ends the 512-byte read: only what came is counted
    EXPECT_TRUE(vsim::crcOk(reply));
    EXPECT_EQ(std::uint8_t(reply[1]), 3);
    // Register data starts at byte 3, two bytes per register, so registers 258 and 259 lie in
    // bytes 7 to 10: 01 40 6F 41 is 21000001. The uint8_t casts stop sign extension of char, and
    // the top byte is widened before its shift by 24.
    const std::uint32_t serial = std::uint32_t(std::uint8_t(reply[7])) << 24 | std::uint8_t(reply[8]) << 16 |
                                 std::uint8_t(reply[9]) << 8 | std::uint8_t(reply[10]);
    EXPECT_EQ(serial, 21000001u);
    // The frames went through the bench's gauge.
    bool seen = false;
    // The right answer alone does not show which way it came; the trace must hold the very bytes
    // that were sent.
    for (const auto& e : bench->trace().entries())
        if (e.kind == vsim::TraceEntry::Kind::Request && e.bytes == ReadRequest(1, 256, 4)) seen = true;
    EXPECT_TRUE(seen);
}

TEST_F(LibusbOnEmulatedBus, ShortAndOverlongRepliesNeverOverrunTheCallersBuffer)
{
    auto h = Open(0x0001, kGaugePort);
    ASSERT_TRUE(h);
    std::uint32_t n = 0;
    const QByteArray req = ReadRequest(1, 256, 4);  // a 13-byte reply

    // The device hands 4 bytes (a short packet), then the rest in the next transfer.
    emu->counters(kGaugePort).chopNextIn = 4;
    // The chop limit is set before the write, so it is in place by the time the read submits its
    // URB.
    ASSERT_EQ(h->writePipe(kOut, req.constData(), std::uint32_t(req.size()), 1000, &n), UsbResult::Ok);
    QByteArray buf(100, '\x5A');
    ASSERT_EQ(h->readPipe(kIn, buf.data(), 100, 2000, &n), UsbResult::Ok);
    EXPECT_EQ(n, 4u);
    // The 96 bytes after the 4 counted ones must keep their fill: the backend may not write beyond
    // what it reports.
    EXPECT_EQ(buf.mid(4), QByteArray(96, '\x5A'));
    QByteArray rest(100, '\x5A');
    ASSERT_EQ(h->readPipe(kIn, rest.data(), 100, 2000, &n), UsbResult::Ok);
    // 13 - 4 = 9: the rest of the reply stays queued in the device and is not lost with the short
    // packet. The CRC then holds only over both pieces joined in order.
    EXPECT_EQ(n, 9u);
    EXPECT_TRUE(vsim::crcOk(buf.left(4) + rest.left(9)));

    // A 5-byte read of a 13-byte reply: the transfer is a whole packet inside, 5 bytes come out.
    ASSERT_EQ(h->writePipe(kOut, req.constData(), std::uint32_t(req.size()), 1000, &n), UsbResult::Ok);
    // The buffer is 16 bytes although only 5 are offered to the read, so an overrun would land in
    // the 11 bytes checked below instead of in foreign memory.
    QByteArray small(16, '\x5A');
    ASSERT_EQ(h->readPipe(kIn, small.data(), 5, 2000, &n), UsbResult::Ok);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(small.mid(5), QByteArray(11, '\x5A'));
    EXPECT_EQ(small.left(3), buf.left(3));
}

TEST_F(LibusbOnEmulatedBus, AWithheldReplyTimesOutAndTheUrbIsDiscardedBeforeTheCallReturns)
{
    auto h = Open(0x0002, kOneWirePort);
    ASSERT_TRUE(h);
    vsim::FaultRule rule;
    rule.action = vsim::FaultAction::DropReply;
    // Must be in place before the request is written. The Exchange() at the end of this test sends
    // the same request and expects a reply, so it relies on the rule being used up by one dropped
    // reply.
    control->injectFault(rule);
    std::uint32_t n = 0;
    const QByteArray req = ReadRequest(247, 1788, 1);  // the repeater's own status register
    ASSERT_EQ(h->writePipe(kOut, req.constData(), std::uint32_t(req.size()), 1000, &n), UsbResult::Ok);
    QByteArray buf(64, '\x5A');
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(h->readPipe(kIn, buf.data(), 64, 300, &n), UsbResult::TimedOut);
    // 10 ms less than the 300 ms asked for, to allow for timer granularity. The upper bound is
    // wide so that a loaded machine does not fail the test.
    EXPECT_GE(t.elapsed(), 290);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(emu->counters(kOneWirePort).discards.load(), 1);  // cancelled, and the cancel completed
    // Nothing may be written into the caller's buffer by a read that timed out.
    EXPECT_EQ(buf, QByteArray(64, '\x5A'));
    // Time 0: only what is already there.
    EXPECT_EQ(h->readPipe(kIn, buf.data(), 64, 0, &n), UsbResult::TimedOut);
    // The pipe works on afterwards.
    UsbResult r = UsbResult::IoError;
    // Shows that the discarded URB left nothing behind that could swallow or corrupt the next
    // reply.
    const QByteArray reply = Exchange(*h, req, &r);
    EXPECT_EQ(r, UsbResult::Ok);
    EXPECT_TRUE(vsim::crcOk(reply));
}

TEST_F(LibusbOnEmulatedBus, AbortFromAnotherThreadEndsAWaitingRead)
{
    auto h = Open(0x0002, kManchesterPort);
    ASSERT_TRUE(h);
    vsim::FaultRule rule;
    rule.action = vsim::FaultAction::DropReply;
    control->injectFault(rule);
    std::uint32_t n = 0;
    const QByteArray req = ReadRequest(247, 1788, 1);
    ASSERT_EQ(h->writePipe(kOut, req.constData(), std::uint32_t(req.size()), 1000, &n), UsbResult::Ok);
    QElapsedTimer t;
    t.start();
    // The read blocks, so it gets a thread of its own. The count starts at 7 so that the 0
    // expected later must have been written by readPipe(). The lambda uses h by reference; the
    // future is declared after h and its destructor waits for the thread, so h outlives the read
    // even if the test returns early.
    auto reader = std::async(std::launch::async, [&] {
        QByteArray buf(64, '\0');
        std::uint32_t got = 7;
        const UsbResult res = h->readPipe(kIn, buf.data(), 64, 5000, &got);
        return std::make_pair(res, got);
    });
    // Abort until the read has ended (an abort with nothing pending is not remembered).
    while (reader.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) h->abortPipe(kIn);
    const auto [res, got] = reader.get();
    EXPECT_EQ(res, UsbResult::Aborted);
    EXPECT_EQ(got, 0u);
    // Well under the read's own 5000 ms limit, so the abort ended it and not the timeout.
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_GE(emu->counters(kManchesterPort).discards.load(), 1);
}

TEST_F(LibusbOnEmulatedBus, AStalledInPipeIsAnErrorNotData)
{
    auto h = Open(0x0001, kGaugePort);
    ASSERT_TRUE(h);
    // Counts bulk IN URBs only, so the write below passes and the stall hits the first read.
    emu->counters(kGaugePort).stallNextIn = 1;
    std::uint32_t n = 9;
    const QByteArray req = ReadRequest(1, 256, 4);
    ASSERT_EQ(h->writePipe(kOut, req.constData(), std::uint32_t(req.size()), 1000, &n), UsbResult::Ok);
    QByteArray buf(64, '\x5A');
    // The stall must report a zero count, not bytes left over from the write, whose count went
    // into the same variable.
    EXPECT_EQ(h->readPipe(kIn, buf.data(), 64, 1000, &n), UsbResult::IoError);
    EXPECT_EQ(n, 0u);
    // The reply is still waiting in the device.
    ASSERT_EQ(h->readPipe(kIn, buf.data(), 64, 1000, &n), UsbResult::Ok);
    EXPECT_EQ(n, 13u);
}

TEST_F(LibusbOnEmulatedBus, ADeviceUnpluggedDuringAReadEndsItWithNoDevice)
{
    auto h = Open(0x0001, kGaugePort);
    ASSERT_TRUE(h);
    vsim::FaultRule rule;
    rule.action = vsim::FaultAction::DropReply;
    // Withholding the reply keeps the read pending, so the removal meets a URB that is really
    // waiting.
    control->injectFault(rule);
    std::uint32_t n = 0;
    const QByteArray req = ReadRequest(1, 256, 4);
    ASSERT_EQ(h->writePipe(kOut, req.constData(), std::uint32_t(req.size()), 1000, &n), UsbResult::Ok);
    QElapsedTimer t;
    t.start();
    auto reader = std::async(std::launch::async, [&] {
        QByteArray buf(64, '\0');
        std::uint32_t got = 7;
        const UsbResult res = h->readPipe(kIn, buf.data(), 64, 5000, &got);
        return std::make_pair(res, got);
    });
    // Gives the reader thread time to submit its URB. If the removal came first, the test would
    // cover a read on a device already gone, not one interrupted.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    emu->remove(kGaugePort);
    // The wait is shorter than the read's 5000 ms timeout, so a read that merely timed out cannot
    // pass for one ended by the removal.
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(4000)), std::future_status::ready)
        << "the read did not end when the device went";
    const auto [res, got] = reader.get();
    EXPECT_EQ(res, UsbResult::NoDevice);
    EXPECT_EQ(got, 0u);
    EXPECT_LT(t.elapsed(), 4000);
    // Afterwards: the device is gone for every operation, and no longer listed.
    EXPECT_EQ(h->writePipe(kOut, req.constData(), std::uint32_t(req.size()), 500, &n), UsbResult::NoDevice);
    h->close();
    const QStringList paths = backend->enumerateInterfaces(UsbMasterInterfaceGuid());
    // The two repeaters remain. The foreign device was never in this list.
    EXPECT_EQ(paths.size(), 2) << paths.join(QLatin1Char(' ')).toStdString();
    UsbResult r = UsbResult::Ok;
    EXPECT_FALSE(backend->open(PathAt(0x0001, kGaugePort), &r));
}

TEST_F(LibusbOnEmulatedBus, HotplugReportsArrivalAndRemovalOfAllowedDevicesWithOnePath)
{
    // Guards both lists: the slots are direct connections, so they run on whichever thread emits
    // the signal, while the test thread polls. A queued connection would need an event loop, and
    // this test runs none.
    std::mutex lock;
    QStringList arrived, removed;
    QObject::connect(backend.get(), &UsbBackend::interfaceArrived, backend.get(),
                     [&](const QString& p) { std::lock_guard g(lock); arrived << p; }, Qt::DirectConnection);
    QObject::connect(backend.get(), &UsbBackend::interfaceRemoved, backend.get(),
                     [&](const QString& p) { std::lock_guard g(lock); removed << p; }, Qt::DirectConnection);
    ASSERT_TRUE(backend->startNotifications()) << "libusb reports no hotplug support here";
    EXPECT_TRUE(backend->startNotifications());  // idempotent
    // Polls for up to 4 s until the list has at least count entries. The lock is taken only for
    // the size check and released before the sleep, so that a slot can get in to append.
    auto waitFor = [&](QStringList& list, int count) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 4000) {
            {
                std::lock_guard g(lock);
                if (list.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    // Devices present at the start are not arrivals.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard g(lock);
        // A failure here does not end the test, so the list is cleared afterwards to keep the
        // later count of one meaningful.
        EXPECT_TRUE(arrived.isEmpty()) << arrived.join(QLatin1Char(' ')).toStdString();
        arrived.clear();
    }
    // A new gauge on port 5 and a foreign device on port 6.
    auto added = bench->addDirectGauge(std::make_shared<vsim::GaugeCore>(vsim::GaugeModel::ZW1, 8), true);
    // Plugged in before the gauge, so a wrong report of it has every chance to be in the list by
    // the time the gauge's arrival is seen.
    emu->addForeignDevice(0x0403, 0x6001, 6, true);
    emu->addBenchDevice(added, 5, true);
    ASSERT_TRUE(waitFor(arrived, 1));
    // waitFor() returns at the first entry. The extra time lets a duplicate or a foreign arrival
    // turn up before the list is checked for exactly one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard g(lock);
        ASSERT_EQ(arrived.size(), 1) << arrived.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(SamePath(arrived[0], PathAt(0x0001, 5))) << arrived[0].toStdString();
    }
    EXPECT_TRUE(backend->enumerateInterfaces(UsbMasterInterfaceGuid()).contains(arrived[0], Qt::CaseInsensitive));
    EXPECT_EQ(emu->counters(6).opens.load(), 0);

    emu->remove(6);
    emu->remove(5);
    ASSERT_TRUE(waitFor(removed, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Held to the end of the test body, and so released before TearDown() destroys the backend.
    std::lock_guard g(lock);
    ASSERT_EQ(removed.size(), 1) << removed.join(QLatin1Char(' ')).toStdString();
    // Compared exactly, not with SamePath(): a listener can then use the arrival string as a key
    // to find the device on removal.
    EXPECT_EQ(removed[0], arrived[0]);  // the same string for both
}

// ---- The CLI's road on the emulated bus -----------------------------------------------------------
// vorlane-cli runs as a child process under the preload (UMOCKDEV_DIR names this process's testbed)
// with its default backend, libusb; this process answers for the bench's devices.
#if defined(VORLANE_CLI_PATH) && defined(VORLANE_SIM_TOOL_PATH)

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The code stays -1 when the program did not start, did not finish in time or crashed, so 0 means
// a normal, successful exit.
struct ToolRun {
    int code = -1;
    QByteArray out, err;
};

ToolRun RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    // False both when the program could not be started and when 60 s ran out; errorString() is
    // read before kill() so that it names the first cause. The call blocks this thread, so the
    // emulated bus has to answer the child from another one.
    if (!p.waitForFinished(60000)) {
        r.err = (program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") + p.errorString()).toUtf8();
        p.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // Puts the command line into the output, so a failed assertion names the step, and a failing
    // tool that printed nothing still yields a non-empty text.
    if (r.code != 0) r.err += "\n(" + program.toUtf8() + ' ' + args.join(QLatin1Char(' ')).toUtf8() + ')';
    return r;
}

// Copies files only, so empty directories are not carried over. It stops at the first file that
// cannot be copied, which includes a target that already exists. A source directory that is
// missing yields no files and still returns true.
bool CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(f);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(f, target)) return false;
    }
    return true;
}

// Every file under `root`, by its path relative to it.
QMap<QString, QByteArray> FilesUnder(const QString& root)
{
    // A QMap keeps its keys sorted, so two trees can be compared by keys() whatever order the disk
    // lists them in. A file that cannot be opened is left out.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) files.insert(QDir(root).relativeFilePath(f.fileName()), f.readAll());
    }
    return files;
}

}  // namespace

TEST(CliRoadOnEmulatedBus, DevicesStatusAndDownloadThroughLibusbStoreWhatTheVirtualRoadStores)
{
    if (!PreloadProblem().isEmpty()) GTEST_SKIP() << "USB emulation unavailable: " << PreloadProblem().toStdString();
    const QString cli = QStringLiteral(VORLANE_CLI_PATH), sim = QStringLiteral(VORLANE_SIM_TOOL_PATH);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("A.json")), b = dir.filePath(QStringLiteral("B.json"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("UMOCKDEV_DIR"));  // an earlier test's testbed: the bench road needs none
    env.insert(QStringLiteral("VORLANE_ROOT"), dir.filePath(QStringLiteral("prep")));
    // An empty string on success, otherwise all the tool's output. Comparing it with "" makes
    // gtest print that output when a step fails.
    auto ok = [](const ToolRun& r) { return r.code == 0 ? std::string() : QByteArray(r.out + r.err).toStdString(); };

    // One bench with two hours of history in the direct gauge, kept twice.
    const QString scheme = dir.filePath(QStringLiteral("road.ini"));
    // The steps build on one another: reset writes the bench file, the scheme is created and then
    // written to device 0, and only then is history recorded.
    ASSERT_EQ(ok(RunTool(sim, {QStringLiteral("--bench=") + a, QStringLiteral("reset")}, env)), "");
    ASSERT_EQ(ok(RunTool(cli, {QStringLiteral("scheme"), QStringLiteral("new"), scheme, QStringLiteral("--kind=wellhead"),
                               QStringLiteral("--period=1"), QStringLiteral("--unit=min"), QStringLiteral("--name=road")}, env)), "");
    ASSERT_EQ(ok(RunTool(cli, {QStringLiteral("scheme"), QStringLiteral("write"), scheme, QStringLiteral("--virtual=") + a,
                               QStringLiteral("--device=0")}, env)), "");
    ASSERT_EQ(ok(RunTool(sim, {QStringLiteral("--bench=") + a, QStringLiteral("pre-record"), QStringLiteral("21000001"),
                               QStringLiteral("--hours=2")}, env)), "");
    // Copied after the recording and before any download, so both roads start from the same state
    // and whatever the first download changes in A cannot reach B. The .images directory belongs
    // to the bench file and must go with it.
    ASSERT_TRUE(QFile::copy(a, b));
    ASSERT_TRUE(CopyTree(a + QStringLiteral(".images"), b + QStringLiteral(".images")));

    // The virtual road.
    const QString rootV = dir.filePath(QStringLiteral("rootV")), rootL = dir.filePath(QStringLiteral("rootL"));
    // Each road stores under its own root, so the results can be set side by side afterwards.
    env.insert(QStringLiteral("VORLANE_ROOT"), rootV);
    const ToolRun v = RunTool(cli, {QStringLiteral("download"), QStringLiteral("--all"), QStringLiteral("--virtual=") + a,
                                QStringLiteral("--device=0"), QStringLiteral("--json")}, env);
    ASSERT_EQ(ok(v), "");

    // The libusb road: the copy of the bench served on the emulated bus.
    auto bench = std::make_shared<vsim::VirtualUsbBus>();
    QString error;
    ASSERT_TRUE(vsim::StateStore(b).load(*bench, &error)) << error.toStdString();
    // Must stay alive until the last child has finished: the children's USB traffic is answered
    // from here.
    usbemu::EmulatedUsbBus emu;
    ASSERT_TRUE(emu.ok()) << emu.error().toStdString();
    const auto devices = bench->devices();
    ASSERT_EQ(devices.size(), 3);
    for (int i = 0; i < 3; ++i) emu.addBenchDevice(devices[i], i + 1);
    QProcessEnvironment envL = env;
    envL.insert(QStringLiteral("VORLANE_ROOT"), rootL);
    // Leads the child to this testbed; the earlier runs had the variable removed and worked on the
    // bench file directly.
    envL.insert(QStringLiteral("UMOCKDEV_DIR"), emu.rootDir());
    // Keeps a value from the surrounding shell from reaching the child.
    envL.remove(QStringLiteral("VORLANE_USB_DEVICES"));

    const ToolRun list = RunTool(cli, {QStringLiteral("devices"), QStringLiteral("--json")}, envL);
    ASSERT_EQ(ok(list), "");
    for (const char* serial : {"21000001", "21000002", "21000003"}) EXPECT_TRUE(list.out.contains(serial)) << list.out.toStdString();
    // The direct gauge's connection point carries libusb's instance (bus & port), not the bench's.
    const ToolRun points = RunTool(cli, {QStringLiteral("usb"), QStringLiteral("list"), QStringLiteral("--json")}, envL);
    ASSERT_EQ(ok(points), "");
    EXPECT_TRUE(points.out.contains("#1&1#")) << points.out.toStdString();
    const ToolRun status = RunTool(cli, {QStringLiteral("status"), QStringLiteral("--device=0"), QStringLiteral("--json")}, envL);
    ASSERT_EQ(ok(status), "");
    EXPECT_TRUE(status.out.contains("21000001")) << status.out.toStdString();
    const ToolRun l = RunTool(cli, {QStringLiteral("download"), QStringLiteral("--all"), QStringLiteral("--device=0"),
                                QStringLiteral("--json")}, envL);
    ASSERT_EQ(ok(l), "");
    // Matches the JSON text literally, the space after the colon included, so a change in the
    // tool's formatting would fail here.
    EXPECT_TRUE(l.out.contains("\"stored\": 1")) << l.out.toStdString();

    // The same files, byte for byte, apart from the save times.
    const auto filesV = FilesUnder(rootV + QStringLiteral("/Data")), filesL = FilesUnder(rootL + QStringLiteral("/Data"));
    // Two empty trees would compare equal, so the virtual road must have stored something for the
    // comparison to mean anything.
    ASSERT_FALSE(filesV.isEmpty());
    EXPECT_EQ(filesV.keys(), filesL.keys());
    for (auto it = filesV.begin(); it != filesV.end(); ++it) {
        // A file missing on the libusb side has already failed the keys() comparison above, so it
        // is not reported twice.
        if (!filesL.contains(it.key())) continue;
        // Copies, because the save time is blanked in both before they are compared.
        QByteArray x = it.value();
        QByteArray y = filesL.value(it.key());
        // A container file's header carries the moment it was saved (Stamp, bytes 6..9).
        for (QByteArray* f : {&x, &y})
            if (f->startsWith("MSDF") && f->size() >= 10) f->replace(6, 4, QByteArray(4, '\0'));
        // Collects the offsets that differ within the common length, for the failure message only.
        // The comparison itself covers the sizes too, and the message is cut to 400 characters.
        QString where;
        for (int i = 0; i < std::min(x.size(), y.size()); ++i)
            if (x[i] != y[i]) where += QString::number(i) + QLatin1Char(' ');
        EXPECT_TRUE(x == y) << it.key().toStdString() << " differs: sizes " << x.size() << "/" << y.size()
                            << ", bytes " << where.left(400).toStdString();
    }
}

#endif
