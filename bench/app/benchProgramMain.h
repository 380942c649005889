#pragma once
// The main of a benchmark that measures the whole program: one case for this build's program
// (VORLANE_BENCH_PROGRAM overrides it) and, in the same run, one for another build's program when
// VORLANE_BENCH_BASELINE names it, so before and after are measured side by side.
#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

inline int RunProgramBenchmarks(int argc, char** argv, const char* name, const QString& builtProgram,
                                std::function<void(benchmark::State&, const QString&)> measure, int iterations,
                                benchmark::TimeUnit unit)
{
    QCoreApplication app(argc, argv);
    const QString program =
        qEnvironmentVariableIsEmpty("VORLANE_BENCH_PROGRAM") ? builtProgram : qEnvironmentVariable("VORLANE_BENCH_PROGRAM");
    const QString baseline = qEnvironmentVariable("VORLANE_BENCH_BASELINE");
    for (const auto& [suffix, which] : {std::pair{"/this_build", program}, std::pair{"/baseline", baseline}}) {
        if (which.isEmpty()) continue;
        const QByteArray caseName = QByteArray(name) + suffix;
        benchmark::RegisterBenchmark(caseName.constData(),
                                     [measure, path = which](benchmark::State& s) { measure(s, path); })
            ->Iterations(iterations)
            ->UseManualTime()
            ->Unit(unit);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
