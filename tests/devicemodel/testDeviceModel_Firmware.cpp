// The firmware update end to end on the virtual bench: the bench's boot loader is the peer, through
// the real link, worker thread and protocol. A good file changes the gauge's software version; a
// flawed file, a loader that never confirms, a bad chunk size and the operator's abort each end with
// their code and leave the old program running; files refused locally send nothing at all.
#include "unitTest_DeviceBench.h"

#include "unitCore_Process.h"
#include "unitDevice_Manager.h"
#include "unitSim_Firmware.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

using namespace benchtest;

namespace {

// The operator at the progress window: clicks "Прервать" once the position has reached `at`, and
// notes what the link's timing was at that moment.
class ClickingProcess : public TNullProcess {
public:
    int clickAt = -1;
    TDevice* link = nullptr;
    int clicks = 0;
    int maximum = -1;
    std::uint16_t readTimeOutSeen = 0;
    void ShowWith(const TProcessParams& p) override
    {
        TNullProcess::ShowWith(p);
        maximum = p.maximum;
        if (link && p.position > 0) readTimeOutSeen = link->TimeOuts().ReadTimeOut();
        if (clickAt >= 0 && p.position >= clickAt && clicks == 0) {
            ++clicks;
            ClickAbort();
        }
    }
};

struct LoaderStats {
    int frames = 0;  // every function-60 request
    int chunks = 0;  // data chunks (command 7)
    QVector<int> chunkBytes;
};

LoaderStats Loader(const vsim::Trace& trace)
{
    LoaderStats s;
    for (const vsim::TraceEntry& e : trace.entries()) {
        if (e.kind != vsim::TraceEntry::Kind::Request || e.bytes.size() < 8 || std::uint8_t(e.bytes[1]) != 60) continue;
        ++s.frames;
        const int cmd = std::uint8_t(e.bytes[2]) << 8 | std::uint8_t(e.bytes[3]);
        if (cmd == 7) {
            ++s.chunks;
            s.chunkBytes.append(std::uint8_t(e.bytes[6]) << 8 | std::uint8_t(e.bytes[7]));
        }
    }
    return s;
}

const std::array<std::uint16_t, 4> kNewVersion{3, 7, 1, 42};

class FirmwareBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        process = std::make_shared<ClickingProcess>();
        services::InstallProcess(process);
        firmware::SetChunkRestMs(10);
        firmware::SetAskAbort({});
        bench = std::make_unique<Bench>();
    }
    void TearDown() override
    {
        bench.reset();
        firmware::SetChunkRestMs(-1);
        firmware::SetAskAbort({});
        services::ReleaseProcess();
    }
    // A firmware file for gauge `m` of the bench with a payload of `payload` bytes.
    QString File(size_t m, int payload, vsim::FirmwareFlaw flaw = vsim::FirmwareFlaw::None,
                 const QString& name = QStringLiteral("fw.bin"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vsim::makeFirmwareFile(Models()[m].typeCode, kNewVersion, 0x12345678, payload, flaw));
        return path;
    }
    std::array<std::uint16_t, 4> Software(size_t m) const { return bench->gauges[m]->state().software; }

    QTemporaryDir dir;
    std::shared_ptr<ClickingProcess> process;
    std::unique_ptr<Bench> bench;
};

}  // namespace

// 1001 bytes in chunks of 512: 512 bytes, then 489 (the last word carries one byte); the position
// after the second confirmation is 1024, which ends the data; the gauge runs the new program.
TEST_F(FirmwareBench, GoodFileIsSentInChunksAndActivated)
{
    bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.loaderChunkBytes = 512; });
    const QString file = File(0, 1001 - 64);
    auto device = MakeDevice(bench->paths[0], ckUSB);
    process->link = device->Link();
    ASSERT_EQ(device->Connect(), 0);
    bench->bus->trace().clear();

    EXPECT_EQ(device->UpdateFirmware(file), firmware::kOk);
    EXPECT_EQ(Software(0), kNewVersion);
    const LoaderStats s = Loader(bench->bus->trace());
    EXPECT_EQ(s.chunkBytes, (QVector<int>{512, 489}));
    EXPECT_EQ(device->Firmware().position, 1024u);
    EXPECT_EQ(device->Firmware().chunkWords, 256u);
    EXPECT_TRUE(device->Firmware().loaderStatus & firmware::kStatusVerified);
    EXPECT_TRUE(device->Firmware().file.isEmpty());  // held only during the update
    EXPECT_EQ(process->maximum, 1001);
    EXPECT_FALSE(process->IsShown());
    // The link is disconnecting so that the gauge can restart; its timing is the class's again.
    ASSERT_TRUE(device->Link());
    EXPECT_EQ(device->Link()->TimeOuts(), device->GetTimeOuts());
}

// Behind a repeater the read time-out is 500 ms while the update runs and the class's value after.
TEST_F(FirmwareBench, RepeaterLinkWaitsLongerDuringTheUpdate)
{
    const QString file = File(3, 3000);
    auto manager = std::make_shared<TConnectDevices>();
    {
        QPointer<TEDevice> device = manager->ConnectType(*TypeOf(vsim::GaugeModel::ZD1));
        ASSERT_TRUE(device);
        ASSERT_EQ(manager->StartDevice(device), 0);
        process->link = device->Link();
        EXPECT_EQ(device->UpdateFirmware(file), firmware::kOk);
        EXPECT_EQ(Software(3), kNewVersion);
        EXPECT_EQ(process->readTimeOutSeen, 500);
        ASSERT_TRUE(device && device->Link());
        EXPECT_EQ(device->Link()->TimeOuts(), device->GetTimeOuts());
        manager->FreeDevice(device);
    }
    manager->Shutdown();
}

// Flawed files go all the way to the loader's check, which refuses them: the old program runs on.
TEST_F(FirmwareBench, FlawedFilesFailTheLoaderCheck)
{
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    for (auto flaw : {vsim::FirmwareFlaw::BadCrc, vsim::FirmwareFlaw::BadType, vsim::FirmwareFlaw::Short}) {
        SCOPED_TRACE(int(flaw));
        const auto before = Software(0);
        const QString file = File(0, 5000, flaw);
        EXPECT_EQ(device->UpdateFirmware(file), firmware::kNoCheck);
        EXPECT_EQ(Software(0), before);
        EXPECT_TRUE(device->status.Any(TEDevice::kConnected));
        EXPECT_EQ(device->Link()->TimeOuts(), device->GetTimeOuts());
    }
}

// A loader that never confirms one of its commands ends the update after the reply-retries count,
// and the new program is never activated.
TEST_F(FirmwareBench, UnconfirmedCommandsEndWithTheirCode)
{
    struct Case {
        const char* name;
        std::uint16_t failCommand;
        int result;
        int chunks;  // data chunks sent (-1: any)
    };
    const Case cases[] = {
        {"no FIRM echo", 4, firmware::kNoBegin, 0},
        {"position never confirmed", 6, firmware::kNoData, 0},
        {"chunk never confirmed", 7, firmware::kNoData, 10},
        {"end of data never confirmed", 8, firmware::kNoData, -1},
        {"check never echoed", 9, firmware::kNoCheck, -1},
        {"check never confirmed", 10, firmware::kNoCheck, -1},
    };
    const QString file = File(0, 3000);
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench->gauges[0]->edit([&](vsim::GaugeState& s) { s.knobs.loaderFailCommand = c.failCommand; });
        const auto before = Software(0);
        bench->bus->trace().clear();
        EXPECT_EQ(device->UpdateFirmware(file), c.result);
        const LoaderStats s = Loader(bench->bus->trace());
        if (c.chunks >= 0) {
            EXPECT_EQ(s.chunks, c.chunks);
        }
        // Bounded: every round of retries is the link's reply-retries count (10) at most.
        EXPECT_LT(s.frames, 400);
        EXPECT_EQ(Software(0), before);
        EXPECT_TRUE(device->status.Any(TEDevice::kConnected));
        EXPECT_EQ(device->Link()->TimeOuts(), device->GetTimeOuts());
    }
}

// A chunk size of 0 (never advancing), one of a single byte (no whole word) or one above the frame
// limit ends the update with -1 before any data goes out.
TEST_F(FirmwareBench, BadChunkSizeEndsBeforeAnyData)
{
    const QString file = File(0, 3000);
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    for (std::int64_t chunk : {0LL, 1LL, 131072LL, 0x7FFFFFFFLL}) {
        SCOPED_TRACE(chunk);
        bench->gauges[0]->edit([&](vsim::GaugeState& s) { s.knobs.loaderChunkBytes = chunk; });
        bench->bus->trace().clear();
        EXPECT_EQ(device->UpdateFirmware(file), firmware::kFailed);
        EXPECT_EQ(Loader(bench->bus->trace()).chunks, 0);
        EXPECT_NE(Software(0), kNewVersion);
    }
}

// Files refused before the update starts: nothing at all goes to the loader.
TEST_F(FirmwareBench, RefusedFilesSendNothing)
{
    struct Case {
        const char* name;
        std::function<QString()> make;
        int result;
    };
    const Case cases[] = {
        {"missing", [&] { return dir.filePath(QStringLiteral("absent.bin")); }, firmware::kNoFile},
        {"a folder", [&] { return dir.path(); }, firmware::kNoFile},
        {"bad magic", [&] { return File(0, 3000, vsim::FirmwareFlaw::BadMagic, QStringLiteral("magic.bin")); },
         firmware::kNotFirmware},
        {"fourth byte differs",
         [&] {
             const QString p = dir.filePath(QStringLiteral("firn.bin"));
             QFile f(p);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray("FIRN") + QByteArray(100, '\0'));
             return p;
         },
         firmware::kNotFirmware},
        {"empty",
         [&] {
             const QString p = dir.filePath(QStringLiteral("empty.bin"));
             QFile f(p);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             return p;
         },
         firmware::kNotFirmware},
        {"larger than the cap",
         [&] {
             const QString p = dir.filePath(QStringLiteral("huge.bin"));
             QFile f(p);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("FIRM");
             EXPECT_TRUE(f.resize(firmware::kMaxFileBytes + 1));  // sparse: nothing is written
             return p;
         },
         firmware::kTooLarge},
    };
    auto device = MakeDevice(bench->paths[0], ckUSB);
    const QString good = File(0, 3000, vsim::FirmwareFlaw::None, QStringLiteral("good.bin"));
    EXPECT_EQ(device->UpdateFirmware(good), firmware::kFailed);  // not connected
    ASSERT_EQ(device->Connect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench->bus->trace().clear();
        EXPECT_EQ(device->UpdateFirmware(c.make()), c.result);
        EXPECT_EQ(Loader(bench->bus->trace()).frames, 0);
        EXPECT_FALSE(process->IsShown());
    }
}

// The operator clicks "Прервать" once the first chunk is confirmed: declining goes on to the end;
// confirming ends with -200, the gauge stays in its loader on the old program, and a second update
// completes.
TEST_F(FirmwareBench, AbortIsAskedAndASecondUpdateCompletes)
{
    bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.loaderChunkBytes = 512; });
    const QString file = File(0, 3000);
    QStringList asked;
    bool answer = false;
    firmware::SetAskAbort([&](const QString& q) {
        asked << q;
        return answer;
    });
    {
        auto device = MakeDevice(bench->paths[0], ckUSB);
        ASSERT_EQ(device->Connect(), 0);
        process->clickAt = 1;
        EXPECT_EQ(device->UpdateFirmware(file), firmware::kOk);
        EXPECT_EQ(asked, QStringList{QStringLiteral("Прервать обновление?")});
        EXPECT_EQ(Software(0), kNewVersion);
    }
    // A fresh bench: the first gauge is restarting on its new program.
    bench.reset();
    bench = std::make_unique<Bench>();
    bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.loaderChunkBytes = 512; });
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    answer = true;
    process->clicks = 0;
    process->clickAt = 1;
    bench->bus->trace().clear();
    EXPECT_EQ(device->UpdateFirmware(file), firmware::kAbandoned);
    const LoaderStats s = Loader(bench->bus->trace());
    EXPECT_GE(s.chunks, 1);
    EXPECT_LT(s.chunks, 6);
    EXPECT_NE(Software(0), kNewVersion);
    EXPECT_FALSE(process->IsShown());
    EXPECT_TRUE(device->status.Any(TEDevice::kConnected));

    process->clickAt = -1;
    EXPECT_EQ(device->UpdateFirmware(file), firmware::kOk);
    EXPECT_EQ(Software(0), kNewVersion);
}

// A loader with its real busy times (erasing after the size, verifying after the check): each
// command waits for its status; the rest after each chunk goes by without an exchange.
TEST_F(FirmwareBench, BusyLoaderIsWaitedFor)
{
    bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.instantBusy = false; });
    firmware::SetChunkRestMs(150);
    const QString file = File(0, 3000);
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    bench->bus->trace().clear();
    EXPECT_EQ(device->UpdateFirmware(file), firmware::kOk);
    EXPECT_EQ(Software(0), kNewVersion);
    // Nothing goes to the loader while it rests after a chunk.
    std::int64_t chunkAt = -1;
    for (const vsim::TraceEntry& e : bench->bus->trace().entries()) {
        if (e.kind != vsim::TraceEntry::Kind::Request || e.bytes.size() < 4 || std::uint8_t(e.bytes[1]) != 60) continue;
        if (chunkAt >= 0) {
            EXPECT_GE(e.atMs - chunkAt, 140);
            chunkAt = -1;
        }
        if (std::uint8_t(e.bytes[3]) == 7) chunkAt = e.atMs;
    }
}

// The rest after each chunk is slept out by the link: the window thread gets a report or two for
// it, not one every protocol period. The window's share of the update is its reports: about two
// per exchange, counted here by a widget of the device.
TEST_F(FirmwareBench, ChunkRestIsSleptOutByTheLink)
{
    struct CountingVidget : TEVidget {
        int updates = 0;
        void UpdateVidget() override { ++updates; }
    } vidget;
    bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.loaderChunkBytes = 512; });
    firmware::SetChunkRestMs(300);
    const QString file = File(0, 3000);
    auto device = MakeDevice(bench->paths[0], ckUSB);
    ASSERT_EQ(device->Connect(), 0);
    device->AddVidget(&vidget);
    bench->bus->trace().clear();
    EXPECT_EQ(device->UpdateFirmware(file), firmware::kOk);
    device->RemoveVidget(&vidget);
    EXPECT_EQ(Software(0), kNewVersion);
    const LoaderStats s = Loader(bench->bus->trace());
    ASSERT_EQ(s.chunks, 6);  // 3064 bytes in chunks of 512
    // Each exchange is reported when done and at the pause after it; each rest adds a few reports
    // (the empty step, its pause), wherever the link's protocol period is.
    EXPECT_LE(vidget.updates, 3 * s.frames + 6 * s.chunks + 10) << s.frames << " loader frames, " << vidget.updates << " reports";
}
