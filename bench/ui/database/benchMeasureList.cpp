// The measurement list of a gauge with 1 000 stored measurements: made, opened on the device, every
// row's fields and thumbnail loaded, sorted and drawn in a layout. Arg 0: the series bytes of each
// file (the list must not read them); arg 1: the layout (0 grid, 1 extended grid, 2 thumbnails).
//   VORLANE_BENCH_DIR: where the store is made (default: the temporary folder); removed at exit.
#include "unitDatabase_StoreGenerator.h"
#include "unitMeasureDataVide_ZORV.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {
const TEGUID kModel(0x0C000001u, 0x4000, 0x0001, {1, 2, 3, 4, 5, 6, 7, 1});

struct TBenchStore {
    std::unique_ptr<QTemporaryDir> root;
    std::shared_ptr<TApplicationDB> db;
    QString settings;
    int files = 0;
};

TBenchStore& store(int seriesBytes)
{
    static std::map<int, TBenchStore> stores;
    TBenchStore& s = stores[seriesBytes];
    if (s.db) return s;
    const QString base = qEnvironmentVariable("VORLANE_BENCH_DIR", QDir::tempPath());
    s.root = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vorlane-bench-mlv-XXXXXX"));
    const QString data = s.root->path() + QStringLiteral("/Data");
    QDir().mkpath(data);
    s.settings = data + QStringLiteral("/zorv.mlv");
    s.db = std::make_shared<TApplicationDB>(
        [](const TEGUID& g) -> std::optional<TName> {
            if (g != kModel) return std::nullopt;
            return TName{QStringLiteral("Манометр"), QStringLiteral("M"), {}, {}};
        },
        [data](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
    TdbIdentity id;
    id.model = kModel;
    id.serial = 1000;
    TStoreShape shape;
    shape.devices = {id};
    shape.measuresPerDevice = 1000;
    shape.seriesBytes = seriesBytes;
    shape.pictureEvery = 2;
    shape.stepSeconds = 3600;
    s.files = storegen::Generate(*s.db, shape);
    return s;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void BM_GaugeListShown(benchmark::State& state)
{
    const int seriesBytes = int(state.range(0));
    const int vide = int(state.range(1));
    TBenchStore& s = store(seriesBytes);
    if (s.files != 1000) {
        state.SkipWithError("store not generated");
        return;
    }
    TMeasureDataVide_ZORV::THooks hooks;
    hooks.ask = [](const QString&) { return true; };
    TMeasureDataVide_ZORV::SetHooks(hooks);
    long growth = 0;
    int rows = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        {
            TMeasureDataVide_ZORV view(s.db, s.settings);
            view.Make();
            view.SetVide(vide);
            view.resize(1200, 700);
            view.Open({kModel, 1000, {}, {}});
            view.SetFilter(TMeasureDataVide_ZORV::kFilterAll);
            view.LoadAll();
            // Drawn once, as the window shows it.
            const QPixmap frame = view.CurrentView()->viewport()->grab();
            benchmark::DoNotOptimize(frame.width());
            rows = view.Count();
            growth = residentKiB() - before;
        }
    }
    TMeasureDataVide_ZORV::SetHooks({});
    state.counters["rows"] = rows;
    state.counters["rss_growth_KiB"] = double(growth);
}
BENCHMARK(BM_GaugeListShown)
    ->Args({1024, 0})
    ->Args({64 * 1024, 0})
    ->Args({64 * 1024, 1})
    ->Args({64 * 1024, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
