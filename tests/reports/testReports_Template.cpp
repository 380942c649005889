// Report templates, the data sets and the laid-out document.
#include "unitReports_Data.h"
#include "unitReports_Document.h"
#include "unitReports_Fonts.h"
#include "unitReports_Template.h"

#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Cyrillic literals have to be decoded as UTF-8; through fromLatin1 or QLatin1String each byte of
// a letter would become a character of its own.
QString U(const char* s) { return QString::fromUtf8(s); }

TEST(TReportTemplate, BuiltInTemplatesHaveTheTitlePageAndTheChartPage)
{
    // The widths are A4 less two 10 mm margins at 96 units to the inch: 297 - 20 = 277 mm and 277
    // / 25.4 * 96 = 1046.93 for the landscape page, 210 - 20 = 190 mm or 718.11 for the upright
    // one. The heights, 178 and 250 mm, are less than the printable 190 and 277 mm.
    struct Case {
        const char* name;
        bool landscape;
        double width, height;
    } cases[] = {{"ZORV_CHART_H", true, 1046.93, 672.76}, {"ZORV_CHART_V", false, 718.11, 944.88}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TReportTemplate t;
        QString why;
        // The empty folder argument selects the built-in templates. Loading is asserted because t
        // is indexed straight after it; a failed ASSERT leaves the whole test, so the second
        // template is then not tried.
        ASSERT_EQ(reporttemplate::Load(QString::fromLatin1(c.name), &t, {}, &why), reporttemplate::kOk) << why.toStdString();
        ASSERT_EQ(t.pages.size(), 2u);
        // The title page is upright in both templates, so a landscape report mixes two
        // orientations in one document.
        EXPECT_FALSE(t.pages[0].landscape);
        EXPECT_EQ(t.pages[1].landscape, c.landscape);
        // Names are found without regard to case, as the report asks for "dataGraph".
        const TReportObject* graph = t.FindObject(QStringLiteral("dataGraph"));
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->kind, TReportObject::Picture);
        EXPECT_NEAR(graph->rect.width(), c.width, 0.001);
        EXPECT_NEAR(graph->rect.height(), c.height, 0.001);
        const TReportObject* logo = t.FindObject(QStringLiteral("ImageLogotip"));
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->rect.size(), QSizeF(194, 26));
        EXPECT_EQ(t.FindObject(QStringLiteral("memoFooterName"))->frame, TReportObject::Dot);
        // The printable width of the chart page is the picture's width.
        EXPECT_NEAR(t.pages[1].WidthUnits() - 2 * t.pages[1].MarginUnits(), c.width, 0.01);
    }
}

TEST(TReportTemplate, LoadingFailuresAreCodes)
{
    QTemporaryDir dir;
    TReportTemplate t;
    QString why;
    // A given folder replaces the built-in set instead of adding to it: the name that loads in the
    // test above is not found in an empty folder.
    EXPECT_EQ(reporttemplate::Load(QStringLiteral("ZORV_CHART_H"), &t, dir.path(), &why), reporttemplate::kNotFound);
    EXPECT_EQ(reporttemplate::Load(QStringLiteral("NO_SUCH"), &t), reporttemplate::kNotFound);
    // A name is never a path.
    EXPECT_EQ(reporttemplate::Load(QStringLiteral("../ZORV_CHART_H"), &t), reporttemplate::kNotFound);
    // In order: no text, an element left open, a report without pages, a band outside a page, an
    // unknown band kind, a data band without its DataSet, a negative height, and a memo put
    // straight on a page instead of in a band.
    const char* bad[] = {"", "<Report>", "<Report Name=\"x\"/>", "<Report><Band Kind=\"MasterData\" DataSet=\"a\"/></Report>",
                         "<Report><Page><Band Kind=\"Odd\"/></Page></Report>",
                         "<Report><Page><Band Kind=\"MasterData\"/></Page></Report>",
                         "<Report><Page><Band Kind=\"MasterData\" DataSet=\"a\" Height=\"-5\"/></Page></Report>",
                         "<Report><Page><Memo/></Page></Report>"};
    for (const char* xml : bad) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(reporttemplate::Parse(QByteArray(xml), &t, &why), reporttemplate::kBadForm);
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(TDM_Reports, DataSetsAnswerByRecordAndField)
{
    TDM_Reports d;
    d.AddTitle(QStringLiteral("ReportTitle"), U("МТ-25 № 1207"));
    d.AddFooter(U("Куст"), U("000010А, Южный"));
    d.AddFooter({}, U("Геолог"));
    d.SetPictureCount(3);
    // The callback gets the zero-based record, and this one counts files from one, so record 2 is
    // /tmp/p3.jpg. For record 3 it would give /tmp/p4.jpg; the empty answer expected there shows
    // that the picture count sets the limit, not the callback.
    d.PictureFile = [](int r) { return QStringLiteral("/tmp/p%1.jpg").arg(r + 1); };
    // What can't be found answers with an empty string: a title never added, a record below 0 or
    // past the last, an unknown set. The titles are fields of one single record, so record 1 of
    // dataTitle is already outside.
    struct Case {
        const char* set;
        int record;
        const char* field;
        const char* value;
    } cases[] = {
        {"dataTitle", 0, "reporttitle", "МТ-25 № 1207"}, {"dataTitle", 0, "OrgName", ""}, {"dataTitle", 1, "ReportTitle", ""},
        {"dataFooter", 0, "Name", "Куст"},               {"dataFooter", 0, "Descr", "000010А, Южный"},
        {"dataFooter", 1, "Descr", "Геолог"},             {"dataFooter", 2, "Name", ""}, {"dataFooter", -1, "Name", ""},
        {"dataImages", 2, "FileName", "/tmp/p3.jpg"},    {"dataImages", 3, "FileName", ""},
        {"dataPoint", 0, "Descr", ""},                    {"dataOther", 0, "Name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + "." + c.field);
        EXPECT_EQ(d.Value(QString::fromLatin1(c.set), c.record, QString::fromLatin1(c.field)), U(c.value));
    }
    EXPECT_EQ(d.RecordCount(QStringLiteral("datafooter")), 2);
    // This set has one record though nothing was added to it; its Descr is just empty, as the
    // table expects.
    EXPECT_EQ(d.RecordCount(QStringLiteral("dataPoint")), 1);
    EXPECT_EQ(d.RecordCount(QStringLiteral("dataImages")), 3);
}

TEST(TDM_Reports, LogoIsTheOrganizationsOrTheBuiltInOne)
{
    TDM_Reports d;
    const QImage builtIn = d.Picture(QStringLiteral("ImageLogotip"), 0);
    EXPECT_EQ(builtIn.size(), QSize(122, 25));
    // Size and colour differ from the built-in logo, so the comparison below can't pass by
    // accident.
    QImage own(40, 20, QImage::Format_RGB32);
    own.fill(Qt::red);
    d.Logo = own;
    EXPECT_EQ(d.Picture(QStringLiteral("imagelogotip"), 0), own);
    // A picture file that is not there leaves the view empty.
    d.PictureFile = [](int) { return QStringLiteral("/nonexistent/repp-1.jpg"); };
    EXPECT_TRUE(d.Picture(QStringLiteral("DataGraph"), 0).isNull());
}

TEST(reportdoc, FillFieldsTakesTheBandsRecordAndRecordZeroOfOthers)
{
    TDM_Reports d;
    d.AddTitle(QStringLiteral("Copyright"), QStringLiteral("(c) V"));
    d.AddFooter(QStringLiteral("A"), QStringLiteral("1"));
    d.AddFooter(QStringLiteral("B"), QStringLiteral("2"));
    // A field of the band's own set is read at the band's record: footer record 1 gives B=2. A
    // field of another set is read at record 0, so a picture band at record 1 still gets A. Page
    // markers stay in the text, for PageText to fill. An unknown field becomes nothing, and a
    // bracket that is never closed stays as typed.
    struct Case {
        const char* text;
        const char* set;
        int record;
        const char* out;
    } cases[] = {
        {"[dataFooter.\"Name\"]=[dataFooter.\"Descr\"]", "dataFooter", 1, "B=2"},
        {"[dataFooter.\"Name\"]", "dataImages", 1, "A"},
        {"x [dataTitle.\"Copyright\"] y", "dataFooter", 1, "x (c) V y"},
        {"Стр. [PAGE#] из [TOTALPAGES#]", "", 0, "Стр. [PAGE#] из [TOTALPAGES#]"},
        {"[dataTitle.\"Missing\"][broken", "", 0, "[broken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reportdoc::FillFields(U(c.text), d, QString::fromLatin1(c.set), c.record), U(c.out));
    }
}

// Rows are named N0, N1 and so on with an empty description. PictureFile is not set: the picture
// count alone decides how many chart pages are laid out.
std::shared_ptr<TDM_Reports> sampleData(int footers, int pictures)
{
    auto d = std::make_shared<TDM_Reports>();
    d->AddTitle(QStringLiteral("ReportTitle"), U("Отчёт"));
    for (int i = 0; i < footers; ++i) d->AddFooter(QStringLiteral("N%1").arg(i), QString());
    d->SetPictureCount(pictures);
    return d;
}

int countObjects(const TReportPage& page, const char* name)
{
    int n = 0;
    // The comparison is case-sensitive, unlike FindObject, so callers must spell the name as the
    // template does.
    for (const auto& o : page.objects) n += o.object.name == QLatin1String(name);
    return n;
}

TEST(TReportDocument, TitlePageThenOnePagePerPictureWithTotalsInTheFooter)
{
    TReportTemplate t;
    ASSERT_EQ(reporttemplate::Load(QStringLiteral("ZORV_CHART_H"), &t), 0);
    // The 22 footer rows fit on the title page, so three pictures make 1 + 3 = 4 pages.
    TReportDocument doc(t, sampleData(22, 3));
    ASSERT_EQ(doc.PageCount(), 4);
    EXPECT_FALSE(doc.Page(0).landscape);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(doc.Page(i).landscape);
        EXPECT_EQ(countObjects(doc.Page(i), "DataGraph"), 1);
        // Page 0 is the title, so page i shows picture record i - 1. The picture is expected first
        // among the page's objects, which the position check at the end of this test relies on.
        EXPECT_EQ(doc.Page(i).objects.front().record, i - 1);
    }
    EXPECT_EQ(countObjects(doc.Page(0), "memoFooterName"), 22);
    EXPECT_EQ(countObjects(doc.Page(0), "memoReportTitle"), 1);
    for (int i = 0; i < 4; ++i) {
        for (const auto& o : doc.Page(i).objects)
            if (o.object.name.startsWith(QLatin1String("memoPage"))) {
                // The page argument counts from 0 and the printed number from 1: page 0 reads as
                // page 1 of 4.
                EXPECT_EQ(doc.PageText(o, i), U("Стр. %1 из 4").arg(i + 1));
            }
    }
    // The picture fills the printable area of the landscape page (10 mm margins).
    const TReportPlaced& graph = doc.Page(1).objects.front();
    EXPECT_NEAR(graph.rect.left(), reportunit::FromMm(10), 0.01);
    EXPECT_NEAR(graph.rect.width(), 1046.93, 0.01);
}

TEST(TReportDocument, FooterRowsThatDoNotFitGoOnTheNextPageAndNoPicturesNoChartPage)
{
    TReportTemplate t;
    ASSERT_EQ(reporttemplate::Load(QStringLiteral("ZORV_CHART_V"), &t), 0);
    // With no pictures, both pages expected below come from the footer rows alone. A sum of 60
    // over the two means that no row was lost or placed twice at the break.
    TReportDocument doc(t, sampleData(60, 0));
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(countObjects(doc.Page(0), "memoFooterName") + countObjects(doc.Page(1), "memoFooterName"), 60);
    EXPECT_EQ(countObjects(doc.Page(1), "memoReportTitle"), 0);
    // Every band stays above its page's footer.
    for (int p = 0; p < 2; ++p) {
        // Objects can come in any order, so the footer's edge is found in a first pass and the
        // rows are compared in a second. The page memo is taken to sit 4 units below its band's
        // top. Without such a memo the edge stays 0 and the rows fail the check.
        double footerTop = 0;
        for (const auto& o : doc.Page(p).objects)
            if (o.object.name == QLatin1String("memoPage")) footerTop = o.rect.top() - 4;
        for (const auto& o : doc.Page(p).objects)
            if (o.object.name == QLatin1String("memoFooterName")) {
                EXPECT_LE(o.rect.bottom(), footerTop + 0.01);
            }
    }
}

TEST(TReportDocument, PageImagesHaveThePaperSize)
{
    TReportTemplate t;
    ASSERT_EQ(reporttemplate::Load(QStringLiteral("ZORV_CHART_H"), &t), 0);
    TReportDocument doc(t, sampleData(22, 1));
    // A4 at 96 dots per inch is 793.7 by 1122.5, rounded to 794 by 1123. The scale applies before
    // rounding: half of 1122.52 is 561.26 and gives 561, while half of the rounded 1123 would give
    // 562.
    EXPECT_EQ(doc.PageImage(0).size(), QSize(794, 1123));
    EXPECT_EQ(doc.PageImage(1).size(), QSize(1123, 794));
    EXPECT_EQ(doc.PageImage(1, 0.5).size(), QSize(561, 397));
    // The page has ink (title, frames, logo).
    const QImage page = doc.PageImage(0);
    int dark = 0;
    // Every second pixel both ways is enough, about 223,000 samples; a sample counts as ink when
    // it is darker than middle grey.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);
}

// Pages of a PDF as Qt's writer leaves them: one "/Type /Page" object each.
int pdfPages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The line end in the pattern keeps out the "/Type /Pages" node of the page tree, which would
    // add to the count.
    return int(f.readAll().count("/Type /Page\n"));
}

TEST(TReportDocument, PrintsAPageRangeAndExportsEveryPage)
{
    TReportTemplate t;
    ASSERT_EQ(reporttemplate::Load(QStringLiteral("ZORV_CHART_H"), &t), 0);
    TReportDocument doc(t, sampleData(22, 3));
    QTemporaryDir dir;
    // Bounds count from 1 and include both ends; 0, 0 means the whole document. An end past the
    // last page is cut, so 4..9 prints page 4 alone, and a reversed range is refused.
    struct Case {
        int first, last, pages;
        bool ok;
    } cases[] = {{0, 0, 4, true}, {2, 3, 2, true}, {4, 9, 1, true}, {3, 2, 0, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = dir.filePath(QStringLiteral("print-%1.pdf").arg(++n));
        printer.setOutputFileName(file);
        QString why;
        EXPECT_EQ(doc.Print(printer, c.first, c.last, &why), c.ok) << why.toStdString();
        // For a refused range only the result is checked; whether a file is left behind stays
        // open.
        if (c.ok) {
            EXPECT_EQ(pdfPages(file), c.pages);
        }
    }
    const QString pdf = dir.filePath(QStringLiteral("export.pdf"));
    QString why;
    ASSERT_TRUE(doc.ExportPdf(pdf, &why)) << why.toStdString();
    EXPECT_EQ(pdfPages(pdf), 4);
    // A folder that is not there: an error, no file.
    EXPECT_FALSE(doc.ExportPdf(dir.filePath(QStringLiteral("missing/export.pdf")), &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(reportfont, ArialIsServedByAMetricCompatibleFreeFont)
{
    EXPECT_EQ(reportfont::Families(QStringLiteral("Arial")).first(), QStringLiteral("Liberation Sans"));
    // QFontInfo tells which font is really used, while QFont would just repeat the family asked
    // for.
    const QFontInfo info(reportfont::Font(QStringLiteral("Arial"), 10, false));
    // Liberation Sans when installed (the program depends on it); DejaVu Sans otherwise.
    EXPECT_TRUE(info.family() == QLatin1String("Liberation Sans") || info.family() == QLatin1String("DejaVu Sans"))
        << info.family().toStdString();
}

}  // namespace
