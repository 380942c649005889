// The program's start with a store of 100 000 measurements (100 gauges × 1 000 daily measurements,
// the gauge family's six real models, made by the store generator in the run folder's Data): Vorlane
// runs off-screen and is watched until it is idle. Figures: the wall time from its start to the
// last moment its CPU time grew before a quiet half second (busy), and its CPU time by then.
//
// The program measured is this build's; VORLANE_BENCH_PROGRAM names another, and
// VORLANE_BENCH_BASELINE adds the same case for an older build in the same run (same store).
#include "benchProcessCpu.h"
#include "benchProgramMain.h"

#include "unitDatabase_StoreGenerator.h"
#include "unitEDevice_MFD_ZORV_Models.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

constexpr int kQuietMs = 500;
constexpr int kLimitMs = 60000;

QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

// The run folder with its store, made once.
bool makeStore()
{
    static int done = -1;
    if (done >= 0) return done == 1;
    const QString data = root().filePath(QStringLiteral("run/Data"));
    QDir().mkpath(data);
    TApplicationDB db(
        [](const TEGUID& g) -> std::optional<TName> {
            if (const TZORVModelInfo* m = zorvmodel::FindBySubclass(g))
                return TName{QString::fromUtf8(m->longName), QString::fromUtf8(m->shortName), QString::fromUtf8(m->fullName), {}};
            return std::nullopt;
        },
        [data](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
    QList<TEGUID> models;
    for (const TZORVModelInfo& m : zorvmodel::Models()) models.append(m.subclass);
    TStoreShape shape;
    shape.devices = storegen::Devices(models, 17).mid(0, 100);
    shape.measuresPerDevice = 1000;
    shape.seriesBytes = 64;
    shape.pictureEvery = 2;
    shape.stepSeconds = 86400;
    done = storegen::Generate(db, shape) == 100000 ? 1 : 0;
    // A store that grew over years: its folders were not changed a moment ago.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    QDirIterator it(data, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) std::filesystem::last_write_time(std::filesystem::path(it.next().toStdWString()), old);
    return done == 1;
}

void Startup(benchmark::State& state, const QString& program)
{
    if (!makeStore()) {
        state.SkipWithError("store not generated");
        return;
    }
    for (auto _ : state) {
        const QString home = root().filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("VORLANE_ROOT"), root().filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("VORLANE_USER_FOLDERS"), home);
        env.insert(QStringLiteral("VORLANE_NO_MODAL_BOXES"), QStringLiteral("1"));
        QProcess vorlane;
        vorlane.setProcessEnvironment(env);
        vorlane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vorlane.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer wall;
        wall.start();
        vorlane.start(program, {});
        if (!vorlane.waitForStarted(10000)) {
            state.SkipWithError(("cannot start " + program.toStdString()).c_str());
            return;
        }
        const std::int64_t pid = vorlane.processId();
        std::int64_t cpu = 0;
        qint64 lastGrowth = 0;
        // Idle: the CPU time has not grown for kQuietMs (it is read in clock ticks).
        while (wall.elapsed() < kLimitMs && vorlane.state() == QProcess::Running) {
            const std::int64_t now = ProcessCpuMs(pid);
            if (now > cpu) {
                cpu = now;
                lastGrowth = wall.elapsed();
            } else if (wall.elapsed() - lastGrowth > kQuietMs) {
                break;
            }
            vorlane.waitForFinished(5);
        }
        vorlane.kill();
        vorlane.waitForFinished(5000);
        state.SetIterationTime(double(lastGrowth) / 1000.0);
        state.counters["busy_ms"] = double(lastGrowth);
        state.counters["cpu_ms"] = double(cpu);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return RunProgramBenchmarks(argc, argv, "Startup100k", QStringLiteral(VORLANE_BENCH_PROGRAM), Startup, 3, benchmark::kMillisecond);
}
