// Gauge measurement files: decoding a raw image against a plain copy of the same bytes, and what
// `measure dump` does with a stored file of 10 million points (load every chunk, rebuild the
// series, walk every point for the time and value ranges).
//
// Files go to $VORLANE_BENCH_DIR, or to a folder under the system's temporary folder.
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Sensor.h"
#include "unitStorage.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstring>

#include <malloc.h>

namespace {

constexpr std::uint32_t kKindT = 0x1111, kKindP = 0x2222, kKindB = 0x3333;

template <std::uint32_t Kind, int DataType>
std::unique_ptr<TMeasureDataSeries> makeSeries()
{
    auto s = std::make_unique<TMeasureDataSeries>(DataType);
    s->MasterUID = Kind;
    return s;
}

class BenchSensor : public TSensor {
public:
    BenchSensor(std::uint32_t kind, std::uint32_t locale, std::uint32_t bit, TSensorSeriesConstructor series)
    {
        info.kind = TEGUID(kind, 0, 0, {});
        info.SetInstanceId(locale);
        channelBit = bit;
        seriesConstructor = series;
    }
};

struct Gauge {
    TSensorList sensors;
    TZORVGaugeSource source;
    Gauge()
    {
        sensors.AddSensor(std::make_unique<BenchSensor>(kKindB, 1, 0x08, &makeSeries<kKindB, 1>));
        sensors.AddSensor(std::make_unique<BenchSensor>(kKindT, 2, 0x10, &makeSeries<kKindT, 1>));
        sensors.AddSensor(std::make_unique<BenchSensor>(kKindP, 3, 0x20, &makeSeries<kKindP, 3>));
        source.sensors = &sensors;
        source.validSensor = 0x78;
    }
};

// Header, scheme (battery, T, P, PT written) and `records` value records of three channels each.
QByteArray image(int records)
{
    QByteArray task(30, '\0');
    qToLittleEndian<quint16>(0x0078, task.data());
    qToLittleEndian<quint16>(0x0078, task.data() + 2);
    qToLittleEndian<quint32>(1000, task.data() + 4);
    QByteArray out(32, '\0');
    auto head = [&out](std::uint16_t type, std::int32_t length) {
        char h[6];
        qToLittleEndian<quint16>(type, h);
        qToLittleEndian<qint32>(length, h + 2);
        out.append(h, 6);
    };
    head(3, 30);
    out += task;
    const std::uint32_t dataStart = std::uint32_t(out.size());
    head(4, records * 11);
    out.reserve(out.size() + qsizetype(records) * 11);
    char r[11];
    for (int i = 0; i < records; ++i) {
        qToLittleEndian<quint16>(0x007C, r);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = std::uint32_t(100000 + 7 * i + k) & 0xFFFFFF;
            r[2 + 3 * k] = char(v & 0xFF);
            r[3 + 3 * k] = char((v >> 8) & 0xFF);
            r[4 + 3 * k] = char((v >> 16) & 0xFF);
        }
        out.append(r, 11);
    }
    qToLittleEndian<quint16>(0x5F5F, out.data());
    qToLittleEndian<quint32>(std::uint32_t(out.size()), out.data() + 6);
    qToLittleEndian<quint32>(dataStart, out.data() + 10);
    qToLittleEndian<quint32>(600000000, out.data() + 14);
    return out;
}

void BM_ConvertRaw(benchmark::State& state)
{
    Gauge gauge;
    TMeasure measure;
    measure.RawImage.SetBytes(image(int(state.range(0))));
    TdbIdentity identity;
    for (auto _ : state) {
        TZORVDecoded out;
        const int rc = TMeasureStorageMFD::ConvertRaw(&measure, &identity, &gauge.source, out);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out.Data.Series.Count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * measure.RawImage.Size());
    state.counters["points"] = double(state.range(0)) * 3;
}
BENCHMARK(BM_ConvertRaw)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_MemcpyImage(benchmark::State& state)
{
    const QByteArray bytes = image(int(state.range(0)));
    QByteArray copy(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_MemcpyImage)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A stored file of 3'333'334 records: 10 million points in three series (plus the event series).
const QString& tenMillionFile()
{
    static const QString path = [] {
        QString dir = qEnvironmentVariable("VORLANE_BENCH_DIR");
        if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/vorlane-bench-storage");
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/ten-million.vl.data");
        Gauge gauge;
        TMeasure measure;
        measure.RawImage.SetBytes(image(3'333'334));
        TdbIdentity identity;
        TZORVDecoded out;
        TMeasureStorageMFD::ConvertRaw(&measure, &identity, &gauge.source, out);
        TMeasureVideMFD vide;
        vide.Identify->model.guid = TEGUID(0xBE526075, 0x60D9, 0x409C, {1, 2, 3, 4, 5, 6, 7, 8});
        vide.Info.MeasureCount = std::int32_t(out.Info.MeasureCount);
        TStorage storage;
        storage.FileName = file;
        vide.Info.SaveToStorage(storage);
        vide.Identify->SaveToStorage(storage);
        out.Query->SaveToStorage(storage);
        out.Data.SaveToStorage(storage);
        storage.Save();
        return file;
    }();
    static const struct Cleaner {
        ~Cleaner() { QFile::remove(path); }
    } cleaner;
    return path;
}

void BM_MeasureDumpTenMillion(benchmark::State& state)
{
    const QString& file = tenMillionFile();
    SetDataSeriesCreator(PlainDataSeriesCreator());
    std::int64_t points = 0;
    for (auto _ : state) {
        int code = -1;
        auto vide = mfdfile::LoadAny(file, &code);
        points = 0;
        for (int i = 0; vide && i < vide->Data->Series.Count(); ++i) {
            TMeasureDataSeries* s = vide->Data->Series.Get(i);
            s->RecalcTimeRange();
            s->RecalcValueRange();
            points += s->PointCount;
        }
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFile(file).size());
}
BENCHMARK(BM_MeasureDumpTenMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The same decoding with the allocator told to keep freed memory mapped (no trimming, no mmap per
// large block), so that the series' streams land on pages an earlier iteration already faulted in.
// On a virtual machine whose page faults are dear, the difference between this and BM_ConvertRaw
// is the cost of first touching the decoded points' memory, not of the decoding. Registered last:
// the allocator settings stay for the rest of the process.
void BM_ConvertRawMappedMemory(benchmark::State& state)
{
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
        return true;
    }();
    (void)tuned;
    BM_ConvertRaw(state);
}
BENCHMARK(BM_ConvertRawMappedMemory)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
