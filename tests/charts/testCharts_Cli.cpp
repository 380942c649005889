// `vorlane-cli chart`, run as a separate program on a stored measurement written by the test.
#include "chartsTestMeasure.h"

#include "unitSensors_Register.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace chartstest;

namespace {

// The code stays -1 unless a run replaces it, so an unfilled result cannot pass for the success
// code 0.
struct TRun {
    int code = -1;
    QByteArray out, err;
};

TRun runCli(const QStringList& args)
{
    // The arguments go to the program as a list, without a shell, so paths with spaces need no
    // quoting.
    QProcess p;
    p.start(QStringLiteral(VORLANE_CLI_PATH), args);
    // Blocks for at most 60 s. No event loop runs here, so this wait also collects the output. The
    // two streams stay apart: the JSON on stdout can be parsed without messages from stderr mixed
    // in.
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace

// One stored measurement is drawn four times with different options, and each run is checked
// twice: by the JSON it prints and by the size of the PNG it leaves.
TEST(ChartCli, WritesHorizontalAndVerticalPictures)
{
    // Registers the models in the test's own process, before the sample is written. The CLI is a
    // separate process and does not see this state.
    RegisterEmbeddedSensorModels();
    const QString dir = testsupport::scratchDir(QStringLiteral("charts-cli"));
    const QString file = dir + QStringLiteral("/m.vl.data");
    TSampleMeasure m;
    // Seconds from 1 January 2000: 797688000 / 86400 = 9232.5 days, which is 11/04/2025 12:00. The
    // window of the last case therefore starts six hours into the recording.
    m.onTime = 797688000;
    ASSERT_EQ(WriteSampleMeasure(file, m), 0);

    // The physical values by default (temperature, pressure, battery); --raw adds their raw codes.
    struct Case { QStringList extra; QSize size; int direction; int sensors; } cases[] = {
        {{}, QSize(1600, 1000), 0, 3},
        {{QStringLiteral("--raw")}, QSize(1600, 1000), 0, 6},
        {{QStringLiteral("--vertical"), QStringLiteral("--size=800x1200")}, QSize(800, 1200), 1, 3},
        {{QStringLiteral("--no-scales"), QStringLiteral("--window=2025-04-11T18:00,2025-04-11T20:00")}, QSize(1600, 1000), 0, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each run, out-1.png to out-4.png, so a picture from one case cannot
        // satisfy the size check of the next.
        const QString png = dir + QStringLiteral("/out-%1.png").arg(++n);
        TRun r = runCli(QStringList{QStringLiteral("--json"), QStringLiteral("chart"), file, QStringLiteral("--png=") + png} + c.extra);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Output that is not JSON gives an empty object. Its direction would read as 0 and match
        // the horizontal cases, but its sensor count would be 0 instead of 3 or 6.
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(o["direction"].toInt(), c.direction);
        EXPECT_EQ(o["sensors"].toArray().size(), c.sensors) << r.out.toStdString();
        // A missing or unreadable file gives a null image of size 0x0, so the size check also
        // proves that the picture was written.
        const QImage image(png);
        EXPECT_EQ(image.size(), c.size);
        if (c.extra.join(QString()).contains(QStringLiteral("window"))) {
            EXPECT_EQ(o["windowBegin"].toString(), QStringLiteral("11/04/2025 18:00:00"));
            EXPECT_EQ(o["windowEnd"].toString(), QStringLiteral("11/04/2025 20:00:00"));
        }
    }
}

TEST(ChartCli, FailuresSayWhyAndExitNonZero)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("charts-cli-fail"));
    // Each message must contain the given text. The last two cases name a file "f" that the test
    // does not create, yet the message has to be about the bad option.
    struct Case { QStringList args; const char* says; } cases[] = {
        {{QStringLiteral("chart"), dir + QStringLiteral("/none.vl.data"), QStringLiteral("--png=") + dir + QStringLiteral("/x.png")}, "code -2"},
        {{QStringLiteral("chart"), dir + QStringLiteral("/none.vl.data")}, "--png"},
        {{QStringLiteral("chart"), QStringLiteral("f"), QStringLiteral("--png=x.png"), QStringLiteral("--size=10x10")}, "--size"},
        {{QStringLiteral("chart"), QStringLiteral("f"), QStringLiteral("--png=x.png"), QStringLiteral("--window=b,a")}, "--window"},
    };
    for (const auto& c : cases) {
        const TRun r = runCli(c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // Exactly one line break: the reason is a single finished line, with no usage text or log
        // around it.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

// A window on the second day draws the second day's points (only the first day used to be loaded),
// and a window with no data fails with a message instead of writing an empty picture.
TEST(ChartCli, WindowAnywhereInTheMeasurementLoadsItsPoints)
{
    RegisterEmbeddedSensorModels();
    const QString dir = testsupport::scratchDir(QStringLiteral("charts-cli-window"));
    const QString file = dir + QStringLiteral("/m.vl.data");
    TSampleMeasure m;
    m.onTime = 797688000;  // 11/04/2025 12:00, two days at 10 s
    ASSERT_EQ(WriteSampleMeasure(file, m), 0);

    // The recording runs from 11/04 12:00 to 13/04 12:00. The third window reaches an hour past
    // its end and is still drawn; the last two lie wholly after and before it.
    struct Case { const char* window; bool drawn; } cases[] = {
        {"2025-04-11T14:00,2025-04-11T16:00", true},
        {"2025-04-12T14:00,2025-04-12T16:00", true},
        {"2025-04-13T11:00,2025-04-13T13:00", true},
        {"2025-04-20T10:00,2025-04-20T12:00", false},
        {"2025-04-10T10:00,2025-04-10T12:00", false},
    };
    for (const auto& c : cases) {
        const QString png = dir + QStringLiteral("/w.png");
        // All cases share one file name. Without the removal, the picture of an earlier drawn case
        // would still exist when a failing case checks that none was written.
        QFile::remove(png);
        const TRun r = runCli({QStringLiteral("--json"), QStringLiteral("chart"), file, QStringLiteral("--png=") + png,
                               QStringLiteral("--window=") + QLatin1String(c.window)});
        if (!c.drawn) {
            EXPECT_NE(r.code, 0) << c.window;
            EXPECT_TRUE(r.err.contains("no data in the window")) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(png));
            continue;
        }
        ASSERT_EQ(r.code, 0) << c.window << r.err.toStdString();
        const QJsonArray sensors = QJsonDocument::fromJson(r.out).object()["sensors"].toArray();
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(sensors.isEmpty());
        // Two hours at 10 s hold about 720 points and the single remaining hour about 360, so a
        // limit of 300 fits both. A missing inWindow reads as 0 and fails.
        for (const auto& v : sensors) {
            // Two hours at 10 s (the last case: the hour the recording still has).
            EXPECT_GE(v.toObject()["inWindow"].toDouble(), 300) << c.window << " " << r.out.toStdString();
        }
    }
}
