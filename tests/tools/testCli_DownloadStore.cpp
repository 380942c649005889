// A download into a store that cannot take the measurement says why after the code: the disk is
// full, or the folder may not be written. Nothing half-written is left in the store. The gauge is
// the virtual bench's, through the real link; the full disk is a file-size limit the program
// inherits, the read-only store a folder without write permission (for root, the program runs as
// the unprivileged user "nobody", whom the permission stops).
#include "cliTestRun.h"

#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using clitest::Cli;

namespace {

const QString kDiskFull = QString::fromUtf8("Недостаточно места на диске");
const QString kNoPermission = QString::fromUtf8("Нет прав на запись в папку хранилища");

clitest::TRun Program(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// A bench whose first gauge holds two days recorded at one-minute periods (a measurement file of
// some 90 KB), made in `dir`.
QString RecordedBench(const QString& dir)
{
    const QString bench = dir + QStringLiteral("/bench.json");
    const QString sim = QStringLiteral(VORLANE_SIM_TOOL_PATH);
    EXPECT_EQ(Program(sim, {"--bench=" + bench, "reset"}).code, 0);
    const clitest::TRun r = Program(sim, {"--bench=" + bench, "pre-record", "21000001", "--hours=48", "--period=60000",
                                      "--to=2026-12-01T00:00:00"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return bench;
}

// Measurement files (and the temporary files of a save) under a store.
QStringList StoredFiles(const QString& store)
{
    QStringList files;
    QDirIterator it(store, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.contains(QStringLiteral(".vl.data")) || f.contains(QStringLiteral(".vl.cache"))) files << f;
    }
    return files;
}

// The largest file of the bench (its JSON and its memory images), which a limit must let through.
qint64 LargestBenchFile(const QString& bench)
{
    qint64 largest = QFileInfo(bench).size();
    QDirIterator it(bench + QStringLiteral(".images"), QDir::Files);
    while (it.hasNext()) largest = std::max(largest, QFileInfo(it.next()).size());
    return largest;
}

}  // namespace

TEST(CliDownloadStore, AFullStoreSaysTheDiskIsFull)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-download-full"));
    const QString bench = RecordedBench(dir);
    const QString virt = QStringLiteral("--virtual=") + bench;

    // Room enough: the measurement is stored, and is larger than the limit below.
    const clitest::TRun room = Cli({"--json", "download", "--all", "--data=" + dir + "/room", virt});
    ASSERT_EQ(room.code, 0) << room.err.toStdString();
    QStringList stored = StoredFiles(dir + "/room");
    ASSERT_FALSE(stored.isEmpty());
    qint64 measurement = 0;
    for (const QString& f : stored)
        if (f.endsWith(QStringLiteral(".vl.data"))) measurement = QFileInfo(f).size();
    const qint64 limit = LargestBenchFile(bench) + 4096;  // the bench is saved at the end as always
    ASSERT_GT(measurement, limit) << "the measurement must not fit";

    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        const QString store = dir + (json ? QStringLiteral("/full-json") : QStringLiteral("/full"));
        clitest::TRun r;
        {
            testsupport::FileSizeLimit guard(limit);
            r = json ? Cli({"--json", "download", "--all", "--data=" + store, virt}) : Cli({"download", "--all", "--data=" + store, virt});
        }
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.endsWith((QStringLiteral("; ") + kDiskFull + QLatin1Char('\n')).toUtf8())) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8("Ошибка в работе; Код: -").toUtf8())) << r.err.toStdString();
        if (json) {
            const QJsonArray entries = r.json().value("entries").toArray();
            ASSERT_EQ(entries.size(), 1) << r.out.toStdString();
            EXPECT_TRUE(entries.at(0).toObject().value("action").toString().endsWith(kDiskFull)) << r.out.toStdString();
            EXPECT_EQ(r.json().value("messages").toArray().at(0).toString().section(QStringLiteral("; "), -1), kDiskFull);
        }
        EXPECT_TRUE(StoredFiles(store).isEmpty()) << StoredFiles(store).join(' ').toStdString();
    }
}

TEST(CliDownloadStore, AReadOnlyStoreSaysThereIsNoPermission)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a read-only folder does not stop writes on Windows (the attribute is not checked)";
#endif
    // A folder every user may reach, for a program run as another user.
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/vorlane-ro-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QString dir = shared.path();
    const QFileDevice::Permissions open = QFileDevice::Permissions(0x7777);
    ASSERT_TRUE(QFile::setPermissions(dir, open));
    const QString bench = RecordedBench(dir);
    for (QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        QFile::setPermissions(it.next(), open);
    const QString home = dir + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QFile::setPermissions(home, open));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    testsupport::PrivateUserFolders(home, home + QStringLiteral("/root")).ApplyTo(env);

    struct Case {
        const char* what;
        QString store;  // --data
        QString locked;  // the folder made read-only
    } cases[] = {
        {"the store's folder", dir + "/store", dir + "/store"},
        {"the gauge's folder", dir + "/kept", dir + "/kept"},
    };
    // The second store already holds the gauge's folders (a download was made there before).
    // As root the program runs as "nobody", who must be able to reach the program and the folder.
    if (testsupport::ignoresFileModes()) {
        const clitest::TRun probe = Program(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                                        QStringLiteral(VORLANE_CLI_PATH), "--version"}, env);
        if (probe.code != 0) GTEST_SKIP() << "the user nobody cannot start " << VORLANE_CLI_PATH << " here (a folder on its path is closed to others)";
    }
    ASSERT_EQ(Program(QStringLiteral(VORLANE_CLI_PATH), {"download", "--all", "--data=" + dir + "/kept", "--virtual=" + bench}, env).code, 0);
    for (const QString& f : StoredFiles(dir + "/kept")) QFile::remove(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(c.store);
        for (QDirIterator it(c.store, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            QFile::setPermissions(it.next(), QFileDevice::Permissions(0x5555));
        ASSERT_TRUE(QFile::setPermissions(c.locked, QFileDevice::Permissions(0x5555)));
        QStringList command{QStringLiteral(VORLANE_CLI_PATH), "download", "--all", "--data=" + c.store, "--virtual=" + bench};
        if (testsupport::ignoresFileModes())  // root writes anyway: the program runs as nobody
            command = QStringList{QStringLiteral("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
        const clitest::TRun r = Program(command.takeFirst(), command, env);
        for (QDirIterator it(c.store, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            QFile::setPermissions(it.next(), open);
        QFile::setPermissions(c.locked, open);
        EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith((QStringLiteral("; ") + kNoPermission + QLatin1Char('\n')).toUtf8())) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8("Ошибка в работе; Код: -").toUtf8())) << r.err.toStdString();
        EXPECT_TRUE(StoredFiles(c.store).isEmpty()) << StoredFiles(c.store).join(' ').toStdString();
    }
}

namespace {

// The measurements `db list` shows under a store, as "start, records" per measurement.
QStringList Listed(const QString& store)
{
    const clitest::TRun r = Cli({"--json", "db", "list", "--data=" + store});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QStringList rows;
    for (const QJsonValue& model : r.json().value("models").toArray())
        for (const QJsonValue& g : model.toObject().value("gauges").toArray())
            for (const QJsonValue& m : g.toObject().value("measurements").toArray()) {
                const QJsonObject info = m.toObject().value("info").toObject();
                rows << QStringLiteral("%1, %2").arg(info.value("onTimeText").toString(),
                                                     info.value("measureCount").toVariant().toString());
            }
    return rows;
}

}  // namespace

// A download whose cache cannot be written stores the measurement, says that the cache failed,
// keeps no cache, and the list reads the measurement itself: its start and record count, never an
// empty cache's 2000-01-01 with 0 records.
TEST(CliDownloadStore, ACacheThatCannotBeWrittenIsNotKeptAndTheListReadsTheFile)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the cache is blocked by a symbolic link, which wine does not make";
#endif
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/vorlane-cache-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QString bench = RecordedBench(scratch.path());
    const QString store = scratch.path() + QStringLiteral("/store");
    ASSERT_TRUE(QDir().mkpath(store));
    // A first download tells the names the measurement and its cache get.
    ASSERT_EQ(Cli({"download", "--all", "--data=" + store, "--virtual=" + bench}).code, 0);
    const QStringList expected = Listed(store);
    ASSERT_EQ(expected.size(), 1);
    ASSERT_FALSE(expected[0].startsWith(QStringLiteral("2000-01-01"))) << expected[0].toStdString();
    QString data, cache;
    for (const QString& f : StoredFiles(store)) (f.endsWith(QLatin1String(".vl.cache")) ? cache : data) = f;
    ASSERT_FALSE(data.isEmpty());
    ASSERT_FALSE(cache.isEmpty());

    // Again into the same place, the cache's name now a link to where nothing can be written.
    ASSERT_TRUE(QFile::remove(data));
    ASSERT_TRUE(QFile::remove(cache));
    ASSERT_TRUE(QFile::link(scratch.path() + QStringLiteral("/no-such-folder/x.vl.cache"), cache));
    const clitest::TRun r = Cli({"download", "--all", "--data=" + store, "--virtual=" + bench});
    // Told as what it is: the measurement is stored, its cache is not (-3003).
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.endsWith(QString::fromUtf8("vorlane-cli: Ошибка в работе; Код: -3003\n").toUtf8())) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data));
    EXPECT_FALSE(QFileInfo(cache).isSymLink());
    EXPECT_FALSE(QFileInfo(cache).exists() && QFileInfo(cache).size() == 0);
    EXPECT_EQ(Listed(store), expected);
}
