// Drawing a 1920 x 1080 chart of one sensor with 10 million points: over the whole range and over a
// 1 % window, from the per-column reduction and, for comparison, point by point; the same chart
// with 1920 points; loading the points with their index; memory per point.
//
// The chart draws text, so the benchmarks run under a GUI application on the off-screen platform;
// this file has its own main for that.
#include "unitExChart.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr qsizetype kMillions = 10'000'000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A random walk from 1 March 2025, one point every `stepMs` (10 million points a second apart
// cover about 116 days).
void fill(TExChartSensor& s, qsizetype count, TChartTime stepMs = 1000, TChartTime offsetMs = 0)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> step(0, 1);
    const TChartTime start = TChartTime(9191) * 86400000 + offsetMs;
    s.Reserve(count);
    double v = 0;
    for (qsizetype i = 0; i < count; ++i) s.AddPoint(v += step(rng), start + i * stepMs);
    s.BuildIndex();
}

struct TBenchChart {
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    TExChart chart;
    TExChartSensor* sensor = nullptr;

    explicit TBenchChart(qsizetype points, TChartTime stepMs = 1000, TChartTime offsetMs = 0)
    {
        chart.Attach(&image);
        chart.Sections.AddNew(100);
        sensor = chart.Sensors.AddNew();
        sensor->SetColor(0x0000FF);
        fill(*sensor, points, stepMs, offsetMs);
        chart.RecalcDataRange();
        chart.ResetView();
    }
    // A window of `percent` of the data, from its middle.
    void window(double percent)
    {
        const TChartTime b = chart.DataRange.Begin(), e = chart.DataRange.End();
        const TChartTime len = TChartTime(double(e - b) * percent / 100.0);
        const TChartTime mid = b + (e - b) / 2;
        chart.Window.Set(mid, mid + len);
    }
};

TBenchChart& big()
{
    static TBenchChart chart(kMillions);
    return chart;
}

void render(benchmark::State& state, TBenchChart& c, double percent, TExChart::LineMode mode)
{
    c.chart.Lines = mode;
    if (percent >= 100) c.chart.ResetView();
    else c.window(percent);
    for (auto _ : state) {
        c.chart.Render();
        benchmark::DoNotOptimize(c.image.constBits());
    }
    state.counters["points"] = double(c.sensor->PointCount());
}

void BM_Render10M_Whole(benchmark::State& state) { render(state, big(), 100, TExChart::LineMode::Reduced); }
void BM_Render10M_Window1Percent(benchmark::State& state) { render(state, big(), 1, TExChart::LineMode::Reduced); }
// 1920 points over the same span as the 10 million (whole range), and over the same 1 % window:
// the same axis, grid and labels, so the difference is the cost of the points.
void BM_Render1920Points_Whole(benchmark::State& state)
{
    static TBenchChart small(kWidth, kMillions * 1000 / kWidth);
    render(state, small, 100, TExChart::LineMode::Reduced);
}
void BM_Render1920Points_Window1Percent(benchmark::State& state)
{
    TBenchChart& b = big();
    b.window(1);
    const TChartTime begin = b.chart.Window.Begin(), len = b.chart.Window.Length();
    static TBenchChart small(kWidth, len / kWidth, begin - TChartTime(9191) * 86400000);
    small.chart.Lines = TExChart::LineMode::Reduced;
    small.chart.Window.Set(begin, begin + len);
    for (auto _ : state) {
        small.chart.Render();
        benchmark::DoNotOptimize(small.image.constBits());
    }
}
void BM_Render10M_Whole_PerPoint(benchmark::State& state) { render(state, big(), 100, TExChart::LineMode::PerPoint); }
void BM_Render10M_Window1Percent_PerPoint(benchmark::State& state) { render(state, big(), 1, TExChart::LineMode::PerPoint); }

// The whole range without the time grid (the axis, its ticks and labels stay): how much of a frame
// the dotted grid lines of an hourly axis over four months take.
void BM_Render10M_Whole_NoGrid(benchmark::State& state)
{
    TBenchChart& c = big();
    c.chart.Sections.Item(0)->ShowGrid = false;
    render(state, c, 100, TExChart::LineMode::Reduced);
    c.chart.Sections.Item(0)->ShowGrid = true;
}

// The whole range with the time grid drawn by the dotted pen instead of written into the rows
// (the same pixels; the way the grid was drawn before).
void BM_Render10M_Whole_PenGrid(benchmark::State& state)
{
    TBenchChart& c = big();
    c.chart.Grid = TExChart::GridMode::Pen;
    render(state, c, 100, TExChart::LineMode::Reduced);
    c.chart.Grid = TExChart::GridMode::Direct;
}

// The whole range without time and date labels (ticks and grid stay): what the labels of a
// dense axis cost.
void BM_Render10M_Whole_NoLabels(benchmark::State& state)
{
    TBenchChart& c = big();
    c.chart.AxisTime.ShowTime = false;
    c.chart.AxisTime.ShowDate = false;
    render(state, c, 100, TExChart::LineMode::Reduced);
    c.chart.AxisTime.ShowTime = true;
    c.chart.AxisTime.ShowDate = true;
}

// Panning over the 1 % window: each frame moves the window by 2 % of its length.
void BM_Render10M_PanWindow1Percent(benchmark::State& state)
{
    TBenchChart& c = big();
    c.chart.Lines = TExChart::LineMode::Reduced;
    c.window(1);
    for (auto _ : state) {
        c.chart.ScrollPercent(2);
        c.chart.Render();
        benchmark::DoNotOptimize(c.image.constBits());
    }
}

void BM_Load10M(benchmark::State& state)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        TExChartSensor s;
        fill(s, kMillions);
        bytes = s.MemoryBytes();
    }
    state.counters["bytes_per_point"] = double(bytes) / double(kMillions);
}

}  // namespace

BENCHMARK(BM_Render10M_Whole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render10M_Whole_NoGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render10M_Whole_PenGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render10M_Whole_NoLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render10M_Window1Percent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render1920Points_Whole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render1920Points_Window1Percent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render10M_PanWindow1Percent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render10M_Whole_PerPoint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Render10M_Window1Percent_PerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load10M)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
