// vorlane-cli on a full disk: an export or a configuration change fails with one line naming the
// file and exit code 1, and the file that was there keeps its content. The disk is a file-size
// limit the program inherits.
#include "chartsTestMeasure.h"
#include "cliTestRun.h"

#include "unitCore_Folders.h"
#include "unitSensors_Register.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using clitest::Cli;

TEST(CliFullDisk, AFailedExportKeepsTheOldFileAndSaysSo)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    RegisterEmbeddedSensorModels();
    const QString dir = testsupport::scratchDir(QStringLiteral("cli-full-disk"));
    const QByteArray old = "an export made before, kept by the test\r\n";
    // Ten minutes make an export that stays in the write buffer until the commit (the case that
    // replaced OUT by an empty file); an hour makes one written out on the way.
    for (const int seconds : {600, 3600})
    for (const QString kind : {QStringLiteral("csv"), QStringLiteral("las")}) {
        const QString measure = dir + QStringLiteral("/m%1.vl.data").arg(seconds);
        chartstest::TSampleMeasure m;
        m.onTime = 797688000;
        m.seconds = seconds;
        ASSERT_EQ(chartstest::WriteSampleMeasure(measure, m), 0);
        const QString out = dir + QStringLiteral("/old.") + kind;
        ASSERT_EQ(Cli({"export", kind, measure, out}).code, 0);
        const qint64 size = QFileInfo(out).size();
        ASSERT_GT(size, 1);
        for (const qint64 limit : {qint64(0), size / 2, size - 1}) {
            SCOPED_TRACE(QStringLiteral("%1 s %2, limit %3 of %4").arg(seconds).arg(kind).arg(limit).arg(size).toStdString());
            ASSERT_TRUE(testsupport::writeAll(out, old));
            clitest::TRun r;
            {
                testsupport::FileSizeLimit guard(limit);
                r = Cli({"export", kind, measure, out});
            }
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(("cannot save " + out).toUtf8()) || r.err.contains(("disk full while saving " + out).toUtf8()))
                << r.err.toStdString();
            EXPECT_EQ(testsupport::readAll(out), old);
            EXPECT_EQ(QDir(dir).entryList({"old.*"}, QDir::Files), QStringList{"old." + kind});
        }
        QFile::remove(out);
    }
}

TEST(CliFullDisk, AFailedConfigurationSaveKeepsTheOldFileAndSaysSo)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString config = folders::Special(folders::kRoamingAppData) + QStringLiteral("/Vorlane/Configuration.json");
    ASSERT_EQ(Cli({"organization", "set", "--name=Промысел"}).code, 0);
    ASSERT_TRUE(QFileInfo(config).isFile()) << config.toStdString();
    const QByteArray before = testsupport::readAll(config);
    // A longer name makes a longer file: the disk fills before none, half or all of the old length
    // is written.
    for (const qint64 limit : {qint64(0), qint64(before.size() / 2), qint64(before.size())}) {
        SCOPED_TRACE(limit);
        clitest::TRun r;
        {
            testsupport::FileSizeLimit guard(limit);
            r = Cli({"organization", "set", "--name=Промысел и сыновья, общество с ограниченной ответственностью"});
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(("cannot save " + config).toUtf8()) || r.err.contains(("disk full while saving " + config).toUtf8()))
            << r.err.toStdString();
        EXPECT_EQ(testsupport::readAll(config), before);
    }
}
