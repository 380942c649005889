// Loading the object location files (area, brush, pore) as the program does at start: read every
// section, attach each location, write the three files back once.
//   VORLANE_BENCH_DIR: where the files are made (default: the temporary folder).
#include "unitCore_CP1251.h"
#include "unitLocation_Services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString guid(std::uint32_t level, std::uint32_t n)
{
    return QStringLiteral("%1-%2-4000-8000-%3")
        .arg(n, 8, 16, QLatin1Char('0'))
        .arg(level, 4, 16, QLatin1Char('0'))
        .arg(std::uint64_t(n) * 2654435761u + level, 12, 16, QLatin1Char('0'))
        .toUpper();
}

// `fields` fields, each with `pads` pads, each pad with `wells` wells, as the program writes them.
std::unique_ptr<QTemporaryDir> makeFiles(int fields, int pads, int wells)
{
    const QString base = qEnvironmentVariable("VORLANE_BENCH_DIR", QDir::tempPath());
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vorlane-bench-loc-XXXXXX"));
    QString area = QStringLiteral("[common]\r\nsave=1\r\n"), brush = area, pore = area;
    std::uint32_t padNo = 0, wellNo = 0;
    for (int f = 0; f < fields; ++f) {
        const QString fg = guid(1, std::uint32_t(f));
        area += QStringLiteral("\r\n[area-%1]\r\nID=%2\r\nCaption=Месторождение %2\r\nDescription=\r\n").arg(fg).arg(f + 1);
        for (int p = 0; p < pads; ++p, ++padNo) {
            const QString pg = guid(2, padNo);
            brush += QStringLiteral("\r\n[brush-%1]\r\nAreaG=%2\r\nID=%3\r\nCaption=Куст %3\r\nDescription=\r\n").arg(pg, fg).arg(padNo + 1);
            for (int w = 0; w < wells; ++w, ++wellNo)
                pore += QStringLiteral("\r\n[pore-%1]\r\nAreaG=%2\r\nBrushG=%3\r\nID=%4\r\nCaption=Скважина %4\r\nDescription=\r\n")
                            .arg(guid(3, wellNo), fg, pg)
                            .arg(wellNo + 1);
        }
    }
    for (auto [name, text] : {std::pair{"area.vl.lobj", &area}, {"brush.vl.lobj", &brush}, {"pore.vl.lobj", &pore}}) {
        const QByteArray bytes = cp1251::encode(*text);
        QFile f(QDir(dir->path()).filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return nullptr;
    }
    return dir;
}

void runLoad(benchmark::State& state, int fields, int pads, int wells)
{
    const auto dir = makeFiles(fields, pads, wells);
    if (!dir) {
        state.SkipWithError("cannot write the location files");
        return;
    }
    const qsizetype expected = qsizetype(fields) * (1 + pads * (1 + wells));
    qsizetype loaded = 0;
    for (auto _ : state) {
        auto manager = MakeLocationObjectManager(dir->path(), QStringLiteral("vl.lobj"));
        if (!manager->Load()) {
            state.SkipWithError("Load failed");
            return;
        }
        loaded = 0;
        for (const TLocationObject* f : manager->Fields()) {
            ++loaded;
            for (const auto& p : f->Children()) loaded += 1 + p->Count();
        }
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != expected) state.SkipWithError("not every location was loaded");
    state.counters["locations"] = double(loaded);
    state.counters["per_s"] = benchmark::Counter(double(loaded), benchmark::Counter::kIsIterationInvariantRate);
    state.SetComplexityN(loaded);
}

// Fields alone: 2 500, 5 000, 10 000 (the target: 10 000 in under 0.1 s; a file holds at most
// TLocationStore::kMaxSectionsPerFile sections).
void BM_LoadFields(benchmark::State& state) { runLoad(state, int(state.range(0)), 0, 0); }
BENCHMARK(BM_LoadFields)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// A tree: each field with 3 pads, each pad with 3 wells (13 locations a field).
void BM_LoadTree(benchmark::State& state) { runLoad(state, int(state.range(0)), 3, 3); }
BENCHMARK(BM_LoadTree)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
