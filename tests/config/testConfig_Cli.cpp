// `vorlane-cli config check` and `config print` seen from outside, over the dialect's edge cases.
#include "unitTestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code;
    QByteArray out;
    QByteArray err;
};

// Starts the tool as a separate process with the inherited environment plus the given NAME=value
// entries, which replace inherited variables of the same name, and returns its exit code with both
// streams.
CliRun cli(const QStringList& args, const QStringList& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The split is at the first equals sign, so a value may hold more of them: A=b=c sets A to
    // b=c.
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VORLANE_CLI), args);
    // Exit code and streams are complete once the process has ended, so the wait, of at most 30
    // seconds, comes before they are read.
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QString file(const char* name, const QByteArray& text)
{
    const QString path = testsupport::scratchDir("cli") + '/' + name;
    testsupport::writeAll(path, text);
    return path;
}

}  // namespace

TEST(ConfigCli, CheckReportsOkOrTheParsersMessage)
{
    struct Case {
        const char* text;
        int code;
        // Null leaves the message unchecked, so the empty text is tested by its exit code alone.
        const char* line;
    };
    // Positions count from 0: in [1.] the bracket that stands where a digit was due is character
    // 3.
    const Case cases[] = {
        {"{\"a\":[TRUE,True,true],\"n\":4294967296}", 0, "OK"},
        {"// comment\r\n[1.5,1e3,-5]", 0, "OK"},
        {"[Tru]", 1, "vorlane-cli: Empty element at position 1"},
        {"{\"a\" 1}", 1, "vorlane-cli: Missing property name/value delimiter (:) at position 5"},
        {"{a:1}", 1, "vorlane-cli: Unquoted property name at position 1"},
        {"[1.]", 1, "vorlane-cli: Missing fractional part of a floating-point number at position 3"},
        {"[1,2", 1, "vorlane-cli: Missing closing bracket for array"},
        {"", 1, nullptr},
    };
    for (const Case& c : cases) {
        const CliRun r = cli({"config", "check", file("check.json", c.text)});
        EXPECT_EQ(r.code, c.code) << c.text;
        if (!c.line) continue;
        // A refusal is reported on the error stream, OK on the standard one; trimming drops the
        // line end.
        const QByteArray shown = (c.code ? r.err : r.out).trimmed();
        EXPECT_EQ(shown, c.line) << c.text;
    }
    EXPECT_NE(cli({"config", "check", "/no/such/file.json"}).code, 0);
    EXPECT_NE(cli({"config", "check"}).code, 0);
}

TEST(ConfigCli, PrintWritesTheDialectBack)
{
    const QString path = file("print.json",
                              "{\"Name\":\"\\u00C0\",\"B\":true,\"F\":1e3,\"H\":2.5,\"L\":4294967296,\"D\":1,\"D\":2,"
                              "// comment\r\n\"E\":[]}");
    const QByteArray expected =
        "{\r\n"
        "  \"Name\":\"\\u00C0\",\r\n"
        "  \"B\":True,\r\n"
        "  \"F\":1000,\r\n"
        "  \"H\":2.5,\r\n"
        "  \"L\":4294967296,\r\n"
        "  \"D\":1,\r\n"
        "  \"D\":2,\r\n"
        "  \"E\":\r\n"
        "  [\r\n"
        "  ]\r\n"
        "}\r\n";
    // A locale with a decimal comma must not reach the output: 2.5 stays 2.5, not 2,5.
    const CliRun r = cli({"config", "print", path}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, expected);
    // With --json the message goes to standard output without the program's prefix, while the exit
    // code stays 1.
    const CliRun json = cli({"--json", "config", "check", file("bad.json", "[,]")});
    EXPECT_EQ(json.code, 1);
    EXPECT_TRUE(json.out.contains("\"error\": \"Empty element at position 1\"")) << json.out.toStdString();
}
