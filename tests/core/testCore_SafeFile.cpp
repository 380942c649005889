// The one writer of stored files: under a file-size limit standing in for a full disk, a save
// fails, says why, and leaves the old file byte for byte as it was and no temporary file beside it.
#include "unitCore_SafeFile.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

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
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"stored.ini"});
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
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"stored.ini"});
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
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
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
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"stored.ini"});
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
