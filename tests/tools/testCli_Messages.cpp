// What vorlane-cli tells: one line per failure, a fresh install's empty list, limits with a message,
// readings within their range.
#include "cliTestRun.h"

#include "unitTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

using clitest::Cli;

// Each row gives a command line, its exit code and a piece of the message. Code 1 stands for work
// that failed, code 2 for an option value that was refused.
TEST(CliMessages, FailuresAreOneLine)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-messages"));
    // The value of b is missing, so parsing must fail, and the lines end in \r\n, so a message
    // that quoted the file raw would carry a carriage return into the check below.
    ASSERT_TRUE(testsupport::writeAll(dir + "/crlf.config", QByteArray("{\r\n  \"a\": 1,\r\n  \"b\": ,\r\n}\r\n")));
    // The sizes sit just outside the limits: 8193 is one over 8192 and 63 is one under 64, and the
    // message must name the limit that was broken. The chart rows name an input m that the test
    // never makes, so code 2 also shows that the size is judged ahead of the input.
    struct Case {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"config", "check", dir + "/crlf.config"}, 1, "at position"},
        {{"config", "check", dir + "/none.config"}, 1, "none.config"},
        {{"db", "list", "--data=" + dir + "/none"}, 1, "no such folder"},
        {{"chart", "m", "--png=x.png", "--size=8193x100"}, 2, "8192"},
        {{"chart", "m", "--png=x.png", "--size=63x100"}, 2, "64"},
        {{"chart", "m", "--png=x.png", "--size=wide"}, 2, "--size"},
    };
    for (const auto& c : cases) {
        const clitest::TRun r = Cli(c.args, dir);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains('\r')) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.says << " / " << r.err.toStdString();
    }
}

TEST(CliMessages, AFreshInstallListsNoMeasurements)
{
    // A program folder where nothing was stored yet: its default data folder does not exist.
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-fresh-install"));
    // The process is started directly here because it needs its own environment: the current one,
    // with VORLANE_ROOT pointing at the empty folder. No --data is given, so the default data
    // folder is the one looked for.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORLANE_ROOT"), dir);
    for (const bool json : {false, true}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VORLANE_CLI_PATH), json ? QStringList{"--json", "db", "list"} : QStringList{"db", "list"});
        // The wait is also false when the program could not start, so a wrong path stops the test
        // here and not at the checks of the output.
        ASSERT_TRUE(p.waitForFinished(30000));
        // A default folder that does not exist yet is an empty list and a success, while a missing
        // folder named with --data is a failure with code 1, as FailuresAreOneLine expects.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QByteArray out = p.readAllStandardOutput();
        if (json) EXPECT_EQ(QJsonDocument::fromJson(out).object().value("models").toArray().size(), 0) << out.toStdString();
        else EXPECT_TRUE(out.contains("no measurements yet")) << out.toStdString();
    }
    // Listing only reads, so it must not create the folder it looked for.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/Data"))) << "listing made the data folder";
}

TEST(CliMessages, TheBatteryPercentageStaysWithinItsRange)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-status-battery"));
    // The three gauges of the bench are asked in turn by their numbers, with one bench file for
    // the whole loop.
    for (const char* device : {"--device=0", "--device=1", "--device=2"}) {
        const clitest::TRun r = Cli({"--json", "status", device, "--virtual=" + dir + "/bench.json"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonValue percent = r.json().value("batteryPercent");
        // A null is accepted as no percentage, and there is nothing to hold within 0 to 100.
        if (percent.isNull()) continue;
        EXPECT_GE(percent.toDouble(), 0.0) << device;
        EXPECT_LE(percent.toDouble(), 100.0) << device;
    }
}

TEST(CliMessages, DevicesOfSomeKindsKeepTheNumbersOfAll)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-devices-kinds"));
    const QString virt = QStringLiteral("--virtual=") + dir + QStringLiteral("/bench.json");
    // The unfiltered list is the reference: a filtered entry is looked up in it by its own index.
    const QJsonArray all = Cli({"--json", "devices", virt}).json().value("devices").toArray();
    ASSERT_EQ(all.size(), 3);
    // A filter must not renumber: 1wire alone lists one device and its index is still 1, so
    // --device=1 means the same gauge with or without the filter. The order is that of the whole
    // list and not of the filter, so manch5,usb gives 0 and then 2.
    struct Case {
        const char* kinds;
        QList<int> indexes;
    } cases[] = {{"usb", {0}}, {"1wire", {1}}, {"manch5", {2}}, {"manch5,usb", {0, 2}}};
    for (const Case& c : cases) {
        const clitest::TRun r = Cli({"--json", "devices", QStringLiteral("--kinds=") + QLatin1String(c.kinds), virt});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QList<int> indexes;
        for (const QJsonValue& v : r.json().value("devices").toArray()) {
            const QJsonObject o = v.toObject();
            indexes << o.value("index").toInt();
            // The same gauge as under that number in the whole list, on the same connection.
            EXPECT_EQ(o.value("serial"), all.at(o.value("index").toInt()).toObject().value("serial")) << c.kinds;
            EXPECT_EQ(o.value("connectionKind"), all.at(o.value("index").toInt()).toObject().value("connectionKind")) << c.kinds;
        }
        EXPECT_EQ(indexes, c.indexes) << c.kinds;
    }
}

TEST(CliMessages, ASchemeNameMustFitTheSchemeFile)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-scheme-name"));
    // Cyrillic letters, the number sign and the angle quotes exist in cp1251 and are accepted. The
    // check mark, the Chinese character and the Greek omega do not, and one such character is
    // enough to refuse the whole name.
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"Замер №5 «куст»", 0}, {"plain", 0}, {"Замер ✓", 2}, {"井 12", 2}, {"Ω-test", 2}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file, s1.ini to s5.ini, so the existence check below cannot see
        // the file of an earlier case.
        const QString file = dir + QStringLiteral("/s%1.ini").arg(++n);
        const clitest::TRun r = Cli({"--json", "scheme", "new", file, "--name=" + QString::fromUtf8(c.name)});
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err.toStdString();
        // A refused name must leave no file behind, and an accepted one must have made it.
        EXPECT_EQ(QFileInfo::exists(file), c.code == 0) << c.name;
        if (c.code == 0) EXPECT_EQ(r.json().value("name").toString(), QString::fromUtf8(c.name));
        else EXPECT_TRUE(r.oneErrorLine() && r.err.contains("cp1251")) << r.err.toStdString();
    }
}

TEST(CliMessages, StatusSpeaksTheGaugesWords)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-status-words"));
    const QString virt = QStringLiteral("--virtual=") + dir + QStringLiteral("/bench.json");
    const QString scheme = dir + QStringLiteral("/w.ini");
    // The rows are one sequence and depend on their order. The bench file carries the gauge's
    // state from one process to the next, so run needs the scheme written by the row before it,
    // and stop needs the run.
    struct Case {
        QStringList before;  // a command run first
        QStringList texts;   // what the status may say then (a start waits for the next whole period)
    } cases[] = {
        {{}, {"Остановлен"}},
        {{"scheme", "new", scheme, "--period=10", "--unit=s"}, {"Остановлен"}},
        {{"scheme", "write", scheme, virt}, {"Остановлен"}},
        {{"run", virt}, {"В рабочем режиме", "Ждем запуск по времени"}},
        {{"stop", virt}, {"Остановлен"}},
    };
    for (const Case& c : cases) {
        // The first row runs nothing and reads the status of a bench just made.
        if (!c.before.isEmpty()) {
            ASSERT_EQ(Cli(c.before).code, 0) << c.before.join(' ').toStdString();
        }
        const clitest::TRun r = Cli({"--json", "status", virt});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString said = r.json().value("statusText").toString();
        // The text must equal one of the listed ones in full, not just contain it.
        EXPECT_TRUE(c.texts.contains(said)) << c.before.join(' ').toStdString() << ": " << said.toStdString();
    }
}

TEST(CliMessages, StatusReadingsHaveSensibleDigitsAndUnits)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-status-digits"));
    const QString virt = QStringLiteral("--virtual=") + dir + QStringLiteral("/bench.json");
    // The JSON answer is asked first for the units, and the plain text of the same gauge must then
    // show the same ones.
    const clitest::TRun json = Cli({"--json", "status", "--device=1", virt});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    // Units are escaped because they go into a pattern, where a dot or a bracket would not stand
    // for itself.
    const QString t = QRegularExpression::escape(json.json().value("tUnit").toString());
    const QString p = QRegularExpression::escape(json.json().value("pUnit").toString());
    EXPECT_FALSE(t.isEmpty() || p.isEmpty()) << json.out.toStdString();
    const clitest::TRun r = Cli({"status", "--device=1", virt});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = QString::fromUtf8(r.out);
    // Temperature has exactly two decimals and pressure four: 21.50 fits the first pattern, 21.5
    // does not. The percentage is a whole number from 0 to 100 without leading zeros, so 7 and 100
    // fit while 07 and 101 do not.
    const QStringList patterns{QStringLiteral(R"(\nT: -?\d+\.\d{2} )") + t + QStringLiteral(R"( \(raw)"),
                               QStringLiteral(R"(\nP: -?\d+\.\d{4} )") + p + QStringLiteral(R"( \(raw)"),
                               QStringLiteral(R"(, (\d|[1-9]\d|100) %\n)")};
    for (const QString& pattern : patterns)
        EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << pattern.toStdString() << "\n" << r.out.toStdString();
}
