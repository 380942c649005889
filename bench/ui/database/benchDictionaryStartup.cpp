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
#include "unitMain_FolderMonitor.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// A download arrives in one gauge of the 100 000-measurement store, as the window meets it: the
// folder monitor's rescan when it reports the change, then the window's refresh (monitor stopped
// and started again: a second rescan), the tree rebuilt and every gauge counted again by the
// ticks. The new file is written outside the timing; CPU is the window thread's.
void BM_DictionaryChangeInWindow100k(benchmark::State& state)
{
    const QString data = storeData();
    auto db = makeDb(data);
    TDictionaryView view(db);
    view.Widget()->resize(400, 600);
    view.Widget()->show();
    TMainFolderMonitor monitor;
    monitor.SetFolder(data);
    monitor.Start();
    view.Refresh();
    while (view.Items().Counting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QList<TdbIdentity> gauges;
    for (int i = 0; i < view.Items().Count(); ++i)
        if (const TDictionaryItem* item = view.Items().Item(i); item->IsDevice()) {
            TdbIdentity id;
            id.model = item->model;
            id.serial = std::uint32_t(item->serial);
            gauges.append(id);
        }
    std::uint32_t start = std::uint32_t(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).secsTo(QDateTime(QDate(2030, 1, 1), QTime(7, 0))));
    int n = 0;
    double cpu = 0, rescans = 0, refreshes = 0, ticks = 0;
    for (auto _ : state) {
        const QString path = db->MeasureFileName(&gauges.at(n++ % gauges.size()), start += 3600).path;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("measure") != 7) state.SkipWithError("cannot write a measurement");
        f.close();
        // Waiting for the ticks' timer takes no CPU of the thread: its CPU over the whole is the work.
        const double cpu0 = threadCpuMs();
        monitor.Stop();
        monitor.Start();  // the rescan of the change's report
        monitor.Stop();
        const double cpu1 = threadCpuMs();
        view.Refresh();
        const double cpu2 = threadCpuMs();
        monitor.Start();
        const double cpu3 = threadCpuMs();
        while (view.Items().Counting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double cpu4 = threadCpuMs();
        cpu += cpu4 - cpu0;
        rescans += (cpu1 - cpu0) + (cpu3 - cpu2);
        refreshes += cpu2 - cpu1;
        ticks += cpu4 - cpu3;
    }
    const double k = 1.0 / double(state.iterations());
    state.counters["thread_cpu_ms"] = cpu * k;
    state.counters["rescans_cpu_ms"] = rescans * k;
    state.counters["refresh_cpu_ms"] = refreshes * k;
    state.counters["ticks_cpu_ms"] = ticks * k;
}
BENCHMARK(BM_DictionaryChangeInWindow100k)->Unit(benchmark::kMillisecond)->Iterations(10);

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
