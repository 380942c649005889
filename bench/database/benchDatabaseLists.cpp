// The dictionary and the measurement list over generated stores.
//   VORLANE_BENCH_DIR: where the stores are made (default: the temporary folder). They are made once
//   per run and removed at exit.
#include "unitDatabase_StoreGenerator.h"
#include "unitDictionary_Items.h"
#include "unitMeasureList_Rows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {
TEGUID modelGuid(int i) { return TEGUID(0x0C000000u + std::uint32_t(i), 0x4000, 0x0001, {1, 2, 3, 4, 5, 6, 7, std::uint8_t(i)}); }

struct TBenchStore {
    std::unique_ptr<QTemporaryDir> root;
    QString data;
    std::shared_ptr<TApplicationDB> db;
    int files = 0;
};

std::shared_ptr<TApplicationDB> makeDb(const QString& data)
{
    return std::make_shared<TApplicationDB>(
        [](const TEGUID& g) -> std::optional<TName> {
            if ((g.data1 & 0xFF000000u) != 0x0C000000u) return std::nullopt;
            return TName{QStringLiteral("Модель %1").arg(g.data1 & 0xFF), QStringLiteral("M%1").arg(g.data1 & 0xFF), {}, {}};
        },
        [data](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
}

// One store per shape, made on first use.
TBenchStore& store(int models, int devicesPerModel, int measures, int seriesBytes)
{
    static std::map<std::tuple<int, int, int, int>, TBenchStore> stores;
    auto& s = stores[{models, devicesPerModel, measures, seriesBytes}];
    if (s.db) return s;
    const QString base = qEnvironmentVariable("VORLANE_BENCH_DIR", QDir::tempPath());
    s.root = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vorlane-bench-db-XXXXXX"));
    s.data = s.root->path() + QStringLiteral("/Data");
    QDir().mkpath(s.data);
    s.db = makeDb(s.data);
    QList<TEGUID> guids;
    for (int m = 0; m < models; ++m) guids.append(modelGuid(m));
    TStoreShape shape;
    shape.devices = storegen::Devices(guids, devicesPerModel);
    shape.measuresPerDevice = measures;
    shape.seriesBytes = seriesBytes;
    shape.pictureEvery = 2;
    s.files = storegen::Generate(*s.db, shape);
    return s;
}

// 10 000 measurements in 100 gauges (10 models × 10 devices × 100).
TBenchStore& dictionaryStore() { return store(10, 10, 100, 512); }

void BM_DictionaryFillAndCount(benchmark::State& state)
{
    TBenchStore& s = dictionaryStore();
    if (s.files != 10000) {
        state.SkipWithError("store not generated");
        return;
    }
    int devices = 0;
    for (auto _ : state) {
        TDictionaryItems items(s.db);
        items.Refresh();
        items.CountAll();
        devices = int(items.DevicesOf(modelGuid(0)).size());
        benchmark::DoNotOptimize(items.Count());
    }
    state.counters["devices_of_model_0"] = devices;
    state.counters["files"] = s.files;
}
BENCHMARK(BM_DictionaryFillAndCount)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The yardstick: a plain `find` of the same tree (a process, its listing read and dropped).
void BM_PlainFind(benchmark::State& state)
{
    TBenchStore& s = dictionaryStore();
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"), {s.data});
        find.waitForFinished(-1);
        benchmark::DoNotOptimize(find.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_PlainFind)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same walk in process (no process start), for comparison.
void BM_DirWalk(benchmark::State& state)
{
    TBenchStore& s = dictionaryStore();
    for (auto _ : state) {
        int n = 0;
        QDirIterator it(s.data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_DirWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// A gauge with 1 000 measurements: Select, then every row's info and picture. Arg: series bytes of
// each file (the list must not read them).
void BM_GaugeList1000(benchmark::State& state)
{
    const int seriesBytes = int(state.range(0));
    TBenchStore& s = store(1, 1, 1000, seriesBytes);
    if (s.files != 1000) {
        state.SkipWithError("store not generated");
        return;
    }
    long growth = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        TMeasureListRows rows(s.db);
        rows.Select(modelGuid(0), 1000, {});
        rows.LoadAll();
        growth = residentKiB() - before;
        benchmark::DoNotOptimize(rows.Count());
    }
    state.counters["rss_growth_KiB"] = double(growth);
}
BENCHMARK(BM_GaugeList1000)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
