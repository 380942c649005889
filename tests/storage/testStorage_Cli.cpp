// `vorlane-cli container dump` over the container edge cases (the seed files of the load fuzzer).
#include "unitStorage.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs the command line program as a separate process and checks its exit code, JSON and error
// text against files whose state is known. The first tests go through dump, which parses the JSON
// answer; the later ones go through run, which keeps the raw output and tells a normal end from a
// crash or timeout. Input files come from the corpus folder by way of seed, from a container saved
// by the test, or from a small data tree built in a scratch folder.
struct Dump {
    int exitCode = -1;
    QJsonObject json;
    QString error;
};

// Waits up to 30 seconds, then collects everything at once. Output that is not a JSON object
// becomes an empty one, whose missing fields read as defaults.
Dump dump(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral(VORLANE_CLI_PATH), {"container", "dump", file, "--json"});
    p.waitForFinished(30000);
    Dump d;
    d.exitCode = p.exitCode();
    d.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    d.error = QString::fromUtf8(p.readAllStandardError());
    return d;
}

// The corpus folder is a string macro joined to "/" at compile time, so it must expand to a string
// literal.
QString seed(const char* name) { return QStringLiteral(STORAGE_CORPUS_DIR "/") + QLatin1String(name); }

}  // namespace

TEST(ContainerDump, EdgeCases)
{
    struct Case {
        const char* file;
        int result;
        // Compared as a list, so the order of chunks and repeated ids count; left empty for files
        // that must fail.
        QList<QPair<int, int>> chunks;  // Id, Size
    };
    const Case cases[] = {
        {"exact_1024", 0, {}},
        {"short_header_14", -2011, {}},
        {"length_12", 0, {{5, 3}}},
        {"length_9", -2007, {}},
        {"wrong_signature", -2008, {}},
        {"zero_size_chunk", 0, {{7, 0}, {8, 1}}},
        {"duplicate_ids", 0, {{9, 5}, {9, 6}}},
        {"truncated_last_chunk", -2010, {}},
        {"huge_size", -2010, {}},
        {"zero_tail", -2010, {}},
        {"empty", -2005, {}},
    };
    for (const Case& c : cases) {
        const Dump d = dump(seed(c.file));
        EXPECT_EQ(d.json.value("result").toInt(), c.result) << c.file;
        // A container that fails to load shows its code twice, in the JSON and in the error text,
        // and makes the exit code nonzero. There are no header or chunk values to compare then.
        if (c.result != 0) {
            EXPECT_NE(d.exitCode, 0) << c.file;
            EXPECT_TRUE(d.error.contains(QString::number(c.result))) << c.file << " " << d.error.toStdString();
            continue;
        }
        EXPECT_EQ(d.exitCode, 0) << c.file;
        // Read as a double because 0xA1B2C3D4 is 2,712,847,316, above the range of int, for which
        // toInt would give its default of 0.
        EXPECT_EQ(d.json.value("kind").toDouble(), double(0xA1B2C3D4u)) << c.file;
        EXPECT_EQ(d.json.value("stamp").toDouble(), double(0x11223344u)) << c.file;
        QList<QPair<int, int>> chunks;
        for (const QJsonValue& v : d.json.value("chunks").toArray())
            chunks.append({v.toObject().value("id").toInt(), v.toObject().value("size").toInt()});
        EXPECT_EQ(chunks, c.chunks) << c.file;
    }
}

TEST(ContainerDump, ASaveCreatesFoldersAndStampsTheFile)
{
    // None of these nested folders exist yet; Save has to create them.
    const QString path = testsupport::scratchDir("clidump") + "/Data/model/12/2026/12/m.vl.data";
    TStorage s;
    s.FileName = path;
    s.Kind = 0x1234u;
    s.Chunks.Add(1001);
    ASSERT_EQ(s.Save(), storagecode::kOk);
    const Dump d = dump(path);
    ASSERT_EQ(d.exitCode, 0);
    EXPECT_EQ(d.json.value("kind").toInt(), 0x1234);
    EXPECT_EQ(d.json.value("stamp").toDouble(), double(s.Stamp));
    // Save puts the moment of writing into the object too; five seconds are allowed between the
    // save and this check.
    EXPECT_GE(s.Stamp, devicetime::nowDevice() - 5);

    // A file that is not there still gives a JSON answer with its own code, besides the nonzero
    // exit.
    const Dump missing = dump(path + ".none");
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(missing.json.value("result").toInt(), -2003);
}

namespace {

struct CliRun {
    // False after a timeout or a crash; exitCode means something only when this is true.
    bool finished = false;
    int exitCode = -1;
    QByteArray out, err;
};

CliRun run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VORLANE_CLI_PATH), args);
    CliRun r;
    // The wait must come first: the exit status is known only once the process has ended.
    r.finished = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace

TEST(ZeroFilledTail, CommandsAnswerTheCodeInsteadOfRunningOutOfMemory)
{
    // A measurement file that a power loss left as a good start and a 64 MiB sparse zero tail,
    // stored in the folder tree db list walks (model, gauge, year, month).
    const QString data = testsupport::scratchDir(QStringLiteral("cli-zero-tail"));
    const QString model = data + QStringLiteral("/{BE526075-60D9-409C-9615-ED3741CF951C}");
    const QString month = model + QStringLiteral("/21000001/2025/04");
    ASSERT_TRUE(QDir().mkpath(month));
    ASSERT_TRUE(testsupport::writeAll(model + QStringLiteral("/.ident"),
                                      "[public]\r\nMaster={09799E2D-B78A-4E7D-8F88-C2C2138414F0}\r\n"
                                      "Group={9F5442E8-052D-46B2-9726-EA393F9B7B67}\r\n"
                                      "DeviceModel={BE526075-60D9-409C-9615-ED3741CF951C}\r\nName=Model\r\n"));
    ASSERT_TRUE(testsupport::writeAll(model + QStringLiteral("/21000001/.config"),
                                      "[public]\r\nNumber=21000001\r\nName=\r\nDescription=\r\n"));
    // The tail is added to a copy in the scratch tree, never to the seed file itself.
    const QString file = month + QStringLiteral("/05-10-30-00.vl.data");
    QFile seedFile(seed("zero_tail"));
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(testsupport::writeAll(file, seedFile.readAll()));
    {
        // The scope closes the file before the program opens it. Growing it by resize fills the
        // new part with zeros without writing 64 MiB.
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() + 64 * 1024 * 1024));
    }

    // The single-file commands: one line on stderr with the container's code, exit 1.
    const QList<QStringList> commands = {{"container", "dump", file}, {"measure", "dump", file},
                                         {"export", "csv", file, data + "/o.csv"}};
    for (const QStringList& args : commands) {
        const CliRun r = run(args);
        ASSERT_TRUE(r.finished) << args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains("-2010")) << r.err.constData();
    }
    // The listing goes on past the file and names it with the code of a container that failed to load.
    const CliRun r = run({"db", "list", "--data=" + data});
    ASSERT_TRUE(r.finished);
    // One bad file does not fail the listing: the exit code stays 0 and the file still counts
    // among the measurements below.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("05-10-30-00.vl.data  (code -3303)")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("1 new / 1 total")) << r.out.constData();
}

// `db list` takes exact measurement names only and tells the ones it cannot take: what a killed
// save of an older writer left ("….vl.data.kLJrTX") is no second measurement, and a file copied
// from Windows with a cp1251 name (not valid UTF-8 on Linux, so Qt cannot name it) is shown as
// skipped under its gauge, in text and in JSON.
TEST(DbList, ExactNamesAndUndecodableNamesTold)
{
    const QString data = testsupport::scratchDir(QStringLiteral("cli-db-names"));
    const QString model = data + QStringLiteral("/{BE526075-60D9-409C-9615-ED3741CF951C}");
    const QString month = model + QStringLiteral("/21000001/2025/04");
    ASSERT_TRUE(QDir().mkpath(month));
    ASSERT_TRUE(testsupport::writeAll(model + QStringLiteral("/.ident"),
                                      "[public]\r\nDeviceModel={BE526075-60D9-409C-9615-ED3741CF951C}\r\nName=Model\r\n"));
    ASSERT_TRUE(testsupport::writeAll(model + QStringLiteral("/21000001/.config"),
                                      "[public]\r\nNumber=21000001\r\nName=\r\nDescription=\r\n"));
    QFile seedFile(seed("exact_1024"));
    ASSERT_TRUE(seedFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = seedFile.readAll();
    ASSERT_TRUE(testsupport::writeAll(month + QStringLiteral("/03-13-48-59.vl.data"), bytes));
    // The same good bytes under both names, so that nothing but the name can tell the two files
    // apart.
    ASSERT_TRUE(testsupport::writeAll(month + QStringLiteral("/03-13-48-59.vl.data.kLJrTX"), bytes));
#ifndef Q_OS_WIN
    // Built as raw bytes and opened with fopen, because a QString could not carry these bytes to
    // the file system unchanged.
    const QByteArray cp1251 = QFile::encodeName(month) + "/\xC7\xE0\xEC\xE5\xF0 05.vl.data";  // "Замер 05"
    FILE* out = std::fopen(cp1251.constData(), "wb");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
#endif
    const CliRun text = run({"db", "list", "--data=" + data});
    ASSERT_TRUE(text.finished);
    EXPECT_EQ(text.exitCode, 0) << text.err.constData();
    // Three files lie in the folder, yet just one is counted.
    EXPECT_TRUE(text.out.contains("1 new / 1 total")) << text.out.constData();
    EXPECT_FALSE(text.out.contains("kLJrTX")) << text.out.constData();
    const CliRun json = run({"--json", "db", "list", "--data=" + data});
    ASSERT_TRUE(json.finished);
    EXPECT_EQ(json.out.count("\"path\""), 1) << json.out.constData();
#ifndef Q_OS_WIN
    EXPECT_TRUE(text.out.contains(QString::fromUtf8("    skipped: Measurement file \"Замер 05.vl.data\"").toUtf8()))
        << text.out.constData();
    const QJsonArray gauges =
        QJsonDocument::fromJson(json.out).object().value("models").toArray().at(0).toObject().value("gauges").toArray();
    // The tree has one model with one gauge, so index 0 is the right one at both levels.
    ASSERT_EQ(gauges.size(), 1) << json.out.constData();
    const QJsonArray skipped = gauges.at(0).toObject().value("skipped").toArray();
    // Exactly one entry: the leftover of the killed save is passed over silently, not reported as
    // skipped.
    ASSERT_EQ(skipped.size(), 1) << json.out.constData();
    EXPECT_TRUE(skipped.at(0).toString().contains(QString::fromUtf8("Замер 05.vl.data")));
#endif
}
