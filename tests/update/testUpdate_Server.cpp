// The update client against vorlane-update-server over loopback: every reply status, the stall,
// the repeated identifier, names with directory parts and the hostile servers.
#include "unitTest_UpdateServer.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#ifndef VORLANE_CLI
// Used when the build defines no path; a bare name leaves it to QProcess to look the program up in
// the system's search path.
#define VORLANE_CLI "vorlane-cli"
#endif

using namespace updatetest;

namespace {

// Tests below repeat these identifiers and sizes as numbers: 5000 bytes for package 11, 3000 for
// package 12, and a limit of 4999 that lies one byte under the first. Change them together.
const std::vector<TFolderPackage> kTwo = {
    {11, "one.bin", "one.bin", QString::fromUtf8("Программа 1.1"), "1.1.0.0", 5000},
    {12, "two.zip", "two.zip", QString::fromUtf8("Языковой файл"), "1.0.2.15", 3000},
};
// Copies its first two entries from kTwo, so it has to stay below it: constants of one file are
// initialised in the order they are written.
const std::vector<TFolderPackage> kThree = {
    kTwo[0],
    kTwo[1],
    {13, "three.dat", "three.dat", "Three", "3", 1},
};

// Each test calls start() itself, because the packages and the server's modes differ from test to
// test. The tests that expect a refusal then use filesOutsideServed() to prove that no file was
// left anywhere below the scratch root, not just in the Update folder.
class UpdateServer : public ::testing::Test {
protected:
    // A folder for the packages and the workstation's Update folder beside it; the server started
    // with `modes`.
    void start(const std::vector<TFolderPackage>& packages, const QString& modes = {})
    {
        // The folder is named after the running test, so tests do not share one; a test that calls
        // start() in a loop gets the same name each time.
        m_root = testsupport::scratchDir(QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_update = m_root + "/work/Update";
        m_log = m_root + "/logins.jsonl";
        MakePackageFolder(m_root + "/served", packages);
        // A failing ASSERT leaves only this helper: the failure is recorded, but the test body
        // goes on, with a server port of 0.
        ASSERT_TRUE(m_server.Start(m_root + "/served", modes, m_log)) << m_server.Output().toStdString();
    }

    // The port is read at the time of the call, so call this after start(); each server start may
    // bring a different port.
    TUpdateRunOptions options(bool personal = false) const
    {
        TUpdateRunOptions o;
        o.host = "127.0.0.1";
        o.port = m_server.Port();
        o.personal = personal;
        o.updateDirectory = m_update;
        return o;
    }

    // Every file below the scratch root that is not one the test itself made.
    QStringList filesOutsideServed() const
    {
        QStringList files;
        // Hidden and system files are included so that a temporary file left by a failed fetch is
        // found too.
        QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // The slash after "served" keeps a sibling whose name merely begins with that word in
            // the list. The login log is skipped because the server is told to write it there.
            if (f.startsWith(m_root + "/served/") || f == m_log) continue;
            files << QDir(m_root).relativeFilePath(f);
        }
        // QDirIterator promises no order, and the tests compare with literal lists. Sorted,
        // "one-1.bin" comes before "one.bin", since '-' has a lower code than '.'.
        files.sort();
        return files;
    }

    QString m_root;
    QString m_update;
    QString m_log;
    TServerProcess m_server;
};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TEST_F(UpdateServer, ListShowsEveryPackageWithItsDescription)
{
    start(kThree);
    TUpdateRun run;
    QStringList statusLines;
    // Connected before the run starts, so that the first lines, such as "Connect", are caught as
    // well.
    QObject::connect(&run, &TUpdateRun::StatusLine, [&](const QString& s) { statusLines << s; });
    const TUpdateRunResult result = RunList(run, options());
    ASSERT_EQ(result.kind, TUpdateRunResult::Kind::Listed) << result.message.toStdString();
    ASSERT_EQ(run.Packages().Count(), 3);
    EXPECT_EQ(run.Packages().At(0), (TUpdatePackage{11, "one.bin", text("Программа 1.1"), "1.1.0.0", 5000}));
    EXPECT_EQ(run.Packages().At(2).size, 1u);
    // Looks for whole lines in any order; the sequence of the steps is not checked.
    for (const char* s : {"Connect", "Login", "GetCount", "Update Count : 3", "GetInfo"})
        EXPECT_TRUE(statusLines.contains(s)) << s;
}

TEST_F(UpdateServer, AnEmptyServerListsNothing)
{
    // A count of zero is a successful list run with no entries, not a failure.
    start({});
    TUpdateRun run;
    const TUpdateRunResult result = RunList(run, options());
    EXPECT_EQ(result.kind, TUpdateRunResult::Kind::Listed);
    EXPECT_TRUE(run.Packages().IsEmpty());
}

TEST_F(UpdateServer, TheLoginCarriesPersonalFieldsOnlyWhenAskedTo)
{
    start(kTwo);
    // The order matters: the anonymous login comes first and so becomes the first line of the log,
    // the personal one the second.
    for (bool personal : {false, true}) {
        TUpdateRun run;
        ASSERT_EQ(RunList(run, options(personal)).kind, TUpdateRunResult::Kind::Listed);
    }
    QFile log(m_log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // A newline at the end of the log adds an empty last piece, so two logins may split into
    // three; hence "at least".
    ASSERT_GE(lines.size(), 2);
    const QJsonObject anonymous = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject personal = QJsonDocument::fromJson(lines[1]).object();
    // A missing key reads as an empty string, so a field may be left out or sent empty; both pass.
    for (const char* key : {"hostAddress", "workgroup", "computer", "user", "programPath"})
        EXPECT_TRUE(anonymous.value(key).toString().isEmpty()) << key;
    // The version and the time are sent without the personal option too. toInteger() gives 0 for a
    // missing key, so the check for more than 0 also proves that the time is there.
    EXPECT_TRUE(anonymous.value("version").toString().contains('#'));
    EXPECT_GT(anonymous.value("time").toInteger(), 0);
    EXPECT_FALSE(personal.value("computer").toString().isEmpty());
    EXPECT_FALSE(personal.value("programPath").toString().isEmpty());
}

// Each mode makes one step of the list run go wrong. The first line of the expected message names
// the step that failed and the second gives the reason, so one status has the same second line in
// each step. A code outside the known ones, as in "login-QQ", has to end as "Неизвестно".
TEST_F(UpdateServer, EveryStatusOfEveryListRequestEndsWithItsBox)
{
    struct Case {
        const char* mode;
        const char* message;
    };
    const Case cases[] = {
        {"login-ER", "Не удалось подключиться\nОтказано в доступе"},
        {"login-ED", "Не удалось подключиться\nОшибка в запросе"},
        {"login-ND", "Не удалось подключиться\nНет доступных данных"},
        {"login-TO", "Не удалось подключиться\nСервер не ответил"},
        {"login-QQ", "Не удалось подключиться\nНеизвестно"},
        {"count-ER", "Запрос количества обновлений неуспешно\nОтказано в доступе"},
        {"count-ED", "Запрос количества обновлений неуспешно\nОшибка в запросе"},
        {"count-ND", "Запрос количества обновлений неуспешно\nНет доступных данных"},
        {"count-TO", "Запрос количества обновлений неуспешно\nСервер не ответил"},
        {"describe-ER", "Запрос обновления неуспешно\nОтказано в доступе"},
        {"describe-ED", "Запрос обновления неуспешно\nОшибка в запросе"},
        {"describe-ND", "Запрос обновления неуспешно\nНет доступных данных"},
        {"describe-TO", "Запрос обновления неуспешно\nСервер не ответил"},
        {"huge-count", "Запрос количества обновлений неуспешно\nСлишком много обновлений"},
        {"oversized-description", "Запрос обновления неуспешно\nРазмер данных превышает допустимый"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        start(kTwo, c.mode);
        TUpdateRun run;
        const TUpdateRunResult result = RunList(run, options());
        EXPECT_EQ(result.kind, TUpdateRunResult::Kind::Failed);
        EXPECT_EQ(result.message, text(c.message));
        // A failed description comes after a login and a count that went through, and even then no
        // partial list may remain.
        EXPECT_TRUE(run.Packages().IsEmpty());
        m_server.Stop();  // the next case gets its own server
    }
}

TEST_F(UpdateServer, EveryStatusOfTheFetchEndsWithItsBoxAndStoresNothing)
{
    struct Case {
        const char* mode;
        const char* message;
    };
    const Case cases[] = {
        {"fetch-ER", "Запрос обновления неуспешно\nОтказано в доступе"},
        {"fetch-ED", "Запрос обновления неуспешно\nОшибка в запросе"},
        {"fetch-ND", "Запрос обновления неуспешно\nНет доступных данных"},
        {"fetch-TO", "Запрос обновления неуспешно\nСервер не ответил"},
        {"fetch-??", "Запрос обновления неуспешно\nНеизвестно"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        start(kTwo, c.mode);
        TUpdateRun run;
        // Built by hand, without a list run before it, but with the identifier and size of the
        // served package, so that the status of the row is what makes the fetch fail.
        const TUpdatePackage package{11, "one.bin", "One", "1", 5000};
        const TUpdateRunResult result = RunFetch(run, options(), package);
        EXPECT_EQ(result.kind, TUpdateRunResult::Kind::Failed);
        EXPECT_EQ(result.message, text(c.message));
        EXPECT_TRUE(filesOutsideServed().isEmpty()) << filesOutsideServed().join(' ').toStdString();
        m_server.Stop();
    }
}

TEST_F(UpdateServer, AFetchedPackageIsStoredWholeUnderItsName)
{
    start(kTwo);
    TUpdateRun run;
    ASSERT_EQ(RunList(run, options()).kind, TUpdateRunResult::Kind::Listed);
    int lastPosition = 0, lastMaximum = 0;
    // Connected after the list run, so only fetch progress is recorded. Calls with a maximum of 0
    // are ignored, which keeps the last real pair even if the display is reset afterwards.
    QObject::connect(&run, &TUpdateRun::ProgressChanged, [&](const QString&, int position, int maximum) {
        if (maximum > 0) {
            lastPosition = position;
            lastMaximum = maximum;
        }
    });
    const TUpdateRunResult result = RunFetch(run, options(), run.Packages().At(0));
    ASSERT_EQ(result.kind, TUpdateRunResult::Kind::Saved) << result.message.toStdString();
    EXPECT_EQ(result.savedPath, QDir(m_update).filePath("one.bin"));
    // The expected content is computed afresh from the identifier and the size, the same way the
    // served file was made.
    EXPECT_EQ(testsupport::readAll(result.savedPath), PackageBytes(11, 5000));
    EXPECT_EQ(lastPosition, 5000);
    EXPECT_EQ(lastMaximum, 5000);
    EXPECT_EQ(result.message, text("Обновление\n\"Программа 1.1\"\nуспешно получено и сохранено как \n") +
                                  result.savedPath);

    // The same package again never replaces the first file.
    const TUpdateRunResult again = RunFetch(run, options(), run.Packages().At(0));
    ASSERT_EQ(again.kind, TUpdateRunResult::Kind::Saved);
    // The number goes between the base name and the extension, so the file keeps its type:
    // one.bin, then one-1.bin.
    EXPECT_EQ(again.savedPath, QDir(m_update).filePath("one-1.bin"));
    EXPECT_EQ(filesOutsideServed(), (QStringList{"work/Update/one-1.bin", "work/Update/one.bin"}));
}

TEST_F(UpdateServer, AStallInMidPackageTimesOutAndWritesNoFile)
{
    start(kTwo, "stall");
    TUpdateRun run;
    QElapsedTimer clock;
    clock.start();
    const TUpdateRunResult result = RunFetch(run, options(), {11, "one.bin", "One", "1", 5000});
    // A closed connection gives the same message as a time-out, so the lower bound is what proves
    // that the client really waited.
    EXPECT_GE(clock.elapsed(), 2900);  // the waiting time of 3000 ms, restarted by the last arrival
    EXPECT_EQ(result.kind, TUpdateRunResult::Kind::Failed);
    EXPECT_EQ(result.message, text("Запрос обновления неуспешно\nСервер не ответил"));
    EXPECT_TRUE(filesOutsideServed().isEmpty()) << filesOutsideServed().join(' ').toStdString();
}

TEST_F(UpdateServer, ARepeatedIdentifierIsListedOnce)
{
    start(kTwo, "repeat-id");  // three packages counted, the third described with the first one's id
    TUpdateRun run;
    QStringList statusLines;
    QObject::connect(&run, &TUpdateRun::StatusLine, [&](const QString& s) { statusLines << s; });
    ASSERT_EQ(RunList(run, options()).kind, TUpdateRunResult::Kind::Listed);
    // The status line shows the server's count, repeats included, while the list holds only
    // distinct identifiers: 3 announced, 2 kept, in the order they first appeared.
    EXPECT_TRUE(statusLines.contains("Update Count : 3"));
    ASSERT_EQ(run.Packages().Count(), 2);
    EXPECT_EQ(run.Packages().At(0).id, 11u);
    EXPECT_EQ(run.Packages().At(1).id, 12u);
}

TEST_F(UpdateServer, NamesWithDirectoriesAreStoredUnderTheirLastComponent)
{
    start(kTwo, "dir-names");
    TUpdateRun run;
    ASSERT_EQ(RunList(run, options()).kind, TUpdateRunResult::Kind::Listed);
    ASSERT_EQ(run.Packages().Count(), 2);
    // The list keeps the name just as the server sent it; the directory part is dropped when the
    // file is saved.
    EXPECT_EQ(run.Packages().At(0).fileName, "../../outside/dir/one.bin");
    EXPECT_EQ(run.Packages().At(1).fileName, "..\\..\\win\\two.zip");
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(RunFetch(run, options(), run.Packages().At(i)).kind, TUpdateRunResult::Kind::Saved);
    // Both the slash and the backslash have to count as separators, whatever the platform, or the
    // second file would keep "..\..\win\" in its name.
    EXPECT_EQ(filesOutsideServed(), (QStringList{"work/Update/one.bin", "work/Update/two.zip"}));
    // From work/Update, "../../outside" leads to this folder. The file list above would not show a
    // directory that was created and left empty, so it is checked separately.
    EXPECT_FALSE(QDir(m_root + "/outside").exists());
}

TEST_F(UpdateServer, HostileFetchesAreRefusedAndLeaveNothingBehind)
{
    struct Case {
        const char* mode;
        std::uint64_t maxSize;
        const char* message;
    };
    const Case cases[] = {
        // Announces 4 GiB: refused before anything is allocated or written.
        {"oversized", updateproto::kDefaultMaxPackageSize,
         "Запрос обновления неуспешно\nРазмер данных превышает допустимый"},
        // A package over the configured maximum.
        {"normal", 4999, "Запрос обновления неуспешно\nРазмер данных превышает допустимый"},
        // Announces more than it sends, then closes.
        {"lying-size", updateproto::kDefaultMaxPackageSize, "Запрос обновления неуспешно\nСервер не ответил"},
        // Closes in mid-package.
        {"close-early", updateproto::kDefaultMaxPackageSize, "Запрос обновления неуспешно\nСервер не ответил"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        start(kTwo, c.mode);
        TUpdateRun run;
        TUpdateRunOptions o = options();
        // The limit varies by row: the normal server offers 5000 bytes, and a limit of 4999 must
        // already refuse them.
        o.maxPackageSize = c.maxSize;
        QElapsedTimer clock;
        clock.start();
        // The name also carries a directory part, so a file written by mistake could land in
        // another folder; the search covers the whole scratch root.
        const TUpdateRunResult result = RunFetch(run, o, {11, "../../one.bin", "One", "1", 5000});
        EXPECT_LT(clock.elapsed(), 2500);  // refused or closed at once, not by the time-out
        EXPECT_EQ(result.kind, TUpdateRunResult::Kind::Failed);
        EXPECT_EQ(result.message, text(c.message));
        EXPECT_TRUE(filesOutsideServed().isEmpty()) << filesOutsideServed().join(' ').toStdString();
        m_server.Stop();
    }
}

TEST_F(UpdateServer, NoServerGivesTheConnectionBox)
{
    start(kTwo);
    // A port that was free a moment ago and has no listener now.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    // Closing the probe leaves a port that nobody listens on, so the connection is refused; the
    // server from start() is not contacted by this run.
    probe.close();
    TUpdateRunOptions o = options();
    o.port = port;
    TUpdateRun run;
    const TUpdateRunResult result = RunList(run, o);
    // A kind of its own: a refused login ends as Failed with a reason on a second line, while a
    // missing server gives ConnectFailed and a single line.
    EXPECT_EQ(result.kind, TUpdateRunResult::Kind::ConnectFailed);
    EXPECT_EQ(result.message, text("Не удалось подключиться к серверу обновлений"));
}

TEST_F(UpdateServer, CliListsAndFetchesFromTheNamedServer)
{
    start(kTwo, "dir-names");
    const QString server = "--server=127.0.0.1:" + QString::number(m_server.Port());
    // One QProcess serves all three commands, so each must have finished before the next start.
    QProcess cli;
    cli.start(VORLANE_CLI, {"update", "list", server, "--json"});
    ASSERT_TRUE(cli.waitForFinished(20000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Standard output has to hold nothing but the JSON document, or parsing gives an empty object
    // and the size check fails.
    const QJsonObject listed = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    ASSERT_EQ(listed.value("packages").toArray().size(), 2);
    EXPECT_EQ(listed.value("packages").toArray().at(1).toObject().value("id").toInteger(), 12);

    cli.start(VORLANE_CLI, {"update", "fetch", "12", server, "--folder=" + m_update});
    ASSERT_TRUE(cli.waitForFinished(20000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Without --json the command prints just the path of the saved file. The server sends the name
    // with directories, and two.zip directly in the folder is what must come out.
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()).trimmed(), QDir(m_update).filePath("two.zip"));
    EXPECT_EQ(testsupport::readAll(QDir(m_update).filePath("two.zip")), PackageBytes(12, 3000));

    // No package has the identifier 99: the command must exit with a non-zero code and put its own
    // name before the error text.
    cli.start(VORLANE_CLI, {"update", "fetch", "99", server, "--folder=" + m_update});
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_NE(cli.exitCode(), 0);
    EXPECT_TRUE(cli.readAllStandardError().startsWith("vorlane-cli: "));
}
