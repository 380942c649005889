// A recorded history replayed as a gauge's scenario: the file's forms and refusals, the values
// between and beyond its rows, and a bench that keeps the scenario across a save and a reload.
#include "testSim_Frames.h"

#include "unitSim_Control.h"
#include "unitSim_Environment.h"
#include "unitSim_History.h"
#include "unitSim_StateStore.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vsim;

namespace {

// Opening with WriteOnly truncates, so a name used again holds just the latest text. The file is
// closed when f goes out of scope, so the caller reads it complete.
QString WriteFile(const QString& name, const QByteArray& text)
{
    const QString path = QDir(testsupport::scratchDir(QStringLiteral("sim-history"))).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

}  // namespace

TEST(SimHistory, FileFormsAndRefusals)
{
    // The count in rows covers data rows only: header, blank and # lines add nothing to it, yet a
    // refusal names the line of the file. One bad line refuses the whole file, even after good
    // rows.
    const struct {
        const char* what;
        QByteArray text;
        size_t rows;          // 0: refused
        bool celsius;
        const char* reason;   // part of the refusal
    } cases[] = {
        {"header, commas", "seconds,MPa,C\n0,10,20\n60,10.5,21\n", 2, true, ""},
        {"semicolons, no temperature", "0;10\n60;10.5\n120;11\n", 3, false, ""},
        {"blanks, tabs, comments", "# a build-up\n\n0 10\t20\n# more\n60\t10.5 21\n", 2, true, ""},
        {"CRLF", "t,p\r\n0,10\r\n60,11\r\n", 2, false, ""},
        {"time going back", "0,10\n60,11\n30,12\n", 0, false, "line 3: the time does not increase"},
        {"a bad line after the rows", "0,10\n60,x\n", 0, false, "line 2"},
        {"columns change", "0,10,20\n60,11\n", 0, false, "line 2"},
        {"no rows", "seconds,MPa\n# nothing\n", 0, false, "no rows"},
    };
    for (const auto& c : cases) {
        QString error;
        const auto h = loadHistory(WriteFile(QStringLiteral("h.csv"), c.text), &error);
        // A refused file yields an empty result, so the loop moves on before h is dereferenced.
        if (c.rows == 0) {
            EXPECT_FALSE(h) << c.what;
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
            continue;
        }
        ASSERT_TRUE(h) << c.what << ": " << error.toStdString();
        EXPECT_EQ(h->seconds.size(), c.rows) << c.what;
        // The temperature column is optional: without it celsiusAt gives an empty optional, not a
        // zero.
        EXPECT_EQ(h->celsiusAt(0).has_value(), c.celsius) << c.what;
    }
    QString error;
    EXPECT_FALSE(loadHistory(QStringLiteral("/nonexistent/h.csv"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot read"))) << error.toStdString();
}

TEST(SimHistory, ValuesBetweenAndBeyondTheRows)
{
    // Filled by hand, so this checks the lookup apart from the parser. The three vectors run in
    // parallel, one entry per row.
    History h;
    h.seconds = {0, 60, 120};
    h.mpa = {10, 13, 12};
    h.celsius = {20, 26, 26};
    // Values are linear between rows and hold the end rows outside them. At 30, halfway from 0 to
    // 60, pressure is 10 + 0.5 × 3 = 11.5 and temperature 20 + 0.5 × 6 = 23; at 90 the falling
    // pressure gives 12.5.
    const struct {
        double at, mpa, celsius;
    } cases[] = {{-5, 10, 20}, {0, 10, 20}, {30, 11.5, 23}, {60, 13, 26}, {90, 12.5, 26}, {120, 12, 26}, {1e6, 12, 26}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(h.mpaAt(c.at), c.mpa) << c.at;
        EXPECT_DOUBLE_EQ(*h.celsiusAt(c.at), c.celsius) << c.at;
    }
}

TEST(SimHistory, TheScenarioReplaysFromItsOriginAndSurvivesAReload)
{
    const QString csv = WriteFile(QStringLiteral("bu.csv"), "seconds,MPa,C\n0,5,40\n3600,7,42\n");
    // The bench start is in milliseconds, the origin in seconds; the replay begins ten minutes
    // into bench time.
    const std::int64_t origin = simtest::benchStart() / 1000 + 600;
    const QString benchFile = QDir(testsupport::scratchDir(QStringLiteral("sim-history-bench"))).filePath(QStringLiteral("b.json"));
    {
        auto bus = std::make_shared<VirtualUsbBus>();
        bus->clock().setManual(simtest::benchStart());
        StateStore::buildDefaultBench(*bus);
        SimControl control(bus);
        control.gauge(21000001)->edit([&](GaugeState& s) {
            s.environment.scenario = Scenario::File;
            s.environment.originSec = origin;
            s.environment.historyPath = csv;
            s.environment.history = loadHistory(csv, nullptr);
        });
        const EnvironmentModel env = control.gauge(21000001)->state().environment;
        // at() takes milliseconds. 1800 s is half of the 3600 s between the rows, hence 5 + 0.5 ×
        // 2 = 6 MPa and 41 C.
        EXPECT_DOUBLE_EQ(env.at((origin + 1800) * 1000).mpa, 6.0);
        EXPECT_DOUBLE_EQ(env.at((origin + 1800) * 1000).celsius, 41.0);
        EXPECT_DOUBLE_EQ(env.at((origin - 100) * 1000).mpa, 5.0);  // before the start: the first row
        QString error;
        ASSERT_TRUE(StateStore(benchFile).save(*bus, &error)) << error.toStdString();
    }
    // A new bus without the default bench, so the gauge looked up below has to come from the saved
    // file.
    auto bus = std::make_shared<VirtualUsbBus>();
    bus->clock().setManual(simtest::benchStart());
    QString error;
    ASSERT_TRUE(StateStore(benchFile).load(*bus, &error)) << error.toStdString();
    SimControl control(bus);
    const EnvironmentModel env = control.gauge(21000001)->state().environment;
    EXPECT_EQ(env.scenario, Scenario::File);
    EXPECT_EQ(env.historyPath, csv);
    ASSERT_TRUE(env.history);
    // A quarter of the way, 5 + 0.25 × 2 = 5.5, which holds only if the origin came back along
    // with the rows.
    EXPECT_DOUBLE_EQ(env.at((origin + 900) * 1000).mpa, 5.5);
    EXPECT_EQ(scenarioName(Scenario::File), QStringLiteral("file"));
}
