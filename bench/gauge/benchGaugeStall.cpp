// How long the window thread is kept from its event loop while a gauge script runs with the
// gauge's own pacing (100 ms and 50 ms pauses between requests): a 5 ms timer of the window thread
// records the longest gap between its ticks during a scheme write and read-back on a bench gauge
// (ZW1, line emulation off; a download paces only after refused blocks, so it is not measured here). A pause spent
// sleeping in the report handler shows as a gap of its length; one spent in an event loop does not.
// Needs a Qt application and private HOME/XDG folders (the driver keeps settings): its own main.
#include "unitTest_GaugeBench.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Device.h"
#include "unitSchemes_Encoding.h"
#include "unitSim_Model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_bench = std::make_unique<Bench>();
    benchmark::RunSpecifiedBenchmarks();
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
