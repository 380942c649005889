// The program left alone with three gauges connected: Vorlane runs off-screen on its built-in
// virtual bench (ZW1 direct, ZD1 behind a 1-Wire repeater, ZD2 behind a Manchester repeater), finds
// and connects the three at start-up, and then nobody touches it. The figure is the CPU time the
// whole process takes over 30 s of that, as a percentage of one core.
//
// The program measured is this build's; VORLANE_BENCH_PROGRAM names another, and
// VORLANE_BENCH_BASELINE adds a second benchmark in the same run for an older build (e.g. the
// main branch's), so both figures come from one machine at one time.
#include "benchProcessCpu.h"
#include "benchProgramMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kIdleMs = 30000;
constexpr int kSettleMs = 5000;  // after the third gauge is shown: the first poll rounds go by
constexpr int kStartupLimitMs = 120000;

// The gauges a run has registered in the measurement store: one folder per serial number under
// its model's folder, made when the gauge's widget is added.
int RegisteredGauges(const QString& data)
{
    int n = 0;
    for (const QFileInfo& model : QDir(data).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        n += int(QDir(model.filePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    return n;
}

void Idle(benchmark::State& state, const QString& program)
{
    for (auto _ : state) {
        QTemporaryDir root;
        if (!root.isValid()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const QString home = root.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("VORLANE_ROOT"), root.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("VORLANE_USER_FOLDERS"), home);
        env.insert(QStringLiteral("VORLANE_NO_MODAL_BOXES"), QStringLiteral("1"));
        QProcess vorlane;
        vorlane.setProcessEnvironment(env);
        vorlane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vorlane.setStandardOutputFile(QProcess::nullDevice());
        vorlane.start(program, {QStringLiteral("--virtual=") + root.filePath(QStringLiteral("bench"))});
        if (!vorlane.waitForStarted(10000)) {
            state.SkipWithError(("cannot start " + program.toStdString()).c_str());
            return;
        }
        const QString data = root.filePath(QStringLiteral("run/Data"));
        QElapsedTimer startup;
        startup.start();
        while (RegisteredGauges(data) < 3 && startup.elapsed() < kStartupLimitMs && vorlane.state() == QProcess::Running)
            vorlane.waitForFinished(100);
        if (RegisteredGauges(data) < 3) {
            vorlane.kill();
            vorlane.waitForFinished(5000);
            state.SkipWithError("the three bench gauges were not connected");
            return;
        }
        vorlane.waitForFinished(kSettleMs);
        const std::int64_t pid = vorlane.processId();
        const std::int64_t before = ProcessCpuMs(pid);
        QElapsedTimer idle;
        idle.start();
        vorlane.waitForFinished(kIdleMs);
        const std::int64_t after = ProcessCpuMs(pid);
        const double wallMs = double(idle.elapsed());
        vorlane.kill();
        vorlane.waitForFinished(5000);
        if (before < 0 || after < 0 || wallMs <= 0) {
            state.SkipWithError("the program's CPU time cannot be read");
            return;
        }
        state.SetIterationTime(wallMs / 1000.0);
        state.counters["cpu_ms"] = double(after - before);
        state.counters["cpu_percent"] = 100.0 * double(after - before) / wallMs;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return RunProgramBenchmarks(argc, argv, "IdleThreeGauges", QStringLiteral(VORLANE_BENCH_PROGRAM), Idle, 1, benchmark::kSecond);
}
