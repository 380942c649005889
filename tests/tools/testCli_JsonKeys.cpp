// One JSON key style, camelCase, in the output of every command.
#include "chartsTestMeasure.h"
#include "cliTestRun.h"

#include "unitCli_Command.h"
#include "unitSensors_Register.h"
#include "unitTestSupport.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using clitest::Cli;

namespace {

// Every key of the document that is not camelCase, with its path.
void BadKeys(const QJsonValue& v, const QString& path, QStringList* bad)
{
    // A good key starts with a small letter and goes on with letters and digits only: "ptRaw"
    // passes, while "PTRaw", "pt_raw" and an empty key do not match. The expression is static, so
    // the recursive calls share one object.
    static const QRegularExpression camel(QStringLiteral("^[a-z][a-zA-Z0-9]*$"));
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        // An element has no key of its own, so only its index joins the path. The path starts
        // empty, and a bad key X in the third element of "commands" is listed as ".commands[2].X".
        for (qsizetype i = 0; i < a.size(); ++i) BadKeys(a.at(i), path + QStringLiteral("[%1]").arg(i), bad);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // The walk goes below a bad key too, so one run lists every bad key at any depth.
            // Plain values match neither branch and end the recursion.
            if (!camel.match(it.key()).hasMatch()) *bad << path + '.' + it.key();
            BadKeys(it.value(), path + '.' + it.key(), bad);
        }
    }
}

}  // namespace

TEST(CliJsonKeys, TheKeyStyleConversion)
{
    // In these pairs a leading run of capitals is lowered, except for a last capital that begins a
    // word: "PTRaw" gives "ptRaw", while "UOM" is lowered whole. Capitals after a small letter
    // stay, as in "periodUOM", and an empty key stays empty.
    const char* const cases[][2] = {
        {"WritePosition", "writePosition"}, {"UOM", "uom"}, {"PTRaw", "ptRaw"}, {"TRaw", "tRaw"},
        {"T", "t"}, {"ModelGuid", "modelGuid"}, {"Id", "id"}, {"periodUOM", "periodUOM"},
        {"savedPath", "savedPath"}, {"HR", "hr"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CliJsonKey(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

TEST(CliJsonKeys, EveryCommandAnswersInCamelCase)
{
    RegisterEmbeddedSensorModels();
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-json-keys"));
    const QString m = dir + QStringLiteral("/m.vl.data");
    chartstest::TSampleMeasure sample;
    // Counted in seconds from the start of 2000, this is 2025-04-11 12:00. With 3600 seconds the
    // sample fills the hour that the `analyze` row asks for, so change the two together.
    sample.onTime = 797688000;
    sample.seconds = 3600;
    ASSERT_EQ(chartstest::WriteSampleMeasure(m, sample), 0);
    const QString virt = QStringLiteral("--virtual=") + dir + QStringLiteral("/bench.json");
    // The rows depend on their order: `scheme new` makes this file, and `scheme check` and `scheme
    // write` after it take it as their input.
    const QString scheme = dir + QStringLiteral("/w.ini");

    // One command line per command; a failing one still answers in JSON where it answers at all.
    const QList<QStringList> runs = {
        {"help"},
        {"version"},
        {"completion", "bash"},
        {"sensors"},
        {"config", "check", dir + "/none.config"},
        {"config", "print", dir + "/none.config"},
        {"container", "dump", m},
        {"measure", "dump", m},
        {"export", "csv", m, dir + "/m.csv"},
        {"export", "las", m, dir + "/m.las"},
        {"export", "xlsx", m, dir + "/m.xlsx"},
        {"chart", m, "--png=" + dir + "/m.png", "--size=200x150"},
        {"report", m, "--pdf=" + dir + "/m.pdf"},
        {"analyze", m, "--from=2025-04-11T12:00", "--to=2025-04-11T13:00", "--png=" + dir + "/a.png", "--csv=" + dir + "/a.csv"},
        {"db", "list", "--data=" + dir},
        {"frame", "build", "3", "--start=256", "--count=22"},
        {"frame", "parse", "010304000100022A32", "3", "--start=10", "--count=2"},
        {"usb", "list"},
        {"path", "parse", "\\\\?\\USB#VID_1209&PID_0001#21000001#{09799E2D-B78A-4E7D-8F88-C2C2138414F0}"},
        {"scheme", "new", scheme, "--period=10", "--unit=s"},
        {"scheme", "check", scheme},
        {"scheme", "write", scheme, virt},
        {"scheme", "read", virt},
        {"devices", virt},
        {"info", "--device=1", virt},
        {"status", virt},
        {"clock", virt},
        {"run", virt},
        {"stop", virt},
        {"owner", "read", virt},
        {"object", "read", virt},
        {"download", "--new", "--data=" + dir, virt},
        {"locations", "list"},
        {"locations", "add", "field", "--number=0"},
        {"organization", "show"},
        {"update", "list", "--server=127.0.0.1:1"},
        {"update", "fetch", "1", "--server=127.0.0.1:1"},
        {"firmware", dir + "/none.bin", virt},
    };
    // The lines are kept without "--json", so each begins with its command name and can be
    // compared with the names from `help`.
    QSet<QString> covered;
    for (const QStringList& args : runs) {
        const clitest::TRun r = Cli(QStringList{"--json"} + args, dir);
        ASSERT_NE(r.code, -1) << args.join(' ').toStdString();
        // A code of 1 is accepted and its output is still checked. A code of 2 ends the test at
        // once, so the rows after it are not run.
        ASSERT_NE(r.code, 2) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        covered << args.join(' ');
        // A command may leave its standard output empty. The row already counts as covered, and
        // parsing empty text would report an error.
        if (r.out.trimmed().isEmpty()) continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << args.join(' ').toStdString() << ": " << r.out.left(200).toStdString();
        QStringList bad;
        // The root is wrapped by its real kind, because object() of an array document returns an
        // empty object, in which no bad key could be found.
        BadKeys(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), QString(), &bad);
        EXPECT_TRUE(bad.isEmpty()) << args.join(' ').toStdString() << ": " << bad.join(", ").toStdString();
    }
    // Every registered command is in the table above.
    const QJsonArray commands = Cli({"--json", "help"}).json().value("commands").toArray();
    for (const QJsonValue& v : commands) {
        const QString name = v.toObject().value("command").toString();
        bool found = false;
        // The space after the name keeps one command from passing for another: "config check"
        // matches "config check /x/none.config", but "config" would not match "configure x".
        // Equality serves rows without arguments, such as "version".
        for (const QString& line : covered) found = found || line == name || line.startsWith(name + ' ');
        EXPECT_TRUE(found) << name.toStdString() << " is not run by this test";
    }
}
