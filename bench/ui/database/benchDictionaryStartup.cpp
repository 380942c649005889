// The dictionary at the program's start over a store of 100 000 measurements (100 gauges × 1 000
// daily measurements, the gauge family's six real models, made by the store generator): the
// window's Refresh (items and tree: after it the window answers), then the counting the window's
// timer runs one gauge a tick until every count is shown. Figures: the Refresh, the longest
// single tick's CPU (how long the window is kept from answering at most), the whole counting's wall time
// and the window thread's CPU for all of it.
//   VORLANE_BENCH_DIR: where the store is made (default: the temporary folder); removed at exit.
#include "unitDatabase_StoreGenerator.h"
#include "unitDictionary_View.h"
#include "unitEDevice_MFD_ZORV_Models.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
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

const QString& storeData()
{
    static QTemporaryDir root(qEnvironmentVariable("VORLANE_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/vorlane-bench-start-XXXXXX"));
    static QString data;
    if (data.isEmpty()) {
        data = root.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        QList<TEGUID> models;
        for (const TZORVModelInfo& m : zorvmodel::Models()) models.append(m.subclass);
        TStoreShape shape;
        shape.devices = storegen::Devices(models, 17).mid(0, 100);
        shape.measuresPerDevice = 1000;
        shape.seriesBytes = 64;
        shape.pictureEvery = 2;
        shape.stepSeconds = 86400;
        auto db = makeDb(data);
        if (storegen::Generate(*db, shape) != 100000) data = QStringLiteral("/nonexistent");
        // A store that grew over years: its folders were not changed a moment ago.
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        QDirIterator it(data, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) std::filesystem::last_write_time(std::filesystem::path(it.next().toStdWString()), old);
    }
    return data;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_DictionaryStartup100k(benchmark::State& state)
{
    const QString data = storeData();
    for (auto _ : state) {
        const double cpu0 = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        TDictionaryView view(makeDb(data));
        view.Widget()->resize(400, 600);
        view.Widget()->show();
        view.Refresh();
        const double refreshMs = double(wall.nsecsElapsed()) / 1e6;
        double longestMs = 0;
        while (view.Items().Counting()) {
            // The thread's CPU over one pass of the loop: waiting for the timer is not counted.
            const double before = threadCpuMs();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longestMs = std::max(longestMs, threadCpuMs() - before);
        }
        state.counters["refresh_ms"] = refreshMs;
        state.counters["longest_tick_cpu_ms"] = longestMs;
        state.counters["counted_ms"] = double(wall.nsecsElapsed()) / 1e6;
        state.counters["thread_cpu_ms"] = threadCpuMs() - cpu0;
        int total = 0;
        for (int i = 0; i < view.Items().Count(); ++i) total += view.Items().Item(i)->total;
        state.counters["measurements"] = total;
    }
}
BENCHMARK(BM_DictionaryStartup100k)->Unit(benchmark::kMillisecond)->Iterations(3);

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
