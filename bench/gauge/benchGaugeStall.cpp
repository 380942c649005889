// How long the window thread is kept from its event loop while a gauge script runs with the
// gauge's own pacing (100 ms and 50 ms pauses between requests): a 5 ms timer of the window thread
// records the longest gap between its ticks during a scheme write and read-back on a bench gauge
// (ZW1, line emulation off; a download paces only after refused blocks, so it is not measured here). A pause spent
// sleeping in the report handler shows as a gap of its length; one spent in an event loop does not.
// The same for a firmware update (the loader's real busy times, the 500 ms rest after each chunk,
// the program's progress panel showing it), together with the window thread's own CPU time over
// the update.
// Needs a Qt application and private HOME/XDG folders (the driver keeps settings): its own main.
#include "unitTest_GaugeBench.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Device.h"
#include "unitSchemes_Encoding.h"
#include "unitEmbedded_Device_MFD_Firmware.h"
#include "unitProcess.h"
#include "unitSim_Firmware.h"
#include "unitSim_Model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

using namespace gaugetest;

namespace {

std::unique_ptr<Bench> g_bench;

// The longest gap (ms) between two ticks of a 5 ms window-thread timer while `work` runs.
double LongestStallMs(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    timer.start(5);
    work();
    timer.stop();
    longest = std::max(longest, clock.elapsed() - last);
    return double(longest);
}

// CPU time (ms) the calling thread has used so far.
double ThreadCpuMs()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& f) { return double((std::uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
#else
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#endif
}

// Two tasks recording every channel every 10 s and 15 s, the first going on to the second.
std::unique_ptr<TEDeviceZORVSheme> TwoTasks()
{
    auto s = std::make_unique<TEDeviceZORV_U_Sheme>();
    for (int i = 0; i < 2; ++i) {
        auto* q = static_cast<TEDeviceZORVQuery*>(s->NewQuery());
        const auto mask = std::int32_t(s->ChannelMask() & ~std::uint32_t(zorvchannel::kPressureComp));
        q->Record.Params.Measure = mask;
        q->Record.Params.Write = mask;
        zorvtask::ExpressPeriod((10 + 5 * std::uint32_t(i)) * 1000, &q->Record.Params.Period, &q->Record.Params.PeriodUOM);
        q->Record.Begin.Condition = zorvbegin::kAtOnce;
        q->Record.End.Condition = zorvend::kForever;
        if (i == 0) {
            q->Record.End.Condition = zorvend::kCycles;
            q->Record.End.Value = 100;
            q->Record.End.QueryE = zorvexit::kGoto | zorvexit::kNext;
        }
    }
    return s;
}

// A two-task scheme written and read back.
void BM_WindowThreadStall(benchmark::State& state)
{
    TEDeviceZORV* device = g_bench->Connect(TZORVModel::ZW1);
    if (!device) {
        state.SkipWithError("the gauge did not connect");
        return;
    }
    std::unique_ptr<TEDeviceZORVSheme> scheme = TwoTasks();
    double worst = 0;
    int failures = 0;
    for (auto _ : state) {
        TEDeviceZORV::SetPacePercent(100);
        QElapsedTimer wall;
        wall.start();
        const double stall = LongestStallMs([&] {
            device->SetCommandSheme(scheme.get());
            failures += device->ExecuteCommand(402) != 0;
            failures += device->ExecuteCommand(401) != 0;
        });
        TEDeviceZORV::SetPacePercent(0);
        state.SetIterationTime(double(wall.elapsed()) / 1000.0);
        worst = std::max(worst, stall);
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["failed_commands"] = failures;
}
BENCHMARK(BM_WindowThreadStall)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A firmware update of ZW1 (16 KiB: eight chunks of 2 KiB, each followed by the 500 ms rest) with
// the loader's real busy times, the line emulated as the argument says (0 off, 1 at its real speed).
// A fresh bench each time: the gauge restarts on its new program afterwards.
void BM_FirmwareUpdateStall(benchmark::State& state)
{
    const bool realLine = state.range(0) != 0;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fw.bin"));
    double worst = 0, cpuShare = 0;
    int failures = 0;
    for (auto _ : state) {
        g_bench.reset();  // the bench before (and its restarting gauge) goes first
        g_bench = std::make_unique<Bench>();
        if (realLine) g_bench->bus->setLine({vsim::LineTiming::Realistic, 1});
        g_bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.instantBusy = false; });
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(vsim::makeFirmwareFile(g_bench->gauges[0]->state().typeCode, {3, 7, 1, 42}, 0, 16 * 1024 - 64)) < 0) {
            state.SkipWithError("the firmware file was not written");
            return;
        }
        f.close();
        TEDeviceZORV* device = g_bench->Connect(TZORVModel::ZW1);
        if (!device || device->StopPolling() != 0) {
            state.SkipWithError("the gauge did not connect");
            return;
        }
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = ThreadCpuMs();
        int result = 0;
        const double stall = LongestStallMs([&] { result = device->UpdateFirmware(file); });
        const double cpu = ThreadCpuMs() - cpuBefore;
        const double wallMs = double(wall.elapsed());
        state.SetIterationTime(wallMs / 1000.0);
        failures += result != firmware::kOk;
        worst = std::max(worst, stall);
        cpuShare = std::max(cpuShare, wallMs > 0 ? 100.0 * cpu / wallMs : 0.0);
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["window_cpu_percent"] = cpuShare;
    state.counters["failed_updates"] = failures;
}
BENCHMARK(BM_FirmwareUpdateStall)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Private folders before Qt starts: the driver and the bench never touch the user's own.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    const std::string h = home.path().toStdString();
    ::setenv("HOME", h.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (h + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (h + "/.cache").c_str(), 1);
    ::setenv("VORLANE_ROOT", (h + "/root").c_str(), 1);
    // The firmware update shows the program's own progress panel (off-screen).
    if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    services::UseProcessPanel();
    // The firmware update's icons as the program registers them: the chip, and the disk blinking
    // every 500 ms (pictures of their sizes; the bench has no resource module).
    if (auto* panel = dynamic_cast<TProcess*>(GetProcess().get())) {
        QImage chip(48, 48, QImage::Format_ARGB32), disk(24, 24, QImage::Format_ARGB32);
        chip.fill(Qt::darkGreen);
        disk.fill(Qt::darkBlue);
        panel->RegisterIconImage(3, chip);
        panel->RegisterIconImage(7, disk);
        TProcessIconAnimation blink;
        blink.mode = TProcessIconAnimation::kBlinking;
        blink.periodMs = 500;
        blink.x = blink.y = 2;
        panel->SetIconAnimation(7, blink);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_bench = std::make_unique<Bench>();
    benchmark::RunSpecifiedBenchmarks();
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
