// The dictionary over stores made with the generator and the gauge family's real models:
//   - a change in a store of 100 000 measurements (100 gauges × 1 000 daily measurements, 1 000
//     days in some 33 month folders each): one measurement arrives in one gauge, then the
//     dictionary is brought in step and counted again, as the window does after a download; the
//     CPU time is the calling (window) thread's;
//   - the first count of a store (a database that never counted: the program's start) over
//     10 000 and 100 000 measurements, against a plain `find` of the same tree.
//   VORLANE_BENCH_DIR: where the stores are made (default: the temporary folder); removed at exit.
#include "unitDatabase_StoreGenerator.h"
#include "unitDictionary_Items.h"
#include "unitEDevice_MFD_ZORV_Models.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

namespace {

std::shared_ptr<TApplicationDB> makeDb(const QString& data)
{
    return std::make_shared<TApplicationDB>(
        [](const TEGUID& g) -> std::optional<TName> {
            if (const TZORVModelInfo* m = zorvmodel::FindBySubclass(g))
                return TName{QString::fromUtf8(m->longName), QString::fromUtf8(m->shortName), QString::fromUtf8(m->fullName), {}};
            return std::nullopt;
        },
        [data](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
}

struct TBenchStore {
    std::unique_ptr<QTemporaryDir> root;
    QString data;
    QList<TdbIdentity> devices;
    int files = 0;
};

// Every folder modified a day ago: a store that grew over years, not one written a second ago.
void ageFolders(const QString& root)
{
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) std::filesystem::last_write_time(std::filesystem::path(it.next().toStdWString()), old);
}

TBenchStore& store(int gauges, int measures)
{
    static std::map<std::pair<int, int>, TBenchStore> stores;
    auto& s = stores[{gauges, measures}];
    if (s.root) return s;
    const QString base = qEnvironmentVariable("VORLANE_BENCH_DIR", QDir::tempPath());
    s.root = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vorlane-bench-dict-XXXXXX"));
    s.data = s.root->path() + QStringLiteral("/Data");
    QDir().mkpath(s.data);
    QList<TEGUID> models;
    for (const TZORVModelInfo& m : zorvmodel::Models()) models.append(m.subclass);
    const int perModel = (gauges + int(models.size()) - 1) / int(models.size());
    s.devices = storegen::Devices(models, perModel).mid(0, gauges);
    TStoreShape shape;
    shape.devices = s.devices;
    shape.measuresPerDevice = measures;
    shape.seriesBytes = 64;
    shape.pictureEvery = 2;
    shape.stepSeconds = 86400;
    auto db = makeDb(s.data);
    s.files = storegen::Generate(*db, shape);
    ageFolders(s.data);
    return s;
}

void firstCount(benchmark::State& state, int gauges, int measures)
{
    TBenchStore& s = store(gauges, measures);
    if (s.files != gauges * measures) {
        state.SkipWithError("store not generated");
        return;
    }
    int total = 0;
    for (auto _ : state) {
        TDictionaryItems items(makeDb(s.data));
        items.Refresh();
        items.CountAll();
        total = 0;
        for (int i = 0; i < items.Count(); ++i) total += items.Item(i)->total;
    }
    state.counters["measurements"] = total;
}

void BM_DictionaryFirstCount10k(benchmark::State& state) { firstCount(state, 10, 1000); }
BENCHMARK(BM_DictionaryFirstCount10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void plainFind(benchmark::State& state, int gauges, int measures)
{
    TBenchStore& s = store(gauges, measures);
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"), {s.data});
        find.waitForFinished(-1);
        benchmark::DoNotOptimize(find.readAllStandardOutput().size());
    }
}
void BM_PlainFind10k(benchmark::State& state) { plainFind(state, 10, 1000); }
BENCHMARK(BM_PlainFind10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DictionaryFirstCount100k(benchmark::State& state) { firstCount(state, 100, 1000); }
BENCHMARK(BM_DictionaryFirstCount100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void BM_PlainFind100k(benchmark::State& state) { plainFind(state, 100, 1000); }
BENCHMARK(BM_PlainFind100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A download arrives in one gauge of 100: the new file is written (outside the timing), the
// dictionary refreshed and counted again. CPU: this thread's.
void BM_DictionaryChange100k(benchmark::State& state)
{
    TBenchStore& s = store(100, 1000);
    if (s.files != 100 * 1000) {
        state.SkipWithError("store not generated");
        return;
    }
    auto db = makeDb(s.data);
    TDictionaryItems items(db);
    items.Refresh();
    items.CountAll();
    int n = 0;
    std::uint32_t start = std::uint32_t(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).secsTo(QDateTime(QDate(2030, 1, 1), QTime(7, 0))));
    for (auto _ : state) {
        state.PauseTiming();
        const TdbIdentity& gauge = s.devices.at(n++ % s.devices.size());
        const QString path = db->MeasureFileName(&gauge, start += 3600).path;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("measure") != 7) state.SkipWithError("cannot write a measurement");
        f.close();
        state.ResumeTiming();
        items.Refresh();
        items.CountAll();
    }
    int total = 0;
    for (int i = 0; i < items.Count(); ++i) total += items.Item(i)->total;
    state.counters["measurements"] = total;
}
BENCHMARK(BM_DictionaryChange100k)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
