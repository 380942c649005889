// The chart window's work on a stored measurement of 10 million points: opening it (container
// read, chart set Open and Fill, index) and drawing the first frame; one pan frame and one zoom
// frame of the opened chart; the memory the open measurement holds against its point data.
//
// The measurement is written once into a temporary folder: the three recorded series of the test
// measurement (temperature, pressure with its second input, battery) a second apart, 3 333 334
// records each (10 million records, 38.6 days). The window's seven chart sensors take them as six
// lines (temperature and pressure with their raw inputs, battery): 20 million chart points.
#include "../../tests/charts/chartsTestMeasure.h"

#include "unitChartView_Logic.h"
#include "unitExChart_StoredMeasure.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitStorage_DataSeries.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kRecordsPerSeries = 3'333'334;

const QString& measureFile()
{
    static QTemporaryDir dir;
    static QString file;
    if (file.isEmpty()) {
        file = dir.path() + QStringLiteral("/bench.vl.data");
        chartstest::TSampleMeasure m;
        m.onTime = 797688000;
        m.period = 1;
        m.seconds = kRecordsPerSeries - 1;
        if (chartstest::WriteSampleMeasure(file, m) != 0) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    return file;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// What the window holds for an open measurement: the chart with its seven sensors, the set.
struct TOpenChart {
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    TExChart chart;
    TChartViewSensors view;
    TExChartMarkerList* markers = nullptr;
    std::unique_ptr<TChartSet_MFD_ZORV> set;
    int code = 0;
    double openMs = 0, fillMs = 0, drawMs = 0;

    explicit TOpenChart(bool whole)
    {
        auto layer = std::make_unique<TExChartMarkerList>();
        markers = layer.get();
        chart.SetMarkerLayer(std::move(layer));
        chart.Attach(&image);
        TChartViewSettings settings;
        chartview::ApplyChart(chart, settings, markers);
        view.Create(chart);
        chartview::ApplySensors(chart, settings);
        set = std::make_unique<TChartSet_MFD_ZORV>(measureFile());
        set->Opener = OpenStoredMeasurement;
        set->OnSensor = [this](std::uint32_t master, bool raw, int input) { return view.Request(master, raw, input); };
        if (whole) set->TimeFilterSeconds = 0;
        QElapsedTimer t;
        t.start();
        code = set->Open();
        openMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        if (code == 0) code = set->Fill();
        set->ReleaseSeriesData();  // as the window does
        fillMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        chart.RecalcDataRange();
        chart.ResetView();
        chart.Render();
        drawMs = double(t.nsecsElapsed()) / 1e6;
    }
    qsizetype chartPoints() const
    {
        qsizetype n = 0;
        for (int i = 0; i < chart.Sensors.Count(); ++i) n += chart.Sensors.Item(i)->PointCount();
        return n;
    }
    qsizetype chartBytes() const
    {
        qsizetype n = 0;
        for (int i = 0; i < chart.Sensors.Count(); ++i) n += chart.Sensors.Item(i)->MemoryBytes();
        return n;
    }
    qsizetype seriesBytes() const
    {
        qsizetype n = 0;
        TMeasureDataSeriesList* list = set->Measurement() ? set->Measurement()->Series() : nullptr;
        for (int i = 0; list && i < list->Count(); ++i) n += list->Get(i)->Points.Size();
        return n;
    }
};

void openAndDraw(benchmark::State& state, bool whole)
{
    measureFile();
    qsizetype points = 0;
    double open = 0, fill = 0, draw = 0;
    for (auto _ : state) {
        TOpenChart c(whole);
        if (c.code != 0) state.SkipWithError("the measurement did not open");
        points = c.chartPoints();
        open += c.openMs;
        fill += c.fillMs;
        draw += c.drawMs;
        benchmark::DoNotOptimize(c.image.constBits());
    }
    state.counters["chart_points"] = double(points);
    state.counters["open_ms"] = open / double(state.iterations());
    state.counters["fill_ms"] = fill / double(state.iterations());
    state.counters["first_frame_ms"] = draw / double(state.iterations());
}

void BM_OpenFirstDayAndDraw(benchmark::State& state) { openAndDraw(state, false); }
void BM_OpenWholeAndDraw(benchmark::State& state) { openAndDraw(state, true); }

TOpenChart& opened()
{
    static TOpenChart c(true);
    return c;
}

void BM_PanFrame(benchmark::State& state)
{
    TOpenChart& c = opened();
    c.chart.ResetView();
    c.chart.Zoom(-45);  // a tenth of the data in view
    const TChartRect a = c.chart.CrossHair.Area;
    const QPoint from(a.Left + a.Width() / 2, a.Top + a.Height() / 2);
    int dir = 1;
    for (auto _ : state) {
        c.chart.Pan(from, from + QPoint(dir * 40, 0));
        dir = -dir;
        c.chart.Render();
        benchmark::DoNotOptimize(c.image.constBits());
    }
}

void BM_ZoomFrame(benchmark::State& state)
{
    TOpenChart& c = opened();
    c.chart.ResetView();
    const TChartRect a = c.chart.CrossHair.Area;
    const QPoint at(a.Left + a.Width() / 3, a.Top + a.Height() / 2);
    int k = 0;
    for (auto _ : state) {
        c.chart.ZoomAt(at, (k++ / 20) % 2 == 0 ? -5 : 5);
        c.chart.Render();
        benchmark::DoNotOptimize(c.image.constBits());
    }
}

void BM_OpenMemory(benchmark::State& state)
{
    measureFile();
    for (auto _ : state) {
        const long before = residentBytes();
        TOpenChart c(true);
        const long after = residentBytes();
        const double pointData = double(c.chartPoints()) * 20.0;  // time, value, tag
        state.counters["chart_points"] = double(c.chartPoints());
        state.counters["point_data_MB"] = pointData / 1e6;
        state.counters["chart_MB"] = double(c.chartBytes()) / 1e6;
        state.counters["stored_series_MB"] = double(c.seriesBytes()) / 1e6;
        state.counters["chart_over_point_data"] = double(c.chartBytes()) / pointData;
        state.counters["held_over_point_data"] = double(c.chartBytes() + c.seriesBytes()) / pointData;
        state.counters["rss_over_point_data"] = double(after - before) / pointData;
    }
}

}  // namespace

BENCHMARK(BM_OpenFirstDayAndDraw)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenWholeAndDraw)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterStrings_Sensors();
    RegisterEmbeddedSensorModels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
