// A large measurement read from a gauge on the virtual bench with the line emulated at a scaled
// speed: command 502 through the driver, its worker thread and the link, against the time the
// bench's line model needs for the same bytes. Needs a Qt application and private HOME/XDG
// folders (the driver keeps settings), so this file has its own main.
#include "unitTest_GaugeBench.h"

#include "unitEmbedded_Device.h"
#include "unitSim_Model.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace gaugetest;

namespace {

std::unique_ptr<Bench> g_bench;
std::map<int, QPointer<TEDeviceZORV>> g_devices;

// The bench's model of one exchange (request and reply frames as traced), in µs: both frames at
// 0.9 of the byte time, 1 ms + 1 µs per reply byte of processing, the hop, divided by k.
double ExchangeUs(int requestBytes, int replyBytes, int byteTimeUs, int hopMs, double k)
{
    const std::int64_t line = (9LL * byteTimeUs * (requestBytes + replyBytes) + 9) / 10;
    const std::int64_t us = line + 1000 + replyBytes + 1000LL * hopMs;
    return std::ceil(double(us) / k);
}

vsim::GaugeImage MakeImage(int size)
{
    vsim::GaugeImage img;
    img.address = 0x1000;
    img.onTime = 800000000;
    img.bytes.resize(size);
    for (int i = 0; i < size; ++i) img.bytes[i] = char(0x5F + 7 * i);
    return img;
}

// Args: model (TZORVModel), k, image size in KiB.
void BM_Download(benchmark::State& state)
{
    const auto model = TZORVModel(state.range(0));
    const double k = double(state.range(1));
    const int size = int(state.range(2)) * 1024;
    const vsim::ModelInfo& info = vsim::modelInfo(vsim::GaugeModel(int(model)));
    const int index = int(model);
    const int hopMs = info.via == vsim::GaugeVia::Usb ? 1 : 2;
    const QString path = g_bench->paths[index];

    g_bench->bus->setLine({});
    g_bench->gauges[index]->edit([&](vsim::GaugeState& s) { s.images = {MakeImage(size)}; });
    QPointer<TEDeviceZORV>& device = g_devices[index];
    if (!device) device = g_bench->Connect(model);
    if (!device) {
        state.SkipWithError("the gauge did not connect");
        return;
    }
    device->StopPolling();
    if (device->ExecuteCommand(501) != 0 || device->MeasureList()->Count() != 1) {
        state.SkipWithError("command 501 failed");
        return;
    }
    const std::uint32_t block = device->MeasureList()->BlockSize;
    g_bench->bus->setLine({vsim::LineTiming::Scaled, k});

    double boundUs = 0;
    // The write-read pause of the model's timing record is the gauge's own need and is kept at its
    // length whatever the line; the reply is read once both it and the reply's time have passed.
    const double pauseUs = 1000.0 * device->GetTimeOuts().WriteReadPause();
    double boundPauseUs = 0;
    double totalS = 0;
    int exchanges = 0;
    for (auto _ : state) {
        g_bench->control->clearTrace();
        std::uint32_t entry = 0;
        device->SetCommandValue(502, &entry);
        const auto start = std::chrono::steady_clock::now();
        const int r = device->ExecuteCommand(502);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        totalS += took.count();
        if (r != 0 || device->MeasureList()->Item(0)->BytesReceived != std::uint32_t(size)) {
            state.SkipWithError("command 502 failed");
            break;
        }
        // What the line model needs for every exchange of this command (reads, positioning, close).
        boundUs = 0;
        boundPauseUs = 0;
        exchanges = 0;
        int pendingRequest = -1;
        for (const vsim::TraceEntry& e : g_bench->control->trace()) {
            if (e.device.toUpper() != path) continue;
            if (e.kind == vsim::TraceEntry::Kind::Request) pendingRequest = int(e.bytes.size());
            if (e.kind == vsim::TraceEntry::Kind::Reply && pendingRequest >= 0) {
                const double us = ExchangeUs(pendingRequest, int(e.bytes.size()), info.byteTimeUs, hopMs, k);
                boundUs += us;
                boundPauseUs += std::max(us, pauseUs);
                ++exchanges;
                pendingRequest = -1;
            }
        }
    }
    g_bench->bus->setLine({});
    device->ResumePolling();

    // Image bytes alone at the line's byte time (0.9 × the model's, as the bench counts it) ÷ k.
    const double lineOnlyS = double(size) * 0.9 * info.byteTimeUs / k / 1e6;
    const double exchangeS = boundUs / 1e6;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
    state.counters["image_bytes"] = size;
    state.counters["block"] = block;
    state.counters["exchanges"] = exchanges;
    state.counters["bound_line_s"] = lineOnlyS;
    state.counters["bound_exch_s"] = exchangeS;
    if (state.iterations() == 0 || totalS <= 0) return;
    const double perRunS = totalS / double(state.iterations());
    state.counters["achieved_Bps"] = double(size) / perRunS;
    state.counters["line_Bps"] = double(size) / lineOnlyS;
    state.counters["exch_Bps"] = double(size) / exchangeS;
    // achieved / bound = bound time / achieved time.
    state.counters["ratio_line"] = lineOnlyS / perRunS;
    state.counters["ratio_exch"] = exchangeS / perRunS;
    if (boundPauseUs > boundUs) state.counters["ratio_exch_pause"] = boundPauseUs / 1e6 / perRunS;
    state.counters["ms_per_exch"] = exchanges > 0 ? perRunS * 1000 / exchanges : 0;
}

// Every model at its real line speed (k = 1; images sized so one read takes seconds) and with the
// line scaled (k > 1), where the per-exchange cost outside the line shows most.
BENCHMARK(BM_Download)
    ->ArgNames({"model", "k", "KiB"})
    ->Args({int(TZORVModel::ZW1), 1, 512})
    ->Args({int(TZORVModel::ZW2), 1, 128})
    ->Args({int(TZORVModel::ZW3), 1, 512})
    ->Args({int(TZORVModel::ZD1), 1, 16})
    ->Args({int(TZORVModel::ZD2), 1, 4})
    ->Args({int(TZORVModel::ZD3), 1, 4})
    ->Args({int(TZORVModel::ZW2), 10, 512})
    ->Args({int(TZORVModel::ZD1), 10, 64})
    ->Args({int(TZORVModel::ZD2), 10, 16})
    ->Args({int(TZORVModel::ZD2), 100, 64})
    ->Args({int(TZORVModel::ZD3), 100, 64})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Exchanges (request and reply pairs) on the wire since the last clearTrace.
int TracedExchanges()
{
    int n = 0;
    for (const vsim::TraceEntry& e : g_bench->control->trace())
        if (e.kind == vsim::TraceEntry::Kind::Reply) ++n;
    return n;
}

void FreeDevice(QPointer<TEDeviceZORV>& device)
{
    QPointer<TEDevice> d = device.data();
    if (d) g_bench->manager->DisconnectDevice(d);
    g_bench->manager->FreeDevice(d);
    device.clear();
    Flush();
}

// The road of `vorlane-cli status` on one gauge with line emulation off: connect (search, open,
// identify, parameters, sensors, calibration tables) and one complete round of the poll cycle.
// Arg: model. Counts the exchanges the road makes.
void BM_StatusRoad(benchmark::State& state)
{
    const auto model = TZORVModel(state.range(0));
    const int index = int(model);
    QPointer<TEDeviceZORV>& kept = g_devices[index];
    if (kept) FreeDevice(kept);  // a fresh connection every time
    g_bench->bus->setLine({});
    int exchanges = 0;
    for (auto _ : state) {
        g_bench->control->clearTrace();
        const auto start = std::chrono::steady_clock::now();
        QPointer<TEDeviceZORV> device = g_bench->Connect(model);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        exchanges = TracedExchanges();
        if (!device) {
            state.SkipWithError("the gauge did not connect");
            break;
        }
        FreeDevice(device);
    }
    state.counters["exchanges"] = exchanges;
}
BENCHMARK(BM_StatusRoad)
    ->ArgNames({"model"})
    ->Arg(int(TZORVModel::ZW1))
    ->Arg(int(TZORVModel::ZD2))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A connected gauge left polling for 10 s (line emulation off), the window thread waiting in its
// event loop: CPU time of the whole process and of the window thread; the rest is the link worker
// and the virtual bench.
void BM_IdlePolling(benchmark::State& state)
{
    const auto model = TZORVModel(state.range(0));
    QPointer<TEDeviceZORV>& device = g_devices[int(model)];
    g_bench->bus->setLine({});
    if (!device) device = g_bench->Connect(model);
    if (!device) {
        state.SkipWithError("the gauge did not connect");
        return;
    }
    double process = 0, window = 0;
    std::uint32_t rounds = 0;
    for (auto _ : state) {
        g_bench->control->clearTrace();
        const std::uint32_t before = device->PollRounds();
        const double p0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), w0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        WaitUntil([] { return false; }, 10000);
        process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        window = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - w0;
        rounds = device->PollRounds() - before;
    }
    state.counters["cpu_process_s"] = process;
    state.counters["cpu_window_s"] = window;
    state.counters["cpu_others_s"] = process - window;
    state.counters["poll_rounds"] = rounds;
    state.counters["exchanges"] = TracedExchanges();
}
BENCHMARK(BM_IdlePolling)->ArgNames({"model"})->Arg(int(TZORVModel::ZW1))->Unit(benchmark::kMillisecond)->Iterations(1);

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
    g_devices.clear();
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
