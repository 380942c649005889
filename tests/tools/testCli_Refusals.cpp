// A gauge that refuses some of its reads: `status`, `clock` and `info` show what was not read as not
// read (null in JSON, "—" or "---" in text) and fail when their main value is missing, instead of
// showing the 0s the driver starts with. The refusals are the bench's standing fault rules, set
// with vorlane-gauge-sim as a user would; the gauge commands run through the real link.
#include "cliTestRun.h"

#include "unitTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

using clitest::Cli;

namespace {

clitest::TRun Sim(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VORLANE_SIM_TOOL_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// The information tree's items by id (the first of each id, depth first).
void ItemsById(const QJsonArray& items, QMap<int, QJsonObject>* out)
{
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        if (!out->contains(o.value("id").toInt())) out->insert(o.value("id").toInt(), o);
        ItemsById(o.value("items").toArray(), out);
    }
}

// Seconds between two "yyyy-MM-dd HH:mm:ss" moments.
qint64 SecondsApart(const QString& a, const QString& b)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime x = QDateTime::fromString(a, format), y = QDateTime::fromString(b, format);
    return x.isValid() && y.isValid() ? qAbs(x.secsTo(y)) : -1;
}

}  // namespace

TEST(CliRefusals, StatusAndClockShowWhatTheGaugeRefusedAsNotRead)
{
    struct Case {
        const char* what;
        QStringList rule;          // the standing fault rule of gauge 21000001 (none: a good gauge)
        QStringList notRead;       // status keys that must be null
        const char* textLine;      // a line `status` prints for it
        bool statusFails;
        bool clockFails;
    } cases[] = {
        {"a good gauge", {}, {}, "Status: 0x0000 (", false, false},
        {"every poll read refused", {"action=Exception", "arg=4", "function=3", "registers=1024-8206"}, {}, nullptr, true, true},
        {"the battery block refused", {"action=Exception", "arg=2", "function=3", "registers=1024-1027"},
         {"batteryPresent", "batteryNominal", "batteryMinimum", "batteryPercent"}, "Battery: — mV (nominal —, minimum —), — %", false, false},
        {"the clock refused", {"action=Exception", "arg=4", "function=3", "registers=1280-1284"}, {"clock"}, "Clock: —", false, true},
        {"the raw readings refused", {"action=Exception", "arg=4", "function=3", "registers=8200-8206"},
         {"tRaw", "t", "pRaw", "ptRaw", "p"}, "T: — (raw —)", false, false},
        {"the memory block refused", {"action=Exception", "arg=4", "function=3", "registers=2048-2051"},
         {"memorySize", "freeMemory"}, "Memory: — bytes, — free;", false, false},
        {"the measurement count refused", {"action=CommandStatus", "arg=1", "function=61", "sub=10002"}, {"measurements"},
         "; — measurement(s)", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testsupport::scratchDir(QStringLiteral("cli-refusals-%1").arg(++n));
        const QString bench = dir + QStringLiteral("/bench.json");
        const QString virt = QStringLiteral("--virtual=") + bench;
        ASSERT_EQ(Sim({"--bench=" + bench, "reset"}).code, 0);
        if (!c.rule.isEmpty()) {
            const clitest::TRun set = Sim(QStringList{"--bench=" + bench, "fault", "21000001"} + c.rule);
            ASSERT_EQ(set.code, 0) << set.err.toStdString();
        }

        const clitest::TRun json = Cli({"--json", "status", virt});
        const clitest::TRun text = Cli({"status", virt});
        if (c.statusFails) {
            for (const clitest::TRun& r : {json, text}) {
                EXPECT_EQ(r.code, 1) << r.out.toStdString();
                EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
                EXPECT_TRUE(r.err.contains("status word was not read") && r.err.contains("code 4")) << r.err.toStdString();
                EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();  // nothing invented on the way out
            }
        } else {
            ASSERT_EQ(json.code, 0) << json.err.toStdString();
            ASSERT_EQ(text.code, 0) << text.err.toStdString();
            const QJsonObject o = json.json();
            for (const char* key : {"status", "clock", "batteryPresent", "batteryPercent", "tRaw", "pRaw", "memorySize",
                                    "freeMemory", "measurements", "writePosition"}) {
                const bool wanted = c.notRead.contains(QLatin1String(key));
                EXPECT_EQ(o.value(QLatin1String(key)).isNull(), wanted) << key << ": " << json.out.toStdString();
            }
            EXPECT_TRUE(text.out.contains(c.textLine)) << c.textLine << "\n" << text.out.toStdString();
            EXPECT_FALSE(text.out.contains("2000-01-01")) << text.out.toStdString();
        }

        // `clock`: the gauge's clock as the bench keeps it, or a failure when it was not read.
        const clitest::TRun clock = Cli({"--json", "clock", virt});
        if (c.clockFails) {
            EXPECT_EQ(clock.code, 1);
            EXPECT_TRUE(clock.oneErrorLine() && clock.err.contains("clock was not read")) << clock.err.toStdString();
            EXPECT_TRUE(clock.out.isEmpty()) << clock.out.toStdString();
            // A set the gauge took, read back from a gauge that does not give its clock: the set is
            // told, the clock is not invented.
            const clitest::TRun set = Cli({"--json", "clock", "set", "2030-05-06T07:08:09", virt});
            EXPECT_EQ(set.code, 1);
            EXPECT_TRUE(set.oneErrorLine() && set.err.contains("the clock was set, but")) << set.err.toStdString();
            EXPECT_TRUE(set.out.isEmpty()) << set.out.toStdString();
            const clitest::TRun shown = Sim({"--bench=" + bench, "--json", "show", "21000001"});
            EXPECT_TRUE(shown.json().value("clock").toString().startsWith("2030-05-06 07:0")) << shown.out.toStdString();
        } else {
            ASSERT_EQ(clock.code, 0) << clock.err.toStdString();
            const clitest::TRun shown = Sim({"--bench=" + bench, "--json", "show", "21000001"});
            ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
            const qint64 apart = SecondsApart(clock.json().value("clock").toString(), shown.json().value("clock").toString());
            EXPECT_GE(apart, 0) << clock.out.toStdString() << shown.out.toStdString();
            EXPECT_LE(apart, 30) << clock.out.toStdString() << shown.out.toStdString();
        }
    }
}

TEST(CliRefusals, InfoShowsValuesTheGaugeRefusedAsNotRead)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-refusals-info"));
    const QString bench = dir + QStringLiteral("/bench.json");
    const QString virt = QStringLiteral("--virtual=") + bench;
    ASSERT_EQ(Sim({"--bench=" + bench, "reset"}).code, 0);

    // Read: the memory size as the bench's model has it, the clock's date.
    QMap<int, QJsonObject> good;
    const clitest::TRun answered = Cli({"--json", "info", virt});
    ASSERT_EQ(answered.code, 0) << answered.err.toStdString();
    ItemsById(answered.json().value("info").toArray(), &good);
    EXPECT_EQ(good.value(601).value("value").toString(), QStringLiteral("4Mb (4,194,304)"));
    EXPECT_FALSE(good.value(501).value("value").isNull());

    // Refused: the identity still comes from the connection; what the poll cycle reads is null.
    const clitest::TRun set = Sim({"--bench=" + bench, "fault", "21000001", "action=Exception", "arg=4", "function=3",
                                   "registers=1024-8206"});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    const clitest::TRun json = Cli({"--json", "info", virt});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    QMap<int, QJsonObject> items;
    ItemsById(json.json().value("info").toArray(), &items);
    EXPECT_EQ(items.value(105).value("value").toString(), QStringLiteral("21000001"));
    for (int id : {201, 202, 501, 502, 601}) EXPECT_TRUE(items.value(id).value("value").isNull()) << id << ": " << json.out.toStdString();
    // The sensors: none of their values was read (battery, clock, temperature, pressure).
    int sensors = 0;
    for (const QJsonValue& v : items.value(300).value("items").toArray()) {
        ++sensors;
        EXPECT_TRUE(v.toObject().value("value").isNull()) << v.toObject().value("caption").toString().toStdString();
    }
    EXPECT_GT(sensors, 0);

    const clitest::TRun text = Cli({"info", virt});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QString::fromUtf8("Размер памяти: ---").toUtf8())) << text.out.toStdString();
    EXPECT_FALSE(text.out.contains("01/01/2000")) << text.out.toStdString();
    EXPECT_FALSE(text.out.contains("0Mb")) << text.out.toStdString();

    // The rule cleared: read again.
    ASSERT_EQ(Sim({"--bench=" + bench, "fault", "21000001", "clear"}).code, 0);
    const clitest::TRun again = Cli({"--json", "info", virt});
    QMap<int, QJsonObject> back;
    ItemsById(again.json().value("info").toArray(), &back);
    EXPECT_EQ(back.value(601).value("value").toString(), QStringLiteral("4Mb (4,194,304)"));
}
