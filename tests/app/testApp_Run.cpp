// Starts the built Vorlane off-screen with --quit-after-startup and checks what it leaves behind.
#include "unitCore_CP1251.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Runs a copy of the built program as a child process and checks its exit code and the log it
// leaves. The runner builds a scratch home with its own root and returns the paths in a small
// record. The log reader takes the log folder from that record, checks the file's name and line
// ends, and gives back decoded lines that the tests compare by index. The last test does one
// normal run first, then starts the same binary again in the same home with the log path blocked.
struct TRun {
    // Stays -1 unless the process ended normally, so a crash cannot pass for exit code 0.
    int exitCode = -1;
    QString home;
    QString logFolder;
    QString binary;
};

// The program's folder under local application data, as the private folders place it: the XDG data
// home on Linux, the stand-in for the local known folder on Windows.
QString localProgramFolder(const QString& home)
{
#ifdef Q_OS_WIN
    return home + "/AppData/Local/Vorlane";
#else
    return home + "/.local/share/Vorlane";
#endif
}

QProcessEnvironment runEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    testsupport::PrivateUserFolders(home, home + "/root").ApplyTo(env);
    return env;
}

// Copies the program into a folder with a Cyrillic name (so its path in the log shows the code page)
// and runs it with a private HOME, data folders and VORLANE_ROOT.
TRun runVorlane(const QString& name, const QStringList& args, const std::function<void(const QString& root)>& prepare = {})
{
    TRun r;
    r.home = testsupport::scratchDir(name);
    const QString binDir = r.home + QString::fromUtf8("/Манометр");
    QDir().mkpath(binDir);
#ifdef Q_OS_WIN
    r.binary = binDir + "/Vorlane.exe";  // Windows starts a program file only by its suffix
#else
    r.binary = binDir + "/Vorlane";
#endif
    EXPECT_TRUE(QFile::copy(QStringLiteral(VORLANE_BIN), r.binary));
    QFile::setPermissions(r.binary, QFile::permissions(r.binary) | QFile::ExeOwner);
    const QString root = r.home + "/root";
    QDir().mkpath(root);
    if (prepare) prepare(root);

    QProcess p;
    p.setProcessEnvironment(runEnvironment(r.home));
    p.start(r.binary, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << "Vorlane did not quit after its start-up";
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.logFolder = localProgramFolder(r.home) + "/Log";
    return r;
}

QStringList logLines(const QString& folder, QByteArray* raw = nullptr)
{
    const QStringList files = QDir(folder).entryList({"*.txt"}, QDir::Files);
    EXPECT_EQ(files.size(), 1);
    // The EXPECT above does not leave the function, so files[0] must be guarded here. The caller
    // then fails on its line count.
    if (files.isEmpty()) return {};
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}\\.txt$").match(files[0]).hasMatch());
    const QByteArray bytes = testsupport::readAll(folder + "/" + files[0]);
    if (raw) *raw = bytes;
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts rule out a bare line feed: "a\r\nb\n" would give 1 and 2.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    QStringList lines = cp1251::decode(bytes).split("\r\n");
    // The text ends with a line break, so the split yields one empty piece too many: "a\r\nb\r\n"
    // gives "a", "b" and "".
    lines.removeLast();
    return lines;
}

}  // namespace

TEST(VorlaneRun, StartAndQuitLeaveHeaderAndStopInTodaysLog)
{
    const TRun r = runVorlane("run-plain", {"--quit-after-startup"});
    ASSERT_EQ(r.exitCode, 0);
    QByteArray raw;
    const QStringList lines = logLines(r.logFolder, &raw);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "");
    const char* labels[9] = {"Start:", "Version:", "ID:", "Loglevel:", "License:", "OS:", "IP:", "AppPath:", "UserAccount:"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(lines[1 + i].left(21), QString(labels[i]).leftJustified(21)) << i;
    EXPECT_TRUE(QRegularExpression("^Start: {15}\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} \\(UTC[+-]\\d\\d:\\d\\d\\)$")
                    .match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Version:             1.0.0.0");
    EXPECT_EQ(lines[3], "ID:                  ---");
    EXPECT_EQ(lines[4], "Loglevel:            100");
    EXPECT_EQ(lines[5], "License:             ---");
    // The program's path as its system writes paths (backslashes on Windows).
    EXPECT_EQ(lines[8], "AppPath:             " + QDir::toNativeSeparators(r.binary));
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "");
    EXPECT_TRUE(lines[12].startsWith("Stop:                "));
    EXPECT_TRUE(raw.contains(cp1251::encode(QDir::toNativeSeparators(QString::fromUtf8("/Манометр/Vorlane")))));  // cp1251 on disk
    EXPECT_FALSE(QDir(localProgramFolder(r.home)).entryList({"*.dead.log"}).size());
}

TEST(VorlaneRun, DamagedLanguageFileIsToldInTheLogAndTheProgramGoesOn)
{
    const TRun r = runVorlane("run-badlng", {"--quit-after-startup", "IDE_MODE", "su_mode"}, [](const QString& root) {
        // The literal is split because E is a hex digit and would be read as part of \x7F. The
        // explicit length keeps the zero bytes.
        testsupport::writeAll(root + "/Vorlane.broken.lng", QByteArray("\x7F" "ELF\0\0\0", 7));
    });
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = logLines(r.logFolder);
    // One line more than a plain run: the message takes index 11 and Stop moves from 12 to 13.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_TRUE(lines[11].contains("80010001 Language file skipped: ")) << lines[11].toStdString();
    EXPECT_TRUE(lines[11].contains("Vorlane.broken.lng"));
    EXPECT_TRUE(lines[13].startsWith("Stop:"));
}

TEST(VorlaneRun, UnreadableLogFolderDoesNotStopTheProgram)
{
    const TRun r = runVorlane("run-nolog", {"--quit-after-startup"}, [](const QString&) {});
    ASSERT_EQ(r.exitCode, 0);
    // Now block the folder with a plain file and start again.
    QDir(r.logFolder).removeRecursively();
    ASSERT_TRUE(testsupport::writeAll(r.logFolder, "not a folder"));
    QProcess p;
    p.setProcessEnvironment(runEnvironment(r.home));
    p.start(r.binary, {"--quit-after-startup"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}
