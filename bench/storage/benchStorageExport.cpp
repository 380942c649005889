// Exporting a stored measurement of 10 million points (three series of 3 333 334 points: a
// temperature and a pressure with calibration tables, a battery without) as CSV, LAS and Excel,
// against a plain write of the same number of bytes through the same checked writer.
//
// Files go to $VORLANE_BENCH_DIR, or to a folder under the system's temporary folder.
#include "chartsTestMeasure.h"

#include "unitCore_SafeFile.h"
#include "unitSensors_Register.h"
#include "unitStorage_MeasureExport.h"
#include "unitStorage_MeasureExportLas.h"
#include "unitStorage_MeasureExportXlsx.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

QString benchDir()
{
    QString dir = qEnvironmentVariable("VORLANE_BENCH_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/vorlane-bench-export");
    QDir().mkpath(dir);
    return dir;
}

// Loaded once: the export's cost, not the load's, is measured.
TMeasureVideMFD& tenMillion()
{
    static const std::unique_ptr<TMeasureVideMFD> vide = [] {
        RegisterEmbeddedSensorModels();
        const QString file = benchDir() + QStringLiteral("/export-ten-million.vl.data");
        chartstest::TSampleMeasure m;
        m.onTime = 797644800;
        m.seconds = 3'333'333;
        m.period = 1;
        chartstest::WriteSampleMeasure(file, m);
        int code = 0;
        auto loaded = mfdfile::LoadAny(file, &code);
        QFile::remove(file);
        return loaded;
    }();
    return *vide;
}

qint64 g_csvBytes = 0;

void BM_ExportCsvTenMillion(benchmark::State& state)
{
    TMeasureVideMFD& vide = tenMillion();
    const QString out = benchDir() + QStringLiteral("/out.csv");
    for (auto _ : state) {
        TSafeFile f(out);
        f.Open();
        mfdexport::WriteCsv(vide, f.Device());
        f.Commit();
    }
    g_csvBytes = QFileInfo(out).size();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * g_csvBytes);
    QFile::remove(out);
}
BENCHMARK(BM_ExportCsvTenMillion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportLasTenMillion(benchmark::State& state)
{
    TMeasureVideMFD& vide = tenMillion();
    const QString out = benchDir() + QStringLiteral("/out.las");
    for (auto _ : state) {
        TSafeFile f(out);
        f.Open();
        mfdexport::WriteLas(vide, f.Device());
        f.Commit();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(out).size());
    QFile::remove(out);
}
BENCHMARK(BM_ExportLasTenMillion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same number of bytes as the CSV, written in 1 MiB pieces through the same writer.
void BM_PlainWriteOfTheCsvSize(benchmark::State& state)
{
    if (g_csvBytes == 0) BM_ExportCsvTenMillion(state);
    const QByteArray piece(1 << 20, 'x');
    const QString out = benchDir() + QStringLiteral("/plain.bin");
    for (auto _ : state) {
        TSafeFile f(out);
        f.Open();
        for (qint64 left = g_csvBytes; left > 0; left -= piece.size()) f.Write(left >= piece.size() ? piece : piece.left(int(left)));
        f.Commit();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * g_csvBytes);
    QFile::remove(out);
}
BENCHMARK(BM_PlainWriteOfTheCsvSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportXlsxTenMillion(benchmark::State& state)
{
    TMeasureVideMFD& vide = tenMillion();
    const QString out = benchDir() + QStringLiteral("/out.xlsx");
    for (auto _ : state) mfdexport::WriteXlsx(vide, out);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(out).size());
    QFile::remove(out);
}
BENCHMARK(BM_ExportXlsxTenMillion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
