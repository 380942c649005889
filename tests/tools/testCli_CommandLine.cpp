// The command line of vorlane-cli and Vorlane: the usage synopsis is the rule, anything it does not
// name is a usage error (exit 2, one line naming the option) and nothing runs.
#include "cliTestRun.h"

#include "unitCli_Command.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using clitest::Cli;

namespace {

// Shell-like words: blanks split, single and double quotes group.
QStringList ShellWords(const QString& line)
{
    QStringList words;
    QString word;
    // Remembers that a quote was opened in this word, so that '' or "" yields an empty word
    // instead of vanishing.
    bool any = false;
    QChar quote;
    for (const QChar c : line) {
        // Inside quotes only the same quote character ends the group; blanks and the other kind of
        // quote are plain text. Closing a quote does not end the word, so --name="A B" comes out
        // as the single word --name=A B.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else word += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            any = true;
        } else if (c == QLatin1Char(' ')) {
            // The condition makes a run of several blanks split only once, without empty words in
            // between.
            if (any || !word.isEmpty()) words << word;
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    // The last word has no blank after it and must be added here. An unclosed quote simply runs to
    // the end of the line.
    if (any || !word.isEmpty()) words << word;
    return words;
}

}  // namespace

// The synopsis is given without the command's name. Alternatives such as read|write fill one
// argument place, while "[set [TIME]]" allows two, the word and its placeholder. Brackets and bars
// do not make options exclusive in these results; they are just collected. Commas after the equals
// sign belong to the value, so --kinds=usb,1wire,manch5 is one option.
TEST(CliUsageRules, TheSynopsisSaysWhatIsAllowed)
{
    struct Case {
        const char* usage;
        int maxArgs;
        QStringList flags, values, optionalValues;
    } cases[] = {
        {"FILE OUT [--json]", 2, {"json"}, {}, {}},
        {"FILE --png=OUT [--size=WxH] [--vertical]", 1, {"vertical"}, {"png", "size"}, {}},
        {"[--device=N] [--virtual[=BENCH]] [--json]", 0, {"json"}, {"device"}, {"virtual"}},
        {"[set [TIME]] [--device=N]", 2, {}, {"device"}, {}},
        {"read|write [--shop=N --crew=N]", 1, {}, {"shop", "crew"}, {}},
        {"[show | set [--name=TEXT] [--logo=FILE]] [--json]", 1, {"json"}, {"name", "logo"}, {}},
        {"[--new | --all | --entries=LIST] [--data=DIR]", 0, {"new", "all"}, {"entries", "data"}, {}},
        {"field|pad|well --number=N[LETTER] [--field=N --pad=N | --shop=N]", 1, {}, {"number", "field", "pad", "shop"}, {}},
        {"HEX FUNCTION [--kinds=usb,1wire,manch5] [--words=W,...]", 2, {}, {"kinds", "words"}, {}},
        {"", 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const TCliUsageRules r = ParseUsage(QString::fromUtf8(c.usage));
        EXPECT_EQ(r.maxArgs, c.maxArgs) << c.usage;
        QStringList flags, values, optionalValues;
        // Optional is tested before value, so --virtual[=BENCH] lands in its own list whatever its
        // value field says. The lists are compared in the order of the synopsis.
        for (const auto& o : r.options) (o.optional ? optionalValues : o.value ? values : flags) << o.name;
        EXPECT_EQ(flags, c.flags) << c.usage;
        EXPECT_EQ(values, c.values) << c.usage;
        EXPECT_EQ(optionalValues, c.optionalValues) << c.usage;
    }
}

// When an option and an argument are both wrong, the option is reported: "write 2" with a bare
// --device complains about the missing value, and only with --device=2 does the stray '2' come up.
// An empty value counts as missing, and --help is accepted although the synopsis does not name it.
TEST(CliUsageRules, CommandLinesAgainstASynopsis)
{
    const QString usage = QStringLiteral("read|write [--shop=N] [--device=N] [--virtual[=BENCH]] [--cut] [--json]");
    struct Case {
        QStringList args, options;
        const char* says;  // empty: accepted
    } cases[] = {
        {{"write"}, {"--shop=99", "--device=2", "--virtual"}, ""},
        {{"write"}, {"--virtual=/tmp/b", "--json", "--help"}, ""},
        {{"write"}, {"--devce=2"}, "unknown option --devce"},
        {{"write"}, {"--device"}, "--device needs a value"},
        {{"write"}, {"--device="}, "--device needs a value"},
        {{"write", "2"}, {"--device"}, "--device needs a value"},
        {{"write", "2"}, {"--device=2"}, "unexpected argument '2'"},
        {{"write"}, {"--cut=yes"}, "--cut takes no value"},
        {{"write"}, {"--shop=1", "--shop=2"}, "--shop is given more than once"},
        {{"write"}, {"-d"}, "unknown option -d"},
    };
    for (const Case& c : cases) {
        TCliContext ctx;
        ctx.args = c.args;
        ctx.options = c.options;
        const QString said = CheckCommandLine(usage, ctx);
        // An empty expectation means the line must be accepted, so the answer has to be empty. It
        // needs its own branch because every string starts with an empty prefix, and an error
        // message would pass too.
        if (!*c.says) EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else EXPECT_TRUE(said.startsWith(QLatin1String(c.says))) << c.says << " / " << said.toStdString();
    }
}

TEST(CliCommandLine, UsageErrorsStopBeforeAnythingRuns)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-usage-errors"));
    const QString bench = dir + QStringLiteral("/bench.json");
    // The bench path lies inside the scratch folder, so that a command which ran in spite of its
    // error would leave a trace for the checks at the end.
    const QString virt = QStringLiteral("--virtual=") + bench;
    struct Case {
        QStringList args;
        // Options are expected bare and stray arguments in single quotes. The quotes matter for
        // short ones: a plain 2 or c could match by chance elsewhere in the message.
        const char* names;  // the option or argument the line must name
    } cases[] = {
        {{"owner", "write", "--shop=99", "--crew=99", "--devce=2", virt}, "--devce"},
        {{"status", "--device", "2", virt}, "--device"},
        {{"status", "--device=2", "2", virt}, "'2'"},
        {{"export", "csv", "a", "b", "c"}, "'c'"},
        {{"chart", "a", "--png"}, "--png"},
        {{"chart", "a", "--png=x.png", "--vertical=1"}, "--vertical"},
        {{"db", "list", "--data"}, "--data"},
        {{"scheme", "read", "--out", "w.ini", virt}, "--out"},
        {{"clock", "set", "2030-01-01T00:00:00", "extra", virt}, "'extra'"},
        {{"sensors", "-x"}, "-x"},
        {{"version", "now"}, "'now'"},
        {{"bogus"}, "'bogus'"},
        {{"scheme"}, "'scheme'"},
    };
    for (const auto& c : cases) {
        // The scratch folder is also the working directory, so relative names such as w.ini and
        // x.png would land there as well.
        const clitest::TRun r = Cli(c.args, dir);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.names)) << c.names << " / " << r.err.toStdString();
        // Usage errors belong on stderr alone; a script reading stdout must not receive half a
        // result.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Nothing ran: no bench was made, no scheme file written.
    EXPECT_FALSE(QFileInfo::exists(bench));
    // Hidden entries are listed too, so even a dot file left behind fails the test.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

// Exit code 1 instead of 2 shows that the command line was accepted and the command itself failed.
// The file name in the message shows that the word after the double dash arrived as an argument,
// despite its leading dash.
TEST(CliCommandLine, ADoubleDashEndsTheOptions)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-double-dash"));
    const clitest::TRun r = Cli({"measure", "dump", "--", "-odd-name.vl.data"}, dir);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("-odd-name.vl.data")) << r.err.toStdString();
}

TEST(CliHelp, EveryCommandHasAUsageAndAnExampleThatObeysIt)
{
    const clitest::TRun list = Cli({"--json", "help"});
    ASSERT_EQ(list.code, 0);
    const QJsonArray commands = list.json().value("commands").toArray();
    // Output that is not valid JSON parses to an empty object and so to an empty list. Without
    // this check the loop below would then test nothing and pass.
    ASSERT_GT(commands.size(), 20);
    for (const QJsonValue& v : commands) {
        const QJsonObject c = v.toObject();
        const QString name = c.value("command").toString();
        const QString example = c.value("example").toString();
        ASSERT_FALSE(example.isEmpty()) << name.toStdString() << " has no example";
        QStringList words = ShellWords(example);
        // value(0) gives an empty string for an empty list, so an example without words fails here
        // and does not index out of range. Being an assertion, it also protects the removeFirst
        // below.
        ASSERT_EQ(words.value(0), QStringLiteral("vorlane-cli")) << example.toStdString();
        words.removeFirst();
        // A command's name can have several words, such as "scheme read", so the example has to
        // begin with all of them before its own arguments follow.
        const QStringList nameWords = name.split(' ');
        ASSERT_EQ(words.mid(0, nameWords.size()), nameWords) << example.toStdString();
        TCliContext ctx;
        // Any word with a leading dash is taken as an option, so an example must attach values
        // with an equals sign. Written as "--device 2", it would leave --device without a value
        // and 2 as a stray argument, and the check below would reject it.
        for (const QString& w : words.mid(nameWords.size())) (w.startsWith('-') ? ctx.options : ctx.args) << w;
        EXPECT_EQ(CheckCommandLine(c.value("usage").toString(), ctx), QString()) << example.toStdString();

        // help COMMAND and COMMAND --help say the same: usage, summary, example.
        const clitest::TRun byWord = Cli(QStringList{"help"} + nameWords);
        // Comparing the two outputs byte for byte lets the checks on the text below look at just
        // one of them.
        const clitest::TRun byOption = Cli(nameWords + QStringList{"--help"});
        EXPECT_EQ(byWord.code, 0) << name.toStdString();
        EXPECT_EQ(byOption.code, 0) << name.toStdString();
        EXPECT_EQ(byWord.out, byOption.out) << name.toStdString();
        EXPECT_TRUE(byWord.out.startsWith(QByteArray("usage: vorlane-cli " + name.toUtf8()))) << byWord.out.toStdString();
        EXPECT_TRUE(byWord.out.contains(QByteArray("example: " + example.toUtf8()))) << byWord.out.toStdString();
    }
}

// Asking for help succeeds on stdout, while a missing or unknown command fails on stderr. A bare
// call prints the usage after its error line, so it is not a one-line error. The first word of a
// command group is enough for help, although "scheme" alone is a usage error when run.
TEST(CliHelp, NoCommandIsAUsageErrorAndHelpIsNot)
{
    struct Case {
        QStringList args;
        int code;
        const char* where;  // "out" or "err"
        const char* starts;
    } cases[] = {
        {{}, 2, "err", "vorlane-cli: no command given\nusage: vorlane-cli"},
        {{"help"}, 0, "out", "usage: vorlane-cli"},
        {{"--help"}, 0, "out", "usage: vorlane-cli"},
        {{"help", "scheme"}, 0, "out", "usage: vorlane-cli scheme check"},
        {{"help", "chart", "extra"}, 2, "err", "vorlane-cli: unknown command"},
        {{"help", "nothing"}, 2, "err", "vorlane-cli: unknown command 'nothing'"},
    };
    for (const auto& c : cases) {
        const clitest::TRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        // Picks the stream the text must appear on, so the right words on the wrong stream still
        // fail.
        const QByteArray& text = QByteArray(c.where) == "out" ? r.out : r.err;
        EXPECT_TRUE(text.startsWith(c.starts)) << c.args.join(' ').toStdString() << ": " << text.toStdString();
    }
}

#ifdef VORLANE_BIN
// Starts the program directly, since Cli() is tied to the path of vorlane-cli. The same exit codes
// are expected: 0 for help and 2 for a command line that is not understood.
TEST(ProgramCommandLine, HelpPrintsTheUsageAndUnknownOptionsAreTold)
{
    struct Case {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "usage: Vorlane"},
        {{"-h"}, 0, "usage: Vorlane"},
        {{"--vrtual"}, 2, "Vorlane: unknown option --vrtual"},
        {{"--chart"}, 2, "Vorlane: --chart needs a file"},
        {{"su_mode", "stray"}, 2, "Vorlane: unknown argument 'stray'"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start(QStringLiteral(VORLANE_BIN), c.args);
        // The exit code means nothing until the process has ended, so a program that opens its
        // window and keeps running instead of answering stops the test here.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.code) << c.args.join(' ').toStdString();
        // Help is read from stdout and errors from stderr. The text may stand anywhere in the
        // output, so other lines may come before it.
        const QByteArray text = c.code == 0 ? p.readAllStandardOutput() : p.readAllStandardError();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
    }
}
#endif
