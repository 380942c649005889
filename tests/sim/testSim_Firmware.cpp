// The boot loader driven the way the firmware script drives it: good and broken files, the loader
// opening rule, work mode, and the restart of a direct gauge on the bus.
#include "testSim_Frames.h"

#include "unitSim_VirtualUsbBus.h"

#include "unitCore_DeviceTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace vsim;
using namespace simtest;

namespace {


// Plays the host side of the boot loader protocol against a simulated gauge. Requests are built as
// a command word, a 32-bit argument and optional data words, and sendFile() runs them in the order
// the loader needs: open, ask the chunk size, announce the file, send it piece by piece, then have
// it checked. Command 11, which applies the new firmware, is left to the tests. Most frames go
// straight to GaugeCore with an explicit time; the last test sends its final command over the
// virtual USB bus to watch the gauge drop off and return.
QByteArray loaderReq(std::uint16_t cmd, std::uint32_t arg, const QVector<std::uint16_t>& data = {})
{
    QByteArray b;
    b.append(char(1));
    b.append(char(60));
    putWord(b, cmd);
    putLong(b, arg);
    for (auto w : data) putWord(b, w);
    return frame(b);
}

// The 32-bit value follows the address, function and command word, so it starts at byte 4. Shorter
// replies, such as the 8-byte status, give 0, which matches none of the expected answers.
std::uint32_t echo(const QByteArray& r) { return r.size() >= 10 ? be32(r, 4) : 0; }

// Sends `file` as the firmware script does; the value the loader answers to command 10.
std::uint32_t sendFile(GaugeCore& g, const QByteArray& file, std::int64_t now)
{
    g.handleFrame(loaderReq(0, 0), now);
    // The loader chooses the piece size, 2048 for the ZW1 model below. It must not be zero, or the
    // loop would not advance.
    const std::uint32_t chunk = echo(g.handleFrame(loaderReq(13, 0), now));
    if (echo(g.handleFrame(loaderReq(4, 0x4649524D), now)) != 0x4649524D) return 0;
    g.handleFrame(loaderReq(5, std::uint32_t(file.size())), now);
    for (std::uint32_t pos = 0; pos < std::uint32_t(file.size()); pos += chunk) {
        g.handleFrame(loaderReq(6, pos), now);
        const QByteArray part = file.mid(pos, chunk);
        QVector<std::uint16_t> words;
        for (int i = 0; i < part.size(); i += 2)
            words.append(std::uint16_t((std::uint8_t(part[i]) << 8) | (i + 1 < part.size() ? std::uint8_t(part[i + 1]) : 0)));
        // The argument is the true byte count, because an odd last byte is padded with a zero to
        // fill its word.
        if (echo(g.handleFrame(loaderReq(7, std::uint32_t(part.size()), words), now)) != 0x44415441) return 0;
    }
    g.handleFrame(loaderReq(8, 0x44415441), now);
    g.handleFrame(loaderReq(9, 0x4348434B), now);
    // Returning 0 earlier means the transfer itself was refused, so a nonzero failure code shows
    // that the whole file was taken and rejected only at this check.
    return echo(g.handleFrame(loaderReq(10, 0x4348434B), now));
}

}  // namespace

TEST(SimFirmware, GoodAndBrokenFiles)
{
    const std::array<std::uint16_t, 4> v{1, 5, 0, 9};
    struct Case {
        const char* what;
        FirmwareFlaw flaw;
        std::uint32_t answer;
    };
    const Case cases[] = {{"good", FirmwareFlaw::None, 0x4348434B},
                          {"bad CRC", FirmwareFlaw::BadCrc, 0x4641494C},
                          {"another model", FirmwareFlaw::BadType, 0x4641494C},
                          {"short", FirmwareFlaw::Short, 0x4641494C},
                          {"not FIRM", FirmwareFlaw::BadMagic, 0x4641494C}};
    for (const auto& c : cases) {
        GaugeCore g(GaugeModel::ZD2, 0);
        // sendFile() passes the same time with every frame, so a timed erase would never finish
        // during the transfer.
        g.edit([](GaugeState& s) { s.knobs.instantBusy = true; });
        const QByteArray file = makeFirmwareFile(g.state().typeCode, v, 777, 1001, c.flaw);
        EXPECT_EQ(sendFile(g, file, benchStart()), c.answer) << c.what;
        const QByteArray r = g.handleFrame(loaderReq(11, 0x55504454), benchStart());
        if (c.flaw == FirmwareFlaw::None) {
            EXPECT_EQ(echo(r), 0x55504454u);
            EXPECT_EQ(g.state().software, v);
            EXPECT_EQ(g.state().softwareDate, 777u);
            EXPECT_TRUE(g.takeReboot());
        } else {
            // Command 11 was sent after the failed check too, and must not install anything: the
            // last version number stays 117 instead of becoming 9.
            EXPECT_EQ(g.state().software[3], 117) << c.what;
        }
    }
}

TEST(SimFirmware, LoaderRules)
{
    GaugeCore g(GaugeModel::ZW1, 0);
    EXPECT_TRUE(isException(g.handleFrame(loaderReq(1, 0), benchStart()), 0x04));  // not opened
    const QByteArray open = g.handleFrame(loaderReq(0, 0), benchStart());
    ASSERT_EQ(open.size(), 6);
    EXPECT_EQ(be16(open, 2), 0);
    const QByteArray st = g.handleFrame(loaderReq(1, 0), benchStart());
    ASSERT_EQ(st.size(), 8);
    EXPECT_EQ(be16(st, 4), 1);
    EXPECT_EQ(echo(g.handleFrame(loaderReq(13, 0), benchStart())), 2048u);
    g.handleFrame(loaderReq(5, 4096), benchStart());
    EXPECT_EQ(be16(g.handleFrame(loaderReq(1, 0), benchStart()), 4) & 8, 8);  // erasing
    // Command 5 starts an erase that shows as bit 8 of the status word. It is timed by the passed
    // clock and must be over 300 ms later.
    EXPECT_EQ(be16(g.handleFrame(loaderReq(1, 0), benchStart() + 300), 4) & 8, 0);
    // Idle for over a minute: the session is gone.
    EXPECT_TRUE(isException(g.handleFrame(loaderReq(1, 0), benchStart() + 70'000), 0x04));
    // "FIRM" in work mode.
    g.edit([](GaugeState& s) { s.mode = WorkMode::Waiting; s.tasks = {TaskWords{}}; });
    // The session has expired by now, so it must be opened again before command 4 can be tried.
    // Opening is still possible in work mode; the file announcement gets a different value instead
    // of its echo.
    g.handleFrame(loaderReq(0, 0), benchStart());
    EXPECT_EQ(echo(g.handleFrame(loaderReq(4, 0x4649524D), benchStart())), 0x42555359u);
}

TEST(SimFirmware, DirectGaugeRestartsOffTheBus)
{
    VirtualUsbBus bus;
    bus.clock().setManual(benchStart());
    auto g = std::make_shared<GaugeCore>(GaugeModel::ZW1, 0);
    g->edit([](GaugeState& s) { s.knobs.instantBusy = true; });
    auto dev = bus.addDirectGauge(g);
    auto h = bus.open(dev->path());
    const QByteArray file = makeFirmwareFile(g->state().typeCode, {1, 5, 0, 2}, 1, 300);
    // The file is loaded directly into the core to save time on the bus; only the restart command
    // has to arrive through the pipe.
    ASSERT_EQ(sendFile(*g, file, benchStart()), 0x4348434Bu);
    std::uint32_t n = 0;
    const QByteArray req = loaderReq(11, 0x55504454);
    ASSERT_EQ(h->writePipe(0x01, req.constData(), std::uint32_t(req.size()), 0, &n), UsbResult::Ok);
    QByteArray buf(64, '\0');
    ASSERT_EQ(h->readPipe(0x81, buf.data(), 64, 500, &n), UsbResult::Ok);
    EXPECT_EQ(be32(buf, 4), 0x55504454u);
    QElapsedTimer t;
    t.start();
    bool left = false, back = false;
    while (t.elapsed() < 5000 && !back) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        const int count = int(bus.enumerateInterfaces(masterInterfaceGuid()).size());
        // The device may still be listed on the first polls, so its presence counts as a return
        // only after it has been seen missing.
        if (count == 0) left = true;
        if (left && count == 1) back = true;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(back);
    // This is real time, counted from just after the reply was read, even though the bus clock is
    // set by hand.
    EXPECT_GE(t.elapsed(), 1500);
}
