// The measurement report: pictures stepped over the data, the title and footer pairs, the error
// boxes, the page-count question and the temporary pictures.
#include "reportsTestChart.h"

#include "unitReports_Measurement.h"
#include "unitReports_Print.h"

#include "unitCore_DeadLog.h"
#include "unitCore_Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reportstest;

namespace {

// Builds charts in memory, hands them to PrintMeasurementReport and looks at the code, the
// document, the chart and the images folder afterwards. The length of the chart's window sets the
// span of one picture, so the page counts follow from the data's span divided by it, plus a title
// page. TReportRun supplies the options and gathers error boxes and leftover files. The document
// keeps its picture files alive, so the tests release it before they expect the folder to be
// empty. The last tests swap in a progress object that clicks abort at a chosen position.
QString U(const char* s) { return QString::fromUtf8(s); }
// Chart times are in milliseconds, while the measurement's OnTime is in seconds; hence the
// divisions by 1000 below.
constexpr TChartTime kDay = 86400000;
constexpr TChartTime kHour = 3600000;

// Everything one report needs, with a temporary folder of its own so that leftovers of one run are
// not counted in another. Declare it before the report made with it: locals go in reverse order,
// so the document is then released while the folder still exists.
struct TReportRun {
    QTemporaryDir images;
    std::shared_ptr<TNullProcess> process = std::make_shared<TNullProcess>();
    TMeasurementReportOptions options;
    QStringList boxes;

    TReportRun()
    {
        options.ImagesFolder = images.path();
        // The options share the progress object with the run, so a test can read its final state
        // after the report is made.
        options.Operation.progress = process;
        options.Copyright = QStringLiteral("(c) Vorlane");
        // Captures this, so the options must not outlive the run they belong to.
        options.OnErrorBox = [this](const QString& text) { boxes << text; };
    }
    // Every file left in the images folder, folders included.
    QStringList Left() const
    {
        QStringList out;
        // Leaving out "." and ".." is what lets an empty folder give an empty list.
        for (const QFileInfo& fi : QDir(images.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            out << fi.fileName();
        return out;
    }
};

// The count is the span divided by the length, rounded up, and at least 1. Three days by one day
// give 3; one millisecond more opens a fourth picture, one less still needs 3. A length of zero or
// below, or an end before the begin, gives 1, since stepping by such a length would never reach
// the end.
TEST(ReportPictureCount, StepsUntilAWindowReachesTheEnd)
{
    struct Case {
        std::int64_t begin, end, length, count;
    } cases[] = {
        {0, 3 * kDay, kDay, 3},     {0, 3 * kDay + 1, kDay, 4}, {0, 3 * kDay - 1, kDay, 3},
        {0, 0, kDay, 1},            {0, 3 * kDay, 0, 1},         {0, 3 * kDay, -5, 1},
        {0, 3 * kHour, kHour, 3},   {0, 3 * kDay, 4 * kDay, 1},  {10, 5, kHour, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " by " << c.length);
        EXPECT_EQ(ReportPictureCount(c.begin, c.end, c.length), c.count);
    }
}

// Sums the grey-level differences over every second pixel of every second row, which is a quarter
// of the picture and enough to tell which of two references is closer.
double difference(const QImage& a, const QImage& b)
{
    // Pictures of different sizes count as further apart than differing pixels could make them
    // here: at 1047x673 the sum stays below about 4.5e7.
    if (a.size() != b.size()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum;
}

TEST(PrintMeasurementReport, ThreeDaysByOneDayGiveThreeChartPagesTheFirstWithScales)
{
    const TChartTime begin = At(2025, 4, 11, 10);
    // 433 points over three days are 432 steps of ten minutes, so the last point falls exactly on
    // the end and no fourth picture is needed.
    TChartFixture f(begin, begin + 3 * kDay, 3 * 24 * 6 + 1);
    f.chart.Window.Set(begin, begin + kDay);
    // Switched off beforehand, so scales on the first picture must come from the report itself,
    // and the check below can see that the setting was put back.
    f.chart.SetShowScales(false);
    TReportRun run;
    run.options.Measurement.DeviceName = U("МТ-25");
    run.options.Measurement.DeviceNumber = QStringLiteral("1207");
    run.options.Measurement.OnTime = std::uint32_t(begin / 1000);
    TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
    ASSERT_EQ(report.Code, 0) << report.Error.toStdString();
    EXPECT_EQ(report.Pictures, 3);
    ASSERT_TRUE(report.Document);
    EXPECT_EQ(report.Document->PageCount(), 4);
    // The chart shows what it showed before.
    EXPECT_EQ(f.chart.Window.Begin(), begin);
    EXPECT_EQ(f.chart.Window.End(), begin + kDay);
    EXPECT_FALSE(f.chart.ShowScales());
    // Progress: caption, icons, range 0..(data length div L) + 1, one step per picture, hidden.
    const TProcessParams p = run.process->GetParams();
    EXPECT_EQ(p.caption, U("Построение отчета"));
    EXPECT_EQ(p.staticIcon, 2);
    EXPECT_EQ(p.animatedIcon, 8);
    // Three days divided by one day is 3, plus 1 is 4. With three steps made, the position ends
    // one short of the maximum.
    EXPECT_EQ(p.maximum, 4);
    EXPECT_EQ(p.position, 3);
    EXPECT_FALSE(run.process->IsShown());

    // Picture 1 is the first day with scales, picture 2 the second day without.
    const TDM_Reports& data = report.Document->Data();
    const QImage first = data.Picture(QStringLiteral("DataGraph"), 0);
    const QImage second = data.Picture(QStringLiteral("DataGraph"), 1);
    ASSERT_EQ(first.size(), QSize(1047, 673));
    // The reference pictures are drawn from the same chart at the same size. This changes the
    // window and the scales, so it has to follow the checks that the report restored them.
    f.chart.Window.Set(begin, begin + kDay);
    f.chart.SetShowScales(true);
    const QImage withScales = f.chart.RenderPicture(1047, 673);
    f.chart.SetShowScales(false);
    const QImage withoutScales = f.chart.RenderPicture(1047, 673);
    f.chart.Window.Set(begin + kDay, begin + 2 * kDay);
    const QImage secondDay = f.chart.RenderPicture(1047, 673);
    // Compared by which reference is nearer, not for equality: the picture files are JPEG, which
    // does not keep exact pixels.
    EXPECT_LT(difference(first, withScales), difference(first, withoutScales));
    EXPECT_LT(difference(second, secondDay), difference(second, withScales));
    // Rows count from 0, so the three pictures are 0 to 2 and row 3 gives a null image.
    EXPECT_TRUE(data.Picture(QStringLiteral("DataGraph"), 3).isNull());

    // The pictures live in a folder of their own while the document lives, and go with it.
    ASSERT_EQ(run.Left().size(), 1);
    EXPECT_TRUE(run.Left().first().startsWith(QLatin1String("repp-")));
    EXPECT_TRUE(QFile::exists(data.Value(QStringLiteral("dataImages"), 2, QStringLiteral("FileName"))));
    // File names count from 1 while rows count from 0: row 0 is repp-1.jpg.
    EXPECT_TRUE(data.Value(QStringLiteral("dataImages"), 0, QStringLiteral("FileName")).endsWith(QLatin1String("/repp-1.jpg")));
    // The checks through data come before this, as the document it was taken from ends here.
    report.Document.reset();
    EXPECT_TRUE(run.Left().isEmpty());
}

TEST(PrintMeasurementReport, TitleAndFooterPairs)
{
    const TChartTime begin = At(2025, 4, 11, 10, 30);
    TChartFixture f(begin, begin + kHour, 61);
    TReportRun run;
    run.options.Organization.Name = U("ООО «Промысел»");
    run.options.Organization.Address = U("г. Тюмень, ул. Нефтяников, 1");
    run.options.Measurement.DeviceName = U("МТ-25");
    run.options.Measurement.DeviceNumber = QStringLiteral("1207");
    run.options.Measurement.OnTime = std::uint32_t(begin / 1000);
    run.options.Measurement.Shop = U("000003, Цех 3");
    run.options.Measurement.Pore = U("000005А");
    TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
    ASSERT_EQ(report.Code, 0);
    const TDM_Reports& d = report.Document->Data();
    // Reads a field of the single title row. The parameter f hides the chart fixture of the same
    // name inside the lambda.
    auto title = [&](const char* f) { return d.Value(QStringLiteral("dataTitle"), 0, QString::fromLatin1(f)); };
    // With no measurement name set, the title is put together from the device name, its number and
    // the switch-on time to the minute.
    EXPECT_EQ(title("ReportTitle"), U("МТ-25 № 1207, 11.04.2025 10:30"));
    EXPECT_EQ(title("OrgName"), U("ООО «Промысел»"));
    EXPECT_EQ(title("OrgAddress"), U("г. Тюмень, ул. Нефтяников, 1"));
    EXPECT_EQ(title("Copyright"), QStringLiteral("(c) Vorlane"));
    // ASSERT, because the checks below index up to pair 21.
    ASSERT_EQ(d.FooterPairs().size(), 22u);
    EXPECT_EQ(d.FooterPairs()[0].Name, U("Подрядчик"));
    EXPECT_EQ(d.FooterPairs()[1].Value, U("000003, Цех 3"));
    EXPECT_EQ(d.FooterPairs()[9].Name, U("Скважина"));
    EXPECT_EQ(d.FooterPairs()[9].Value, U("000005А"));
    // The last pair has an empty name and carries its caption in the value.
    EXPECT_EQ(d.FooterPairs()[21].Name, QString());
    EXPECT_EQ(d.FooterPairs()[21].Value, U("Геолог"));
    EXPECT_EQ(report.Document->Title, title("ReportTitle"));

    // A measurement with its own name is titled by it.
    TReportMeasurement named = run.options.Measurement;
    // The surrounding spaces must be trimmed, and the name replaces the device, number and time
    // altogether.
    named.Name = U("  Скв. 5, КВД  ");
    EXPECT_EQ(ReportTitleOf(named), U("Скв. 5, КВД"));
}

TEST(PrintMeasurementReport, WindowOfNoLengthGivesOnePageOverTheWholeData)
{
    const TChartTime t = At(2025, 4, 11, 10, 20);
    struct Case {
        const char* what;
        int points;
        TChartTime span;
    } cases[] = {{"one point", 1, 0}, {"three hours", 181, 3 * kHour}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChartFixture f(t, t + c.span, c.points);
        // A zero-length window gives no step to divide the data by, so three hours of data come
        // out as one picture, just like a single point.
        f.chart.Window.Set(t, t);  // what a one-point measurement's window comes to
        TReportRun run;
        TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
        ASSERT_EQ(report.Code, 0) << report.Error.toStdString();
        EXPECT_EQ(report.Pictures, 1);
        EXPECT_EQ(report.Document->PageCount(), 2);
        // The window must come back as the empty one it was, even though the picture was drawn
        // over the data's own span.
        EXPECT_EQ(f.chart.Window.Begin(), t);
        EXPECT_EQ(f.chart.Window.End(), t);
    }
    // A chart without data still gives its one page.
    TChartFixture empty(t, t, 0);
    TReportRun run;
    TMeasurementReport report = PrintMeasurementReport(empty.chart, run.options);
    ASSERT_EQ(report.Code, 0);
    EXPECT_EQ(report.Pictures, 1);
}

TEST(PrintMeasurementReport, VerticalChartGivesPortraitPages)
{
    const TChartTime begin = At(2025, 4, 11, 0);
    // The last argument is the chart's direction; 1 makes it vertical. Two hours by one hour give
    // 2 chart pages, 3 with the title.
    TChartFixture f(begin, begin + 2 * kHour, 121, 1);
    f.chart.Window.Set(begin, begin + kHour);
    TReportRun run;
    TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
    ASSERT_EQ(report.Code, 0);
    ASSERT_EQ(report.Document->PageCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(report.Document->Page(i).landscape);
    // The vertical template has a picture area of its own shape, 718x945 against 1047x673 for the
    // horizontal one.
    EXPECT_EQ(report.Document->Data().Picture(QStringLiteral("DataGraph"), 0).size(), QSize(718, 945));
}

TEST(PrintMeasurementReport, ManyPagesAreMadeOnlyWhenTheOperatorAgrees)
{
    const TChartTime begin = At(2025, 4, 11, 0);
    TChartFixture f(begin, begin + 3 * kDay, 300);
    f.chart.Window.Set(begin, begin + kHour / 2);  // 144 pages
    TReportRun run;
    int asked = 0;
    // Refuses and keeps the number it was asked about: 72 hours by half an hour are 144 pictures.
    run.options.OnManyPages = [&](int pages) {
        asked = pages;
        return false;
    };
    TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
    EXPECT_EQ(report.Code, reportcode::kCancelled);
    EXPECT_EQ(asked, 144);
    // A refusal leaves no document, no files and the chart's window as it was.
    EXPECT_FALSE(report.Document);
    EXPECT_TRUE(run.Left().isEmpty());
    EXPECT_EQ(f.chart.Window.End(), begin + kHour / 2);

    // The refusing callback is still in place, so a success here means it was not called: 72 / 12
    // = 6 pictures are well under 200.
    run.options.MaxPagesWithoutAsking = 200;
    asked = 0;
    f.chart.Window.Set(begin, begin + 12 * kHour);
    report = PrintMeasurementReport(f.chart, run.options);
    EXPECT_EQ(report.Code, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(report.Pictures, 6);
}

// Both documents are alive together over one images folder. Each must have its own folder inside
// it, otherwise the second report would overwrite the first one's pictures, and releasing the
// first would delete files the second still uses.
TEST(PrintMeasurementReport, TwoReportsAtOnceNeverShareTheirPictures)
{
    const TChartTime begin = At(2025, 4, 11, 0);
    TChartFixture f(begin, begin + 2 * kHour, 121);
    f.chart.Window.Set(begin, begin + kHour);
    TReportRun run;
    TMeasurementReport a = PrintMeasurementReport(f.chart, run.options);
    TMeasurementReport b = PrintMeasurementReport(f.chart, run.options);
    ASSERT_EQ(a.Code, 0);
    ASSERT_EQ(b.Code, 0);
    const QString fa = a.Document->Data().Value(QStringLiteral("dataImages"), 0, QStringLiteral("FileName"));
    const QString fb = b.Document->Data().Value(QStringLiteral("dataImages"), 0, QStringLiteral("FileName"));
    EXPECT_NE(fa, fb);
    EXPECT_EQ(run.Left().size(), 2);
    a.Document.reset();
    EXPECT_FALSE(QFile::exists(fa));
    EXPECT_TRUE(QFile::exists(fb));
}

TEST(PrintMeasurementReport, AnImagesFolderThatCannotBeMadeGivesWayToTheTemporaryFolder)
{
    const TChartTime begin = At(2025, 4, 11, 0);
    TChartFixture f(begin, begin + kHour, 61);
    TReportRun run;
    // An ordinary file stands where a parent folder would be needed, so creating "file/Images"
    // fails whatever rights the test runs with.
    QFile blocker(QDir(run.images.path()).filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    run.options.ImagesFolder = blocker.fileName() + QStringLiteral("/Images");
    TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
    ASSERT_EQ(report.Code, 0) << report.Error.toStdString();
    const QString picture = report.Document->Data().Value(QStringLiteral("dataImages"), 0, QStringLiteral("FileName"));
    EXPECT_TRUE(picture.startsWith(QDir::tempPath())) << picture.toStdString();
    EXPECT_TRUE(QFile::exists(picture));
    // Pictures in the fallback folder belong to the document just the same and go with it.
    report.Document.reset();
    EXPECT_FALSE(QFile::exists(picture));
}

// Reads the whole of today's log, or gives an empty string if it cannot be opened. Latin-1 is
// enough for finding the report ids and accepts whatever bytes the other entries hold.
QString deadLogToday()
{
    QFile f(deadlog::FileFor(deadlog::Folder(), TWallTime::now()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll());
}

TEST(PrintMeasurementReport, TemplateErrorsAreLoggedErrorBoxesAndPrintNothing)
{
    QTemporaryDir templates;
    // Read for direction 1: a template that loads but has no view named DataGraph.
    QFile noGraph(QDir(templates.path()).filePath(QStringLiteral("ZORV_CHART_V.xml")));
    ASSERT_TRUE(noGraph.open(QIODevice::WriteOnly));
    noGraph.write("<Report><Page><Band Kind=\"ReportTitle\" Height=\"10\"><Memo Name=\"a\"/></Band></Page></Report>");
    // Closing writes the buffered text out before the report reads the template.
    noGraph.close();
    // Read for direction 0: DataGraph is there, but as a Memo, which cannot hold a picture.
    QFile memoGraph(QDir(templates.path()).filePath(QStringLiteral("ZORV_CHART_H.xml")));
    ASSERT_TRUE(memoGraph.open(QIODevice::WriteOnly));
    memoGraph.write("<Report><Page><Band Kind=\"ReportTitle\" Height=\"10\"><Memo Name=\"DataGraph\"/></Band></Page></Report>");
    memoGraph.close();
    QTemporaryDir empty;

    struct Case {
        const char* what;
        QString folder;
        int direction;
        int code;
        const char* box;
        const char* id;
    } cases[] = {
        {"missing template", empty.path(), 0, reportcode::kTemplateNotLoaded, "Ошибка в работе [1]",
         reportids::kTemplateNotLoaded},
        {"no picture view", templates.path(), 1, reportcode::kNoPictureView, "Ошибка в работе\nНе найден шаблон отчета",
         reportids::kNoPictureView},
        {"view is not a picture", templates.path(), 0, reportcode::kPictureViewSearch,
         "Ошибка в работе\nНе найден шаблон отчета", reportids::kPictureViewSearch},
    };
    // Each failure has its own code and log id, though the last two show the operator the same
    // text; the log is what tells them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TChartTime t = At(2025, 4, 11, 0);
        TChartFixture f(t, t + kHour, 61, c.direction);
        TReportRun run;
        run.options.TemplateFolder = c.folder;
        TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
        EXPECT_EQ(report.Code, c.code);
        EXPECT_FALSE(report.Document);
        // One box per failure. ASSERT, because first() below needs an entry.
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_EQ(run.boxes.first(), U(c.box));
        EXPECT_TRUE(run.Left().isEmpty());
        EXPECT_TRUE(deadLogToday().contains(QLatin1String(c.id))) << c.id;
    }
}

TEST(reportbinding, DictionaryItemsAreWrittenAsNumberAndCaption)
{
    // The top byte of the id is a letter's place in the Russian alphabet with Ё as the seventh,
    // and the low 24 bits are a number written in six digits. So (1 << 24) + 5 is "000005А", 33
    // gives Я, 0 gives "_" and 40, past the alphabet, gives "?". Without the letter flag the
    // letter is dropped: (1 << 24) + 123 starts with "000123". A blank caption adds no comma, and
    // id 0 with a blank caption gives an empty text.
    struct Case {
        std::int32_t id;
        const char* caption;
        bool letter;
        const char* text;
    } cases[] = {
        {(1 << 24) + 5, "", true, "000005А"},   {10, "Южный", true, "000010_, Южный"},
        {3, "Цех 3", false, "000003, Цех 3"},   {0, "", true, ""},
        {0, "  ", false, ""},                    {(7 << 24) + 1, "", true, "000001Ё"},
        {(33 << 24) + 2, "", true, "000002Я"},  {std::int32_t(40u << 24) + 2, "", true, "000002?"},
        {(1 << 24) + 123, "X", false, "000123, X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reportbinding::FormatItem(c.id, U(c.caption), c.letter), U(c.text));
    }
}

}  // namespace

namespace {
// The operator at the progress window: clicks "Прервать" once the position reaches `clickAt`.
class ClickingProcess : public TNullProcess {
public:
    // Below zero means no click at all, which the last export relies on.
    int clickAt = -1;
    int clicks = 0;
    void Step(int n) override
    {
        // The base class moves the position first, so the test below sees it with this step
        // included.
        TNullProcess::Step(n);
        // ">=" still catches the position if a step jumps over clickAt, and the counter keeps it
        // to one click per object.
        if (clickAt >= 0 && GetParams().position >= clickAt && clicks == 0) {
            ++clicks;
            ClickAbort();
        }
    }
};
}  // namespace

// A click on "Прервать" while the pictures are made asks "Прервать построение отчета?": a yes ends
// the building with kAborted, leaving no document and no pictures, the chart as it was; a no goes
// on to the whole report. The panel shows its abort button.
TEST(PrintMeasurementReport, AStopConfirmedDuringTheBuildingLeavesNothing)
{
    const TChartTime begin = At(2025, 4, 11, 0);
    TChartFixture f(begin, begin + 12 * kDay, 12 * 24 + 1);
    f.chart.Window.Set(begin, begin + kDay);  // 12 chart pages
    // Both answers run on the same chart, so the second pass also depends on the first having put
    // the window back.
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        TReportRun run;
        auto process = std::make_shared<ClickingProcess>();
        // Three of the twelve pictures are made before the click, so there are files to clean up
        // and pictures left to skip.
        process->clickAt = 3;
        run.options.Operation.progress = process;
        QStringList asked;
        run.options.Operation.confirmAbort = [&](const QString& q) {
            asked << q;
            EXPECT_FALSE(process->IsShown());  // the question is not under the panel
            return confirm;
        };
        TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
        // Asked exactly once, also after a no: the click is used up and the remaining pictures go
        // on without a second question.
        EXPECT_EQ(asked, QStringList{U("Прервать построение отчета?")});
        EXPECT_TRUE(process->GetParams().abortButton);
        EXPECT_FALSE(process->IsShown());
        EXPECT_EQ(f.chart.Window.Begin(), begin);
        EXPECT_EQ(f.chart.Window.End(), begin + kDay);
        if (confirm) {
            EXPECT_EQ(report.Code, reportcode::kAborted);
            EXPECT_FALSE(report.Document);
            EXPECT_EQ(process->GetParams().position, 3);  // no picture after the stop
            EXPECT_TRUE(run.Left().isEmpty());
        } else {
            EXPECT_EQ(report.Code, reportcode::kOk);
            ASSERT_TRUE(report.Document);
            EXPECT_EQ(report.Pictures, 12);
        }
    }
}

// The PDF export counts the pages on the panel; a stop confirmed between two pages writes no file
// and leaves a file already there as it was.
TEST(PrintMeasurementReport, AStoppedPdfExportWritesNoFile)
{
    const TChartTime begin = At(2025, 4, 11, 0);
    TChartFixture f(begin, begin + 6 * kDay, 6 * 24 + 1);
    f.chart.Window.Set(begin, begin + kDay);
    TReportRun run;
    // Built with the run's own progress, which does not click, so only the export below can be
    // stopped.
    TMeasurementReport report = PrintMeasurementReport(f.chart, run.options);
    ASSERT_EQ(report.Code, reportcode::kOk);
    const int pages = report.Document->PageCount();
    // Six chart pages and the title, so a click at page 2 falls well before the end.
    ASSERT_GE(pages, 6);
    QTemporaryDir out;
    const QString fresh = out.filePath(QStringLiteral("fresh.pdf"));
    const QString kept = out.filePath(QStringLiteral("kept.pdf"));
    {
        QFile k(kept);
        ASSERT_TRUE(k.open(QIODevice::WriteOnly));
        k.write("old report");
    }
    for (const QString& file : {fresh, kept}) {
        SCOPED_TRACE(file.toStdString());
        auto process = std::make_shared<ClickingProcess>();
        process->clickAt = 2;
        TOperationContext operation;
        operation.progress = process;
        QStringList asked;
        operation.confirmAbort = [&](const QString& q) {
            asked << q;
            return true;
        };
        QString error;
        // ExportPdf returns false for a stop as for an error; this flag is what tells the two
        // apart.
        bool stopped = false;
        EXPECT_FALSE(report.Document->ExportPdf(file, &error, &operation, &stopped));
        EXPECT_TRUE(stopped);
        EXPECT_EQ(asked, QStringList{U("Прервать экспорт?")});
        EXPECT_EQ(process->GetParams().maximum, pages);
        EXPECT_EQ(process->GetParams().position, 2);
    }
    EXPECT_FALSE(QFile::exists(fresh));
    QFile k(kept);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), QByteArray("old report"));
    // The listing also shows that no partly written file was left beside the old one.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.pdf")});

    // Without a click the export is whole.
    auto process = std::make_shared<ClickingProcess>();
    TOperationContext operation;
    operation.progress = process;
    // Starts as true so that the check below proves the export cleared it.
    bool stopped = true;
    // The same path the stopped export left empty; the error text is optional and passed as null.
    EXPECT_TRUE(report.Document->ExportPdf(fresh, nullptr, &operation, &stopped));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(process->GetParams().position, pages);
    EXPECT_GT(QFileInfo(fresh).size(), 1000);
}
