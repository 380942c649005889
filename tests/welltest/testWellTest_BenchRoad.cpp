// A known build-up down the real road: replayed by a virtual gauge through its own calibration and
// raw codes, recorded, downloaded over the link and protocol into a store, and analysed by
// vorlane-cli analyze, which finds the line source's plateau.
#include "welltestCurves.h"

#include "unitCore_DeviceTime.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TRun {
    int code = -1;
    QByteArray out, err;
};

TRun RunProgram(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir + QStringLiteral("/home"));
    env.insert(QStringLiteral("VORLANE_ROOT"), dir + QStringLiteral("/program"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace

TEST(WellTestBenchRoad, ADownloadedBuildupReachesTheLineSourcePlateau)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("welltest-road"));
    QDir().mkpath(dir + QStringLiteral("/home"));
    const QString cli = QStringLiteral(VORLANE_CLI_PATH), sim = QStringLiteral(VORLANE_SIM_PATH);
    const QString bench = QStringLiteral("--bench=") + dir + QStringLiteral("/bench.json");

    // The history: shut in at its start, 24 h of build-up, Δp = A·E1(c/t), every 10 s (the
    // gauge's period, so every recorded point is a row of the file).
    const welltesttest::TLineSource line{0.05, 0.001};
    const double pwf = 5.0;
    QByteArray csv = "seconds,MPa,C\n";
    for (int s = 0; s <= 24 * 3600; s += 10)
        csv += QByteArray::number(s) + ',' + QByteArray::number(pwf + line(s / 3600.0), 'f', 7) + ",60\n";
    QFile file(dir + QStringLiteral("/buildup.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();

    // Shut-in at 2026-06-01 01:00, the gauge records from an hour before to 24 h after.
    const std::int64_t shutIn = devicetime::toMs(TWallTime{2026, 6, 1, 1, 0, 0, 0}) / 1000;
    for (const QStringList& args : QList<QStringList>{
             {bench, "reset"},
             {bench, "set", "21000001", "scenario=file:" + file.fileName(), "origin=" + QString::number(shutIn), "clock=now"},
             {bench, "pre-record", "21000001", "--from=2026-06-01T00:00:00", "--to=2026-06-02T01:00:00", "--period=10000"},
         }) {
        const TRun r = RunProgram(sim, args, dir);
        ASSERT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    const TRun download = RunProgram(cli, {"download", "--all", "--virtual=" + dir + "/bench.json"}, dir);
    ASSERT_EQ(download.code, 0) << download.err.toStdString();
    QDirIterator it(dir + QStringLiteral("/program/Data"), {QStringLiteral("*.vl.data")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext()) << "nothing was downloaded: " << download.out.toStdString();
    const QString stored = it.next();

    const QString table = dir + QStringLiteral("/bu.csv");
    const TRun analyze = RunProgram(cli, {"--json", "analyze", stored, "--from=2026-06-01T01:00", "--to=2026-06-02T01:00",
                                   "--csv=" + table, "--png=" + dir + "/bu.png"}, dir);
    ASSERT_EQ(analyze.code, 0) << analyze.err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(analyze.out).object();
    EXPECT_EQ(j.value("kind").toString(), QStringLiteral("buildup"));
    EXPECT_EQ(j.value("pressureUnit").toString(), QStringLiteral("МПа"));
    EXPECT_NEAR(j.value("startPressure").toDouble(), pwf, 0.001);  // the gauge's rounding only
    EXPECT_EQ(j.value("samples").toInt(), 24 * 360);
    const QJsonObject radial = j.value("radial").toObject();
    ASSERT_TRUE(radial.value("found").toBool()) << analyze.out.toStdString();
    EXPECT_NEAR(radial.value("plateau").toDouble() / line.A, 1.0, 0.02);
    EXPECT_NEAR(j.value("semilog").toObject().value("slope").toDouble() / (line.A * std::log(10.0)), 1.0, 0.02);

    // The derivative over the last two log cycles, point by point from the table.
    QFile t(table);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = t.readAll().mid(3).trimmed().split('\n');
    ASSERT_GT(rows.size(), 30);
    const double last = rows.back().split(',').at(1).toDouble();
    int checked = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> cells = rows[i].trimmed().split(',');
        const double x = cells.at(1).toDouble();
        if (std::log10(last / x) > 2) continue;
        EXPECT_NEAR(cells.at(4).toDouble() / line.A, 1.0, 0.02) << "Δt = " << x << " h";
        ++checked;
    }
    EXPECT_GE(checked, 30);
}
