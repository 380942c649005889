// The peak memory of the measurement report of 30 days recorded a second apart (three series of
// 2 592 001 records: 7.8 million points, 31 pages of a day each) written as a PDF by `vorlane-cli
// report`, against the peak of the chart window's own open of the same data (the whole
// measurement: container read, chart set Open and Fill, the set's copy dropped).
//
// Each case runs in a child process of its own and is measured by its high-water mark, less the
// high-water mark of the same program on a one-hour measurement (what the program and Qt take
// without the data). The window's child also tells what its chart sensors hold once open (its
// own memory for the data): the report's peak is given over both. VORLANE_BENCH_CLI measures another vorlane-cli; VORLANE_BENCH_BASELINE=<cli>
// adds the same case for an older build (e.g. the main branch's), so both figures come from one run.
#include "benchPeakMemory.h"

#include "../../tests/charts/chartsTestMeasure.h"

#include "unitExChart_Set.h"
#include "unitExChart_StoredMeasure.h"
#include "unitExChart_ViewSensors.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int kDays = 30;
constexpr double kPoints = 3.0 * (kDays * 86400 + 1);

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString measureFile(int seconds)
{
    const QString file = folder().path() + QStringLiteral("/report-%1.vl.data").arg(seconds);
    if (!QFile::exists(file)) {
        chartstest::TSampleMeasure m;
        m.onTime = 797688000;
        m.period = 1;
        m.seconds = seconds;
        if (chartstest::WriteSampleMeasure(file, m) != 0) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    return file;
}
QString bigFile() { return measureFile(kDays * 86400); }
QString smallFile() { return measureFile(3600); }

// What the chart window does when it opens a measurement whole; run in the child, which writes
// the bytes its chart sensors hold (points and index) to `heldFile`.
int openAsWindow(const QString& file, const QString& heldFile)
{
    TExChart chart;
    TChartViewSensors view;
    view.Create(chart);
    TChartSet_MFD_ZORV set(file);
    set.Opener = OpenStoredMeasurement;
    set.OnSensor = [&view](std::uint32_t master, bool raw, int input) { return view.Request(master, raw, input); };
    set.TimeFilterSeconds = 0;
    int code = set.Open();
    if (code == 0) code = set.Fill();
    set.ReleaseSeriesData();
    chart.RecalcDataRange();
    chart.ResetView();
    qsizetype held = 0;
    for (int i = 0; i < chart.Sensors.Count(); ++i) held += chart.Sensors.Item(i)->MemoryBytes();
    QFile out(heldFile);
    if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::number(held));
    return code == 0 ? 0 : 1;
}

double g_windowPeakMB = 0;
double g_windowHeldMB = 0;
QString heldFile() { return folder().path() + QStringLiteral("/held.txt"); }

// Peak of `args(big)` less the peak of `args(small)`, in MB; 0 with an error set when either failed.
double peakMB(benchmark::State& state, const QString& program, const std::function<QStringList(const QString&)>& args)
{
    int code = 0;
    const std::int64_t base = RunPeakKiB(program, args(smallFile()), &code);
    if (base < 0 || code != 0) {
        state.SkipWithError("the one-hour case failed");
        return 0;
    }
    const std::int64_t peak = RunPeakKiB(program, args(bigFile()), &code);
    if (peak < 0 || code != 0) {
        state.SkipWithError("the 30-day case failed");
        return 0;
    }
    return double(peak - base) * 1024 / 1e6;
}

void BM_ChartWindowOpenPeak(benchmark::State& state)
{
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        g_windowPeakMB = peakMB(state, self, [](const QString& f) {
            return QStringList{QStringLiteral("--open-as-window"), f, heldFile()};
        });
        QFile held(heldFile());  // the 30-day case ran last
        if (held.open(QIODevice::ReadOnly)) g_windowHeldMB = held.readAll().toDouble() / 1e6;
        state.counters["peak_MB"] = g_windowPeakMB;
        state.counters["held_MB"] = g_windowHeldMB;
        state.counters["bytes_per_point"] = g_windowPeakMB * 1e6 / kPoints;
    }
}

void ReportPeak(benchmark::State& state, const QString& cli)
{
    const QString pdf = folder().path() + QStringLiteral("/report.pdf");
    for (auto _ : state) {
        const double mb = peakMB(state, cli, [&pdf](const QString& f) {
            return QStringList{QStringLiteral("report"), f, QStringLiteral("--pdf=") + pdf, QStringLiteral("--max-pages=1000")};
        });
        state.counters["peak_MB"] = mb;
        state.counters["bytes_per_point"] = mb * 1e6 / kPoints;
        if (g_windowPeakMB > 0) state.counters["over_window_peak"] = mb / g_windowPeakMB;
        if (g_windowHeldMB > 0) state.counters["over_window_held"] = mb / g_windowHeldMB;
    }
    QFile::remove(pdf);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterStrings_Sensors();
    RegisterEmbeddedSensorModels();
    if (argc == 4 && std::strcmp(argv[1], "--open-as-window") == 0)
        return openAsWindow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    benchmark::RegisterBenchmark("ChartWindowOpenPeak", BM_ChartWindowOpenPeak)->Iterations(1)->Unit(benchmark::kMillisecond);
    QString cli = qEnvironmentVariable("VORLANE_BENCH_CLI");
    if (cli.isEmpty()) cli = QStringLiteral(VORLANE_BENCH_CLI);
    benchmark::RegisterBenchmark("ReportPdfPeak", [cli](benchmark::State& s) { ReportPeak(s, cli); })
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    const QString baseline = qEnvironmentVariable("VORLANE_BENCH_BASELINE");
    if (!baseline.isEmpty())
        benchmark::RegisterBenchmark("ReportPdfPeak/baseline", [baseline](benchmark::State& s) { ReportPeak(s, baseline); })
            ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
