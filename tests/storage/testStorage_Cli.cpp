// `vorlane-cli container dump` over the container edge cases (the seed files of the load fuzzer).
#include "unitStorage.h"
#include "unitTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs the command-line tool as a child process on corpus files and on a container saved by the
// second test, then compares its JSON with the expected result code, chunk list, Kind and Stamp.
// dump() gathers one run's exit code, parsed output and error text into a Dump, and the tests
// check those values.
struct Dump {
    int exitCode = -1;
    QJsonObject json;
    QString error;
};

Dump dump(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral(VORLANE_CLI_PATH), {"container", "dump", file, "--json"});
    p.waitForFinished(30000);
    Dump d;
    d.exitCode = p.exitCode();
    // Output that is not a JSON object parses to an empty one, so later lookups give default
    // values instead of failing here.
    d.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    d.error = QString::fromUtf8(p.readAllStandardError());
    return d;
}

QString seed(const char* name) { return QStringLiteral(STORAGE_CORPUS_DIR "/") + QLatin1String(name); }

}  // namespace

TEST(ContainerDump, EdgeCases)
{
    struct Case {
        const char* file;
        int result;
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
        {"empty", -2005, {}},
    };
    for (const Case& c : cases) {
        const Dump d = dump(seed(c.file));
        EXPECT_EQ(d.json.value("result").toInt(), c.result) << c.file;
        // A refused file must also fail the process and give its code in the error text; the
        // header fields and chunks are then not compared.
        if (c.result != 0) {
            EXPECT_NE(d.exitCode, 0) << c.file;
            EXPECT_TRUE(d.error.contains(QString::number(c.result))) << c.file << " " << d.error.toStdString();
            continue;
        }
        EXPECT_EQ(d.exitCode, 0) << c.file;
        // Compared as doubles because 0xA1B2C3D4 lies above the int range, where toInt() would
        // return its default; a double holds every 32-bit value exactly.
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
    // Five seconds of slack cover the time between the save and this check.
    EXPECT_GE(s.Stamp, devicetime::nowDevice() - 5);

    const Dump missing = dump(path + ".none");
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(missing.json.value("result").toInt(), -2003);
}
