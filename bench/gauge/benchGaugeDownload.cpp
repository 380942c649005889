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

#include <chrono>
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
        exchanges = 0;
        int pendingRequest = -1;
        for (const vsim::TraceEntry& e : g_bench->control->trace()) {
            if (e.device.toUpper() != path) continue;
            if (e.kind == vsim::TraceEntry::Kind::Request) pendingRequest = int(e.bytes.size());
            if (e.kind == vsim::TraceEntry::Kind::Reply && pendingRequest >= 0) {
                boundUs += ExchangeUs(pendingRequest, int(e.bytes.size()), info.byteTimeUs, hopMs, k);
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
    state.counters["ms_per_exch"] = exchanges > 0 ? perRunS * 1000 / exchanges : 0;
}

}  // namespace

// ZD2 behind the Manchester repeater (1.7 ms a byte, 512-byte blocks) and ZW1 direct (1 µs a byte,
// 4096-byte blocks, where the per-exchange processing and hop dominate).
BENCHMARK(BM_Download)
    ->ArgNames({"model", "k", "KiB"})
    ->Args({int(TZORVModel::ZD2), 100, 64})
    ->Args({int(TZORVModel::ZD2), 10, 48})
    ->Args({int(TZORVModel::ZW1), 1, 512})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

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
