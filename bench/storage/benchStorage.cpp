// Container save and load of a 100 MB measurement file against a plain copy of the same bytes in
// the same folder, and appending and loading series points.
//
// Files go to $VORLANE_BENCH_DIR, or to a folder under the system's temporary folder.
#include "unitStorage.h"
#include "unitStorage_DataSeries.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr qsizetype kContainerBytes = 100 * 1024 * 1024;
constexpr qsizetype kChunkBytes = 1024 * 1024;

QString benchDir()
{
    static const QString dir = [] {
        QString d = qEnvironmentVariable("VORLANE_BENCH_DIR");
        if (d.isEmpty()) d = QDir::tempPath() + "/vorlane-bench-storage";
        QDir().mkpath(d);
        return d;
    }();
    // The 100 MB files are removed when the run ends.
    static const struct Cleaner {
        ~Cleaner()
        {
            for (const char* name : {"save.vl.data", "load.vl.data", "plain-save.bin", "copy.bin"})
                QFile::remove(dir + "/" + name);
        }
    } cleaner;
    return dir;
}

// 100 chunks of 1 MiB with varied bytes, as a large measurement's series chunks would be.
void fillContainer(TStorage& s)
{
    QByteArray block(kChunkBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i) block[i] = char((i * 131) ^ (i >> 7));
    for (qsizetype done = 0, id = 100001; done < kContainerBytes; done += kChunkBytes, ++id)
        s.Chunks.Add(std::int32_t(id))->SetData(block);
}

const QString& savedContainer()
{
    static const QString path = [] {
        TStorage s;
        s.FileName = benchDir() + "/load.vl.data";
        fillContainer(s);
        if (s.Save() != 0) std::abort();
        return s.FileName;
    }();
    return path;
}

void BM_ContainerSave100MB(benchmark::State& state)
{
    TStorage s;
    s.FileName = benchDir() + "/save.vl.data";
    fillContainer(s);
    for (auto _ : state)
        if (s.Save() != 0) state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * kContainerBytes);
}

// The same bytes written by QSaveFile (temporary file, flush, rename), as Save does it.
void BM_PlainSaveFile100MB(benchmark::State& state)
{
    const QByteArray bytes = [] {
        QFile f(savedContainer());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString path = benchDir() + "/plain-save.bin";
    for (auto _ : state) {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// A plain file copy of the saved container in the same folder.
void BM_PlainCopy100MB(benchmark::State& state)
{
    const QString from = savedContainer();
    const QString to = benchDir() + "/copy.bin";
    for (auto _ : state) {
        QFile::remove(to);
        if (!QFile::copy(from, to)) state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * QFile(from).size());
}

void BM_ContainerLoad100MB(benchmark::State& state)
{
    const QString path = savedContainer();
    for (auto _ : state) {
        TStorage s;
        s.FileName = path;
        if (s.Load() != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(s.Chunks.Count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

// Reading the same file whole into memory.
void BM_PlainRead100MB(benchmark::State& state)
{
    const QString path = savedContainer();
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) state.SkipWithError("open failed");
        QByteArray all(f.size(), Qt::Uninitialized);
        if (f.read(all.data(), all.size()) != all.size()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(all.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

// Appending points of each layout (the decoder appends one point per record).
void BM_SeriesAddPoint(benchmark::State& state)
{
    const auto type = std::uint8_t(state.range(0));
    constexpr int kPoints = 1000000;
    for (auto _ : state) {
        TMeasureDataSeries s(type);
        for (int i = 0; i < kPoints; ++i) s.AddPoint(std::int64_t(i) * 1000, 0, i, -i);
        s.RecalcTimeRange();
        s.RecalcValueRange();
        benchmark::DoNotOptimize(s.ValueMax);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// A container's chunks holding four series, one per layout, 1 M points each.
const TStorage& seriesContainer()
{
    static const TStorage* storage = [] {
        auto* st = new TStorage;
        TMeasureDataSeriesList out;
        for (std::uint8_t type = 0; type <= 3; ++type) {
            TMeasureDataSeries* s = out.AddNew(type);
            for (int i = 0; i < 1000000; ++i) s->AddPoint(std::int64_t(i) * 1000, 7, i, -i);
        }
        out.SaveToStorage(*st);
        return st;
    }();
    return *storage;
}

// Loading the series list from the container's chunks.
void BM_SeriesLoad(benchmark::State& state)
{
    TStorage& storage = const_cast<TStorage&>(seriesContainer());
    for (auto _ : state) {
        TMeasureDataSeriesList in;
        in.SetSeriesCreator(PlainDataSeriesCreator());
        if (in.LoadFromStorage(storage) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(in.Count());
    }
    state.SetItemsProcessed(state.iterations() * 4 * 1000000);
}

// Reading every point of the loaded series with Rewind / ReadNext, as the chart does.
void BM_SeriesReadNext(benchmark::State& state)
{
    TMeasureDataSeriesList in;
    in.SetSeriesCreator(PlainDataSeriesCreator());
    if (in.LoadFromStorage(const_cast<TStorage&>(seriesContainer())) != 0) std::abort();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < in.Count(); ++i) {
            TMeasureDataSeries* s = in.Get(i);
            s->Rewind();
            while (s->ReadNext()) sum += s->Current.Value1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 4 * 1000000);
}

}  // namespace

BENCHMARK(BM_ContainerSave100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_PlainSaveFile100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_PlainCopy100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_ContainerLoad100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_PlainRead100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_SeriesAddPoint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesReadNext)->Unit(benchmark::kMillisecond);
