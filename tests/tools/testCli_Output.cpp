// Outputs of vorlane-cli: an input or a stored measurement is never overwritten, whatever the
// spelling of the path; an existing output is replaced whole; folders and special files are refused.
#include "chartsTestMeasure.h"
#include "cliTestRun.h"
#include "unitCli_Output.h"

#include "unitSensors_Register.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using clitest::Cli;

namespace {

// The paths of one scratch folder and its two measurements: `measure` is the input of the
// commands, `other` a second file that an output path can hit by mistake.
struct TStore {
    QString dir, measure, other;
};

// Each test passes its own folder name, which keeps its files apart from those of the other tests.
// Both measurements are written from the same sample.
TStore MakeStore(const char* name)
{
    RegisterEmbeddedSensorModels();
    TStore s;
    s.dir = testsupport::scratchDir(QString::fromLatin1(name));
    s.measure = s.dir + QStringLiteral("/m.vl.data");
    s.other = s.dir + QStringLiteral("/other.vl.data");
    chartstest::TSampleMeasure m;
    m.onTime = 797688000;
    m.seconds = 3600;
    // ASSERT_EQ returns without a value and cannot stand in a function that returns a TStore. A
    // failed write is therefore reported here while the test goes on.
    EXPECT_EQ(chartstest::WriteSampleMeasure(s.measure, m), 0);
    EXPECT_EQ(chartstest::WriteSampleMeasure(s.other, m), 0);
    return s;
}

}  // namespace

// Runs every forbidden output against one store and compares both measurements with their first
// bytes after each command, so damage is pinned to the command that did it.
TEST(CliOutput, AnInputOrAStoredMeasurementIsNeverTheOutput)
{
    const TStore s = MakeStore("cli-output-refused");
    const QByteArray measureBytes = testsupport::readAll(s.measure);
    const QByteArray otherBytes = testsupport::readAll(s.other);
    // Two empty reads would compare equal below, and the test would pass without having checked
    // anything.
    ASSERT_FALSE(measureBytes.isEmpty());
    // This folder serves two cases: it makes the spelling "/sub/../m.vl.data" resolve to the
    // input, and it is itself the output that must be refused as a folder.
    QDir(s.dir).mkdir(QStringLiteral("sub"));
    // A hard link is the same file under a second name. Its path has nothing in common with the
    // input's beyond the folder, so comparing cleaned paths would not find it.
    ASSERT_TRUE(testsupport::hardLink(s.measure, s.dir + "/hard.csv"));

    const QString m = s.measure;
    // `what` labels a failure, and `says` is a part of the error text. It tells the refusals
    // apart, since the exit code is 1 for all of them.
    struct Case {
        const char* what;
        QStringList args;
        const char* says;
    } cases[] = {
        {"export onto itself", {"export", "csv", m, m}, "is the input file"},
        {"export, other spelling", {"export", "csv", m, s.dir + "/sub/../m.vl.data"}, "is the input file"},
        {"export onto a hard link", {"export", "csv", m, s.dir + "/hard.csv"}, "is the input file"},
        {"export onto another measurement", {"export", "csv", m, s.other}, "stored measurement"},
        {"chart onto itself", {"chart", m, "--png=" + m}, "is the input file"},
        {"chart onto another measurement", {"chart", m, "--png=" + s.other}, "stored measurement"},
        {"report onto itself", {"report", m, "--pdf=" + s.dir + "/./m.vl.data"}, "is the input file"},
        {"export onto a folder", {"export", "csv", m, s.dir + "/sub"}, "is a folder"},
        {"export into a missing folder", {"export", "csv", m, s.dir + "/none/x.csv"}, "no such folder"},
        {"export onto a device", {"export", "csv", m, testsupport::nullDevice()}, "not a regular file"},
    };
    for (const Case& c : cases) {
        const clitest::TRun r = Cli(c.args);
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.oneErrorLine()) << c.what << ": " << r.err.toStdString();
        // The bytes are compared even though the command failed, because an output opened for
        // writing before the refusal would already have emptied the file.
        EXPECT_EQ(testsupport::readAll(s.measure), measureBytes) << c.what;
        EXPECT_EQ(testsupport::readAll(s.other), otherBytes) << c.what;
    }
    // The test never makes this folder, so finding it would mean that the refused export had
    // created it.
    EXPECT_FALSE(QFileInfo::exists(s.dir + "/none"));
}

TEST(CliOutput, ASymbolicLinkToTheInputIsTheInput)
{
#ifdef Q_OS_WIN
    // QFile::link makes a shell shortcut there, and a real symbolic link needs a privilege.
    GTEST_SKIP() << "symbolic links need the create-symbolic-link privilege on Windows";
#endif
    const TStore s = MakeStore("cli-output-symlink");
    const QByteArray measureBytes = testsupport::readAll(s.measure);
    ASSERT_FALSE(measureBytes.isEmpty());
    // The link has a harmless .csv name, but writing through it would land in the measurement.
    ASSERT_TRUE(QFile::link(s.measure, s.dir + "/soft.csv"));
    const clitest::TRun r = Cli({"export", "csv", s.measure, s.dir + "/soft.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("is the input file")) << r.err.toStdString();
    EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
    EXPECT_EQ(testsupport::readAll(s.measure), measureBytes);
    // The bytes show that nothing was written through the link, and this shows that the link
    // itself was not replaced by an ordinary file.
    EXPECT_TRUE(QFileInfo(s.dir + "/soft.csv").isSymLink());
}

// Puts a large old file at each output path, runs the command, then checks the content, the file's
// identity and the folder for leftovers.
TEST(CliOutput, AnExistingOutputIsReplacedWhole)
{
    const TStore s = MakeStore("cli-output-replaced");
    struct Case {
        const char* what;
        QStringList args;
        QString out;
        QByteArray head;  // what the new file starts with
    } cases[] = {
        {"csv", {"export", "csv", s.measure, s.dir + "/t.csv"}, s.dir + "/t.csv", "\xEF\xBB\xBF"},
        {"png", {"chart", s.measure, "--png=" + s.dir + "/t.png", "--size=200x150"}, s.dir + "/t.png", "\x89PNG"},
        {"pdf", {"report", s.measure, "--pdf=" + s.dir + "/t.pdf"}, s.dir + "/t.pdf", "%PDF"},
    };
    for (const Case& c : cases) {
        // An old text far longer than the new content: no tail of it may survive.
        const QByteArray old = QByteArray("old text that must go\n").repeated(200000);
        // The line is 22 bytes long, so 200000 of them make 4,400,000 bytes.
        ASSERT_TRUE(testsupport::writeAll(c.out, old));
        // Taken before the command for the comparison below: a new identity means that another
        // file took over the name, while the same one means that the old file was rewritten.
        const quint64 before = testsupport::fileIdentity(c.out);
        const clitest::TRun r = Cli(c.args);
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.err.toStdString();
        const QByteArray now = testsupport::readAll(c.out);
        // The first bytes show the format: a UTF-8 byte order mark for the csv, and the usual
        // signatures for PNG and PDF.
        EXPECT_TRUE(now.startsWith(c.head)) << c.what;
        EXPECT_FALSE(now.contains("old text that must go")) << c.what;
        EXPECT_NE(testsupport::fileIdentity(c.out), before) << c.what << ": written in place, not replaced";
        // The filter finds ".tmp" anywhere in a name, and hidden files are listed as well, so a
        // leftover named with a leading dot is also caught.
        EXPECT_EQ(QDir(s.dir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")).size(), 0) << c.what;
    }
}

TEST(CliOutput, SchemeReadWritesExactlyTheFileNamed)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-output-scheme"));
    const QString virt = QStringLiteral("--virtual=") + dir + QStringLiteral("/bench.json");
    const QString scheme = dir + QStringLiteral("/w.ini");
    ASSERT_EQ(Cli({"scheme", "new", scheme, "--period=10", "--unit=s"}).code, 0);
    // The read commands below are given only the bench, so the scheme has to be written there
    // first.
    ASSERT_EQ(Cli({"scheme", "write", scheme, virt}).code, 0);
    QDir(dir).mkdir(QStringLiteral("folder"));
    // The comment and the foreign section are markers: a writer that merged its keys into the
    // existing file would keep them, and the checks below look for both.
    ASSERT_TRUE(testsupport::writeAll(dir + "/old.ini", QByteArray("; notes of someone else\n[mine]\nkey=value\n")));

    // `out` is relative to the scratch folder. The folder is tried with and without a closing
    // slash, and both spellings must get the same refusal.
    struct Case {
        const char* out;
        int code;
        const char* says;  // error text, or empty
    } cases[] = {
        {"w_read.ini", 0, ""},
        {"old.ini", 0, ""},
        {"folder", 1, "is a folder"},
        {"folder/", 1, "is a folder"},
        {"none/w.ini", 1, "no such folder"},
    };
    for (const Case& c : cases) {
        const QString out = dir + '/' + QLatin1String(c.out);
        const clitest::TRun r = Cli({"scheme", "read", "--out=" + out, virt});
        EXPECT_EQ(r.code, c.code) << c.out << ": " << r.err.toStdString();
        if (c.code != 0) {
            EXPECT_TRUE(r.err.contains(c.says)) << c.out << ": " << r.err.toStdString();
            // A refused name has no new text to look at, so the content checks are for the
            // successful cases only.
            continue;
        }
        const QByteArray text = testsupport::readAll(out);
        EXPECT_TRUE(text.contains("[common]")) << c.out;
        EXPECT_FALSE(text.contains("someone else")) << c.out << ": the old text survived";
        EXPECT_FALSE(text.contains("[mine]")) << c.out << ": the old text survived";
    }
    // Exactly the names asked for: no upper-cased twin, no scratch folder left behind.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeIf([](const QString& n) { return n.startsWith(QLatin1String("bench.json")); });  // the bench's own
    // The folder is listed sorted by name, so one string can check it all. It also shows that the
    // refused "none/w.ini" did not create "none".
    EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(), "folder old.ini w.ini w_read.ini");
}

// A file that cannot be read as a measurement is named with the reason in words, the code after.
TEST(CliOutput, UnreadableInputsAreNamedInWords)
{
    const TStore s = MakeStore("cli-output-unreadable");
    ASSERT_TRUE(testsupport::writeAll(s.dir + "/table.csv", "time;p\n1;2\n"));
    // The first 40 bytes of a real measurement keep its beginning and lose the rest, which must
    // read as damaged and not as some other kind of file.
    ASSERT_TRUE(testsupport::writeAll(s.dir + "/cut.vl.data", testsupport::readAll(s.measure).left(40)));
    QDir(s.dir).mkdir(QStringLiteral("folder"));
    struct Case {
        QString input;
        const char* says;
        bool report;  // the report's reader names the file's own problems; a damaged one stays "damaged"
    } cases[] = {
        {s.dir + "/none.vl.data", "no such file (code", true},
        {s.dir + "/folder", "is a folder (code", true},
        {s.dir + "/table.csv", "not a measurement file (code", true},
        {s.dir + "/cut.vl.data", "cut short or damaged (code", false},
    };
    for (const Case& c : cases) {
        QList<QStringList> commands{{"measure", "dump", c.input}, {"export", "csv", c.input, s.dir + "/o.csv"},
                                    {"export", "las", c.input, s.dir + "/o.las"}};
        // Three inputs go through five commands and the cut one through three, 18 runs in all.
        if (c.report) {
            commands.append({"report", c.input, "--pdf=" + s.dir + "/o.pdf"});
            commands.append({"chart", c.input, "--png=" + s.dir + "/o.png"});
        }
        for (const QStringList& args : commands) {
            const clitest::TRun r = Cli(args);
            EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains(c.says)) << args.join(' ').toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
        }
    }
    // The outputs are looked for after all the runs, so a file left by any one of the failed
    // commands is found.
    for (const char* left : {"/o.csv", "/o.las", "/o.pdf", "/o.png"}) EXPECT_FALSE(QFileInfo::exists(s.dir + left)) << left;
}

// A write that fails says why: the disk is full, or the folder is read-only.
TEST(CliOutput, FailedWritesSayWhy)
{
    // On Linux each write to this device fails as on a full disk. Where it cannot be opened, this
    // part is passed over. Unbuffered matters: a buffered write could accept the 4096 bytes and
    // fail only on the later flush.
    QFile full(QStringLiteral("/dev/full"));
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EXPECT_EQ(full.write(QByteArray(4096, 'x')), -1);
        // The message names the path from the first argument, not the device, while the reason
        // comes from the file whose write has just failed.
        EXPECT_EQ(cliout::WriteFailure(QStringLiteral("/tmp/out.csv"), full), QStringLiteral("disk full while saving /tmp/out.csv"));
    }
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a read-only folder does not stop writes on Windows (the attribute is not checked)";
#endif
    if (testsupport::ignoresFileModes()) GTEST_SKIP() << "a read-only folder does not stop root";
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-output-readonly"));
    // The folder can still be listed and entered, but no file can be created in it. The input
    // therefore lives in a second folder, made by MakeStore.
    ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    const TStore s = MakeStore("cli-output-readonly-input");
    const clitest::TRun r = Cli({"export", "csv", s.measure, dir + "/o.csv"});
    // The write permission is given back as soon as the command has run, so that the folder's
    // contents can be changed and removed again.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("the folder is read-only")) << r.err.toStdString();
}
