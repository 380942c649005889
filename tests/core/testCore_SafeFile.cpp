// The one writer of stored files: under a file-size limit standing in for a full disk, a save
// fails, says why, and leaves the old file byte for byte as it was and no temporary file beside it.
// Its temporary file has a name no listing takes, and what a killed save left behind goes with the
// next save in that folder once it is stale; files of other names stay.
#include "unitCore_FileLock.h"
#include "unitCore_SafeFile.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QByteArray kOld = "the old content, written without the writer under test\r\n";

// The old file, written by plain QFile so that what it holds does not depend on the writer.
QString oldFile(const QString& dirName)
{
    const QString dir = testsupport::scratchDir(dirName);
    const QString path = dir + "/stored.ini";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(f.write(kOld), kOld.size());
    f.close();
    return path;
}

// A file as a save killed before its rename leaves it, written `ageSeconds` ago.
void leaveFile(const QString& path, qint64 ageSeconds)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write("half a file"), 11);
    ASSERT_TRUE(f.flush());  // a write after the time would set it anew
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

QByteArray content(qsizetype size)
{
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i) out[i] = char('a' + i % 26);
    return out;
}

struct LimitCase {
    const char* name;
    qsizetype size;  // of the new content
    qint64 limit;    // bytes the process may write to one file
};

// Small files stay in the write buffer until the commit: the failure of the commit's flush is the
// case that put empty files in place. The large case fails in a write before it.
const LimitCase kLimits[] = {
    {"small, nothing may be written", 600, 0},
    {"small, half may be written", 600, 300},
    {"small, one byte short", 600, 599},
    {"large, nothing may be written", 100000, 0},
    {"large, half may be written", 100000, 50000},
    {"large, one byte short", 100000, 99999},
};

}  // namespace

TEST(SafeFile, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    for (const LimitCase& c : kLimits) {
        SCOPED_TRACE(c.name);
        const QString path = oldFile(QStringLiteral("safefile-limit"));
        QFileDevice::FileError error = QFileDevice::NoError;
        QString why;
        bool saved = true;
        {
            testsupport::FileSizeLimit guard(c.limit);
            saved = safefile::Save(path, content(c.size), &error, &why);
        }
        EXPECT_FALSE(saved);
        EXPECT_NE(error, QFileDevice::NoError);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(testsupport::readAll(path), kOld);
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stored.ini"});
    }
}

TEST(SafeFile, AStreamedSaveThatFailsKeepsTheOldFile)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    for (const LimitCase& c : kLimits) {
        SCOPED_TRACE(c.name);
        const QString path = oldFile(QStringLiteral("safefile-stream"));
        const QByteArray bytes = content(c.size);
        bool committed = true;
        QFileDevice::FileError error = QFileDevice::NoError;
        {
            testsupport::FileSizeLimit guard(c.limit);
            TSafeFile file(path);
            ASSERT_TRUE(file.Open());
            // A writer of many short lines that does not look at what write() returns.
            for (qsizetype at = 0; at < bytes.size(); at += 50) file.Device().write(bytes.mid(at, 50));
            committed = file.Commit();
            error = file.Error();
        }
        EXPECT_FALSE(committed);
        EXPECT_NE(error, QFileDevice::NoError);
        EXPECT_EQ(testsupport::readAll(path), kOld);
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stored.ini"});
    }
}

TEST(SafeFile, ASaveThatJustFitsReplacesTheFile)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString path = oldFile(QStringLiteral("safefile-fits"));
    const QByteArray bytes = content(600);
    bool saved = false;
    {
        testsupport::FileSizeLimit guard(bytes.size());
        saved = safefile::Save(path, bytes);
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(testsupport::readAll(path), bytes);
}

TEST(SafeFile, ANewFileIsNotCreatedByAFailedSave)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString dir = testsupport::scratchDir(QStringLiteral("safefile-new"));
    const QString path = dir + "/new.json";
    {
        testsupport::FileSizeLimit guard(10);
        EXPECT_FALSE(safefile::Save(path, content(600)));
    }
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(SafeFile, ACancelledSaveKeepsTheOldFile)
{
    const QString path = oldFile(QStringLiteral("safefile-cancel"));
    {
        TSafeFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(content(600)));
        file.Cancel();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(testsupport::readAll(path), kOld);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stored.ini"});
}

TEST(SafeFile, AFolderThatIsNotThereIsAnOpenFailureWithItsReason)
{
    const QString path = testsupport::scratchDir(QStringLiteral("safefile-nofolder")) + "/missing/x.ini";
    TSafeFile file(path);
    EXPECT_FALSE(file.Open());
    EXPECT_NE(file.Error(), QFileDevice::NoError);
    EXPECT_FALSE(file.ErrorString().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SafeFile, TheTemporaryFileIsHiddenAndNamedAfterItsExtension)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("safefile-tempname"));
    const QString path = dir + "/03-13-48-59.vl.data";
    TSafeFile file(path);
    ASSERT_TRUE(file.Open());
    const QString temporary = QFileInfo(file.TemporaryPath()).fileName();
    EXPECT_TRUE(temporary.startsWith(".03-13-48-59.vl.data.vlnew-")) << temporary.toStdString();
    EXPECT_EQ(temporary.size(), QStringLiteral(".03-13-48-59.vl.data.vlnew-").size() + 6);
    EXPECT_TRUE(safefile::IsTemporaryName(temporary));
    EXPECT_EQ(QFileInfo(file.TemporaryPath()).absolutePath(), QFileInfo(path).absolutePath());
    ASSERT_TRUE(file.Write(content(100)));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(testsupport::readAll(path), content(100));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"03-13-48-59.vl.data"});
}

TEST(SafeFile, TheNextSaveInAFolderRemovesStaleLeftoversOfItsOwnPatternOnly)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("safefile-leftovers"));
    const qint64 stale = safefile::kStaleAfterSeconds + 60;
    struct Case {
        const char* name;
        qint64 age;
        bool removed;
    };
    const Case cases[] = {
        {".stored.ini.vlnew-kLJrTX", stale, true},       // a killed save's
        {".05-10-30-00.vl.data.vlnew-A1b2C3", stale, true},
        {".stored.ini.vlnew-Fresh1", 10, false},         // a save of another process under way
        {"stored.ini.kLJrTX", stale, false},             // not ours: no leading dot, no marker
        {"stored.ini.vlnew-kLJrTX", stale, false},       // no leading dot
        {".stored.ini.vlnew-kLJrT", stale, false},       // five characters
        {".stored.ini.vlnew-kLJrTXY", stale, false},     // seven characters
        {".stored.ini.vlnew-kL_rTX", stale, false},      // not a letter or digit
        {".stored.ini.vlnew-kLJrTX.txt", stale, false},  // something after it
        {".vlnew-kLJrTX", stale, false},                 // no saved name in it
    };
    for (const Case& c : cases) leaveFile(dir + '/' + c.name, c.age);
    ASSERT_TRUE(safefile::Save(dir + "/other.ini", "new"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safefile::IsTemporaryName(c.name), c.removed || c.age < stale);
        EXPECT_EQ(QFileInfo::exists(dir + '/' + c.name), !c.removed);
    }
    EXPECT_EQ(testsupport::readAll(dir + "/other.ini"), "new");
}

TEST(SafeFile, ASaveKeepsTheFilesPermissions)
{
    if (testsupport::ignoresFileModes()) GTEST_SKIP() << "file modes are not enforced for this user";
    const QString path = oldFile(QStringLiteral("safefile-permissions"));
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                          QFileDevice::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    const QFileDevice::Permissions before = QFile::permissions(path);
    ASSERT_TRUE(safefile::Save(path, content(10)));
    EXPECT_EQ(QFile::permissions(path), before);
}

// The update lock of a stored file: one holder at a time; the next gets it once it is let go.
TEST(FileUpdateLock, OneHolderAtATime)
{
    const QString path = testsupport::scratchDir(QStringLiteral("filelock")) + "/Configuration.json";
    EXPECT_EQ(QFileInfo(TFileUpdateLock::LockPath(path)).fileName(), ".Configuration.json.lock");
    {
        const TFileUpdateLock first(path);
        ASSERT_TRUE(first.Locked());
        const TFileUpdateLock second(path, 0);
        EXPECT_FALSE(second.Locked());
    }
    const TFileUpdateLock again(path, 0);
    EXPECT_TRUE(again.Locked());
}
