// `vorlane-cli report`, run as a separate program on stored measurements written by the test; the
// PDF is looked into with poppler's tools (page count and sizes, embedded fonts, Cyrillic text).
#include "chartsTestMeasure.h"

#include "unitCore_DeadLog.h"
#include "unitSensors_Register.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace chartstest;

namespace {

// Drives the report command from outside: each test writes a sample measurement into a scratch
// folder, starts the program on it and judges the exit code, the printed answer and the PDF left
// on disk. The fixture makes the measurement and keeps the folder path; cli() goes through run(),
// which also starts the PDF tools. Tests that look inside the PDF skip when those tools are not
// installed. Expected page counts are the measurement's length divided by the page length, plus
// one title page.
struct TRun {
    int code = -1;
    QString out, err;
};

// Blocks for up to 60 seconds, then reads both streams as UTF-8, which the Russian texts in the
// checks need. A crash comes back as code -1, so it cannot be taken for a success with code 0.
TRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TRun cli(const QStringList& args) { return run(QStringLiteral(VORLANE_CLI_PATH), args); }

// Looks the three tools up on the search path without starting them; one missing tool is enough to
// say no.
bool havePoppler()
{
    for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

// Page sizes in points of every page ("842x595" for A4 landscape).
QStringList pageSizes(const QString& pdf)
{
    // pdfinfo prints a size line for each page only when it is given a page range; without one it
    // describes the first page alone. The upper bound of 1000 is simply far above the page counts
    // made here.
    const TRun info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                      QStringLiteral("1000"), pdf});
    QStringList sizes;
    static const QRegularExpression re(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+))"));
    for (auto it = re.globalMatch(info.out); it.hasNext();) {
        const auto m = it.next();
        // Rounding to whole points makes the sizes comparable as text: A4 at 595.28 x 841.89
        // becomes "595x842".
        sizes << QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    return sizes;
}

// Counted in seconds from 2000-01-01, not from 1970: 9232 days * 86400 = 797644800.
constexpr std::uint32_t kApril11 = 797644800;  // 2025-04-11 00:00:00

class ReportCli : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterEmbeddedSensorModels();
        dir = testsupport::scratchDir(QStringLiteral("reports-cli"));
    }
    QString measure(const char* name, int seconds, int period)
    {
        const QString file = dir + QStringLiteral("/%1.vl.data").arg(QLatin1String(name));
        TSampleMeasure m;
        m.onTime = kApril11;
        m.seconds = seconds;
        m.period = period;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns the path.
        EXPECT_EQ(WriteSampleMeasure(file, m), 0);
        return file;
    }
    QString dir;
};

TEST_F(ReportCli, ThreeDaysByOneDayGiveATitlePageAndThreeLandscapeChartPages)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the PDF tools (poppler-utils) are Linux programs a Windows test cannot start; "
                    "e2e.cross_road reads the Windows build's reports with them";
#endif
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    const QString file = measure("three-days", 3 * 86400, 120);
    const QString pdf = dir + QStringLiteral("/three-days.pdf");
    // The window sets the page length of one day and --whole stretches the report over all three
    // days: 3 chart pages and the title page make 4. With --whole and no window the whole
    // measurement becomes a single chart page.
    const TRun r = cli({QStringLiteral("--json"), QStringLiteral("report"), file, QStringLiteral("--pdf=") + pdf,
                        QStringLiteral("--whole"), QStringLiteral("--window=2025-04-11T00:00,2025-04-12T00:00")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["pages"].toInt(), 4);
    EXPECT_EQ(o["chartPages"].toInt(), 3);
    EXPECT_EQ(o["title"].toString(), QString::fromUtf8("МТ-25 № 1207, 11.04.2025 00:00"));

    EXPECT_EQ(pageSizes(pdf), (QStringList{QStringLiteral("595x842"), QStringLiteral("842x595"),
                                           QStringLiteral("842x595"), QStringLiteral("842x595")}));
    // Every font is embedded.
    const TRun fonts = run(QStringLiteral("pdffonts"), {pdf});
    // The first two lines of pdffonts are the column headings and a dashed rule, so the fonts
    // start at the third.
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // Without this an empty font list would pass, as the loop below would check nothing.
    ASSERT_FALSE(lines.isEmpty()) << fonts.out.toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QLatin1String("Liberation")) || line.contains(QLatin1String("DejaVu"))) << line.toStdString();
        // Columns: name type encoding emb sub uni object ID; "emb" is the first of three yes/no.
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7);
        // Counted from the end because a type such as "CID TrueType" splits into two columns and
        // shifts the ones after it. The object ID is two numbers, so a line ending in "yes yes yes
        // 12 0" has "emb" fifth from the end.
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }
    // The Cyrillic titles are text that can be searched.
    const TRun text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The title page is counted in the footer numbering too, hence "из 4" for three chart pages.
    for (const char* words : {"МТ-25 № 1207", "Подрядчик", "Цех/Подразделение", "Месторождение", "Геолог",
                              "Стр. 1 из 4", "Стр. 4 из 4"})
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(words))) << words;
}

TEST_F(ReportCli, OnePointGivesOneChartPageAndVerticalGivesPortraitPages)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the PDF tools (poppler-utils) are Linux programs a Windows test cannot start; "
                    "e2e.cross_road reads the Windows build's reports with them";
#endif
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    // Zero seconds gives a measurement of a single point, whose span has no length to divide into
    // pages; it must still get one chart page.
    const QString one = measure("one-point", 0, 60);
    const QString pdf = dir + QStringLiteral("/one.pdf");
    TRun r = cli({QStringLiteral("report"), one, QStringLiteral("--pdf=") + pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(pageSizes(pdf), (QStringList{QStringLiteral("595x842"), QStringLiteral("842x595")}));

    const QString day = measure("day", 86400, 300);
    const QString vpdf = dir + QStringLiteral("/vertical.pdf");
    r = cli({QStringLiteral("report"), day, QStringLiteral("--pdf=") + vpdf, QStringLiteral("--vertical"),
             QStringLiteral("--page-hours=12")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 24 hours by 12 give 2 chart pages; with the title page that is 3, and --vertical turns the
    // chart pages to portrait like the title.
    EXPECT_EQ(pageSizes(vpdf), (QStringList(3, QStringLiteral("595x842"))));
}

// The whole measurement by default, in pages as long as the chart window first shows (a day);
// --whole makes one page of it, --page-hours another length. The answer names the span printed.
TEST_F(ReportCli, TheWholeMeasurementInPagesOfTheChartWindowsFirstDay)
{
    const QString file = measure("three-days", 3 * 86400, 600);
    const QString pdf = dir + QStringLiteral("/three-days.pdf");
    struct Case {
        QStringList options;
        int chartPages;
    };
    // For 72 hours: 72 / 24 = 3 by default, one page for --whole, 72 / 12 = 6 for --page-hours=12.
    for (const Case& c : {Case{{}, 3}, Case{{QStringLiteral("--whole")}, 1}, Case{{QStringLiteral("--page-hours=12")}, 6}}) {
        const TRun r = cli(QStringList{QStringLiteral("--json"), QStringLiteral("report"), file, QStringLiteral("--pdf=") + pdf} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(o["chartPages"].toInt(), c.chartPages) << c.options.join(' ').toStdString();
        EXPECT_EQ(o["pages"].toInt(), c.chartPages + 1);
        // The sample's last point is its end moment, three days on.
        EXPECT_EQ(o["spanBegin"].toString(), QStringLiteral("11/04/2025 00:00:00"));
        EXPECT_EQ(o["spanEnd"].toString(), QStringLiteral("14/04/2025 00:00:00"));
    }
    // The same report without --json, to check the span in the plain text answer.
    const TRun text = cli({QStringLiteral("report"), file, QStringLiteral("--pdf=") + pdf});
    EXPECT_TRUE(text.out.contains(QStringLiteral("Span:   11/04/2025 00:00:00 - 14/04/2025 00:00:00"))) << text.out.toStdString();
}

TEST_F(ReportCli, MissingTemplateAndTooManyPagesFailWithAReason)
{
    const QString file = measure("hours", 6 * 3600, 60);
    const QString pdf = dir + QStringLiteral("/failed.pdf");
    // The folder exists but is empty, so what fails is finding the template in it.
    QDir(dir).mkpath(QStringLiteral("no-templates"));
    TRun r = cli({QStringLiteral("report"), file, QStringLiteral("--pdf=") + pdf,
                  QStringLiteral("--templates=") + dir + QStringLiteral("/no-templates")});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.startsWith(QLatin1String("vorlane-cli: report: "))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("Ошибка в работе [1]"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));

    // 6 hours by 1 hour are 6 chart pages, one over the limit. The title page is not counted, as
    // the message shows, and no file may be left behind.
    r = cli({QStringLiteral("report"), file, QStringLiteral("--pdf=") + pdf, QStringLiteral("--page-hours=1"),
             QStringLiteral("--max-pages=5")});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("6 chart pages, more than --max-pages=5"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    // The limit is inclusive: 6 chart pages pass with --max-pages=6. The file appearing now also
    // shows that its absence above came from the refusals.
    r = cli({QStringLiteral("report"), file, QStringLiteral("--pdf=") + pdf, QStringLiteral("--page-hours=1"),
             QStringLiteral("--max-pages=6")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
}

}  // namespace
