// The Excel export read back by an independent reader (openpyxl, tests/tools/readXlsx.py): the
// values against the curve the sample was written from, the units in the header, the time as a
// real date-time, the frozen header, the charts; a measurement longer than a sheet goes on over
// further sheets, nothing cut; a failed save keeps the old file.
#include "chartsTestMeasure.h"
#include "cliTestRun.h"

#include "unitSensors_Register.h"
#include "unitStorage_MeasureExportXlsx.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>

#include <cmath>

using namespace chartstest;

namespace {

// Exports generated measurements to Excel and checks the workbook through a separate Python
// process, so an error shared by the writer and its own reader cannot pass unnoticed. The fixture
// makes the scratch folder and the measurement, the export runs through the command line or by a
// direct call to WriteXlsx, and ReadBack turns the result into JSON for the checks. Expected cells
// are recomputed from the sample's curves at the same elapsed hours, so those formulas must stay
// in step with the ones that write the sample. Device time counts seconds from 2000-01-01: 9232
// days · 86400 = 797644800.
constexpr std::uint32_t kApril11 = 797644800;  // 2025-04-11 00:00:00 device time

// The sample's curves (chartsTestMeasure.h), in the units the gauge shows.
double SampleTemperature(double h) { return 40 + 25 * std::sin(h / 9) + 3 * std::sin(h * 2.1); }
// The sample's pressure table is not bound to its series (every sensor has number 0, the first
// is the temperature's), so the column holds the recorded code, as the CSV export's does.
double SamplePressureCode(double h)
{
    // The cast drops the fraction after scaling by 80: at h = 0 the product is about 405934.3 and
    // the code 405934. The cell is compared for exact equality, so rounding instead of truncating
    // would break the test.
    return std::int32_t((20000 + 15000 * std::tanh((h - 6) / 2) - 8000 * std::exp(-std::pow((h - 30) / 4, 2))) * 80);
}

// Debian's own Python, where Debian's python3-openpyxl is installed (another python3 may come first
// on the PATH).
const QString kPython = QStringLiteral("/usr/bin/python3");

// The row numbers go to the script as text and come back as keys under "picked", where row 0 is
// the header. A failed script is recorded without stopping the test; if it printed no valid JSON
// the result is an empty object, and the callers' size checks then stop them.
QJsonObject ReadBack(const QString& xlsx, const QStringList& rows)
{
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral(VORLANE_SOURCE_DIR "/tests/tools/readXlsx.py"), xlsx} + rows);
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Standard error is kept on its own channel, so a Python warning cannot corrupt the JSON.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

class ExportXlsx : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "the independent reader (python3-openpyxl) is a Linux program a Windows test cannot start; "
                        "the Linux run checks the same workbook code";
#endif
        // execute returns a negative value when the interpreter cannot be started, so this catches
        // a missing Python as well as a missing module. It fails instead of skipping, so the
        // absence of the reader does not go unnoticed.
        if (QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
            GTEST_FAIL() << "python3-openpyxl is needed (scripts/install-deps.sh --test)";
        RegisterEmbeddedSensorModels();
        dir = testsupport::scratchDir(QStringLiteral("export-xlsx"));
    }
    // Both ends of the span are sampled, giving seconds / period + 1 rows: 172800 / 600 + 1 = 289.
    // The file name is fixed, so a second call within one test would write to the same path.
    QString measure(int seconds, int period)
    {
        const QString file = dir + QStringLiteral("/m.vl.data");
        TSampleMeasure m;
        m.onTime = kApril11;
        m.seconds = seconds;
        m.period = period;
        // EXPECT, because googletest's fatal ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(WriteSampleMeasure(file, m), 0);
        return file;
    }
    QString dir;
};

TEST_F(ExportXlsx, ValuesUnitsDateTimesAndChartsAsAnotherReaderSeesThem)
{
    const QString file = measure(2 * 86400, 600);  // 289 rows
    const QString xlsx = dir + QStringLiteral("/m.xlsx");
    const clitest::TRun r = clitest::Cli({QStringLiteral("--json"), QStringLiteral("export"), QStringLiteral("xlsx"), file, xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.json()["rows"].toInt(), 289);
    EXPECT_EQ(r.json()["dataSheets"].toInt(), 1);
    EXPECT_EQ(r.json()["charts"].toInt(), 2);

    QStringList wanted;
    for (int i = 0; i <= 40; ++i) wanted << QString::number(i);
    const QJsonObject book = ReadBack(xlsx, wanted);
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 3);
    const QJsonObject data = sheets[0].toObject();
    EXPECT_EQ(data["name"].toString(), QStringLiteral("Данные"));
    // 289 points and the header.
    EXPECT_EQ(data["rows"].toInt(), 290);
    EXPECT_EQ(data["frozen"].toString(), QStringLiteral("A2"));
    const QJsonArray head = data["picked"].toObject()["0"].toArray();
    ASSERT_EQ(head.size(), 5);
    EXPECT_EQ(head[0].toString(), QStringLiteral("Время"));
    EXPECT_EQ(head[2].toString(), QStringLiteral("Температура, °C"));
    // No unit here, since the column holds the recorded code and not a pressure.
    EXPECT_EQ(head[3].toString(), QStringLiteral("Давление"));
    EXPECT_TRUE(head[4].toString().endsWith(QStringLiteral(", мВ"))) << head[4].toString().toStdString();
    EXPECT_GT(data["widths"].toObject()["C"].toDouble(), 10.0);

    // Row 37 is the 36th point: 6 hours in.
    for (const auto& [row, seconds] : {std::pair{QStringLiteral("1"), 0}, std::pair{QStringLiteral("37"), 36 * 600},
                                       std::pair{QStringLiteral("last"), 2 * 86400}}) {
        // Row n holds the point at (n - 1) · 600 s; "last" is the point at 48 h, which lies beyond
        // the 41 rows asked for.
        const QJsonArray v = data["picked"].toObject()[row].toArray();
        ASSERT_EQ(v.size(), 5) << row.toStdString();
        const QDateTime at = QDateTime(QDate(2025, 4, 11), QTime(0, 0), Qt::UTC).addSecs(seconds);
        // Qt ends a UTC time with "Z"; the first 19 characters are the date and time without it.
        EXPECT_EQ(v[0].toObject()["datetime"].toString(), at.toString(Qt::ISODate).left(19)) << row.toStdString();
        // The second column repeats the time as raw device seconds.
        EXPECT_NEAR(v[1].toDouble(), (kApril11 + seconds), 1e-6);
        const double h = seconds / 3600.0;
        EXPECT_NEAR(v[2].toDouble(), SampleTemperature(h), 1e-3) << row.toStdString();
        EXPECT_EQ(v[3].toDouble(), SamplePressureCode(h)) << row.toStdString();
    }

    EXPECT_EQ(sheets[1].toObject()["name"].toString(), QStringLiteral("Сведения"));
    // The sheet is searched as one text, so the check does not depend on which cell holds the
    // entry.
    const QString about = QJsonDocument(sheets[1].toObject()).toJson();
    EXPECT_TRUE(about.contains(QStringLiteral("Заводской номер"))) << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral("1207")));

    const QJsonObject charts = sheets[2].toObject();
    EXPECT_EQ(charts["name"].toString(), QStringLiteral("График"));
    const QJsonArray list = charts["charts"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["type"].toString(), QStringLiteral("ScatterChart"));
    EXPECT_EQ(list[0].toObject()["title"].toString(), QStringLiteral("Давление"));
    EXPECT_EQ(list[1].toObject()["title"].toString(), QStringLiteral("Температура, °C"));
    // Column C is the temperature; its 289 points fill rows 2 to 290, below the header.
    EXPECT_EQ(list[1].toObject()["refs"].toArray()[0].toString(), QStringLiteral("'Данные'!$C$2:$C$290"));
}

TEST_F(ExportXlsx, ALongMeasurementGoesOnOverMoreSheetsWithNothingCut)
{
    int code = 0;
    const auto vide = mfdfile::LoadAny(measure(86400, 600), &code);  // 145 rows
    ASSERT_TRUE(vide) << code;
    const QString xlsx = dir + QStringLiteral("/split.xlsx");
    mfdexport::TXlsxOptions options;
    // The limit counts data rows without the header: 145 = 60 + 60 + 25, so the sheets have 61, 61
    // and 26 rows. A small limit forces the split without a huge measurement.
    options.rowsPerSheet = 60;
    mfdexport::TXlsxSummary summary;
    mfdexport::TXlsxFailure failure;
    ASSERT_TRUE(mfdexport::WriteXlsx(*vide, xlsx, &summary, &failure, options)) << failure.text.toStdString();
    EXPECT_EQ(summary.rows, 145);
    EXPECT_EQ(summary.dataSheets, 3);

    const QJsonArray sheets = ReadBack(xlsx, {QStringLiteral("1")})["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 5);
    const QStringList names{QStringLiteral("Данные"), QStringLiteral("Данные 2"), QStringLiteral("Данные 3")};
    const int rows[] = {61, 61, 26};  // each with its header
    // Sheets 2 and 3 must open with points 60 and 120, counted from 0, that is at 10:00 and 20:00.
    // A repeated or lost row at a seam would shift these times.
    const int firstSecond[] = {0, 60 * 600, 120 * 600};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject s = sheets[i].toObject();
        EXPECT_EQ(s["name"].toString(), names[i]);
        EXPECT_EQ(s["rows"].toInt(), rows[i]) << i;
        EXPECT_EQ(s["frozen"].toString(), QStringLiteral("A2"));
        const QDateTime at = QDateTime(QDate(2025, 4, 11), QTime(0, 0), Qt::UTC).addSecs(firstSecond[i]);
        EXPECT_EQ(s["picked"].toObject()["1"].toArray()[0].toObject()["datetime"].toString(), at.toString(Qt::ISODate).left(19)) << i;
    }
    // The charts take every part.
    const QJsonArray charts = sheets[4].toObject()["charts"].toArray();
    ASSERT_EQ(charts.size(), 2);
    // One series for each data sheet, as a range cannot run across the three.
    EXPECT_EQ(charts[0].toObject()["series"].toInt(), 3);
}

TEST_F(ExportXlsx, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    // One-minute periods give 2881 rows, enough for the workbook to outgrow the limit below. The
    // measurement has to be written before that limit applies to it.
    const QString file = measure(2 * 86400, 60);
    const QString xlsx = dir + QStringLiteral("/old.xlsx");
    {
        QFile old(xlsx);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old workbook");
    }
    clitest::TRun r;
    {
        testsupport::FileSizeLimit guard(4096);
        r = clitest::Cli({QStringLiteral("export"), QStringLiteral("xlsx"), file, xlsx});
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.oneErrorLine()) << r.err.toStdString();
    // Either wording is accepted, but both must name the target file.
    EXPECT_TRUE(r.err.contains(("cannot save " + xlsx).toUtf8()) || r.err.contains(("disk full while saving " + xlsx).toUtf8()))
        << r.err.toStdString();
    QFile old(xlsx);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old workbook"));
}

}  // namespace
