// The well-test analysis window, opened from the chart window on a marker of a stored build-up
// whose pressure is a line source (E1 from the standard library): the answers, the plots, tp and
// L redrawing at once, the same answers as vorlane-cli analyze on the same period, and "Печать"
// adding the analysis page to the measurement's report.
#include "chartsTestMeasure.h"
#include "cliTestRun.h"
#include "cliWellTestMeasure.h"

#include "unitApplicationDB.h"
#include "unitChartView_Logic.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitReportChartView.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitTestSupport.h"
#include "unitWellTest_Window.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

using W = TfrmEDevice_MFD_ZORV_Dialog_ChartView;

namespace {

constexpr std::uint32_t kOnTime = 797688000;  // 11/04/2025 12:00
constexpr double kShutInHours = 2;            // flowing pressure until then, the build-up after
constexpr double kA = 0.05;                   // MPa: qμB/4πkh, the derivative's plateau

// Δp of a line source, A·E1(c/t) with c = 0.01 h: radial flow from about 0.1 h on.
double LineSource(double hours) { return hours > 0 ? -kA * std::expint(-1e-2 / hours) : 0.0; }

// A 26-hour measurement, 10 s samples: 20 MPa, then the build-up from the shut-in; two markers:
// one without an end, one over the build-up (shut-in to 24 h).
struct TBuildupWindow {
    std::unique_ptr<W> w;
    QString root, file;
    const TChartTime shutIn = (std::int64_t(kOnTime) + std::int64_t(kShutInHours * 3600)) * 1000;
    const TChartTime end = (std::int64_t(kOnTime) + 24 * 3600) * 1000;

    explicit TBuildupWindow(const char* name)
    {
        RegisterStrings_Sensors();
        RegisterEmbeddedSensorModels();
        root = testsupport::scratchDir(QString::fromLatin1(name));
        const QString data = root + QStringLiteral("/Data");
        QDir(root).mkpath(QStringLiteral("Data"));
        auto db = std::make_shared<TApplicationDB>(
            [](const TEGUID&) -> std::optional<TName> { return TName{QStringLiteral("МТ-25"), {}, {}, {}}; },
            [data](const QString& n) -> QString { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
        services::SetApplicationDB(db);
        TdbIdentity id;
        id.model = TEGUID(0x12345678, 0xABCD, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
        id.serial = 1207;
        file = db->MeasureFileName(&id, kOnTime).path;
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_EQ(clitest::WritePressureMeasure(file, kOnTime, 26 * 3600, 10,
                                                [](double h) { return 20 + LineSource(h - kShutInHours); }),
                  0);
        TStorageMarkerList markers;
        TMarkerData& open = markers.Add()->Data;
        open.Name = QStringLiteral("Остановка");
        open.Begin = shutIn;
        open.Status = markerstatus::Shown;
        TMarkerData& period = markers.Add()->Data;
        period.Name = QStringLiteral("КВД");
        period.Begin = shutIn;
        period.End = end;
        period.Status = markerstatus::Shown;
        EXPECT_EQ(markers.Save(chartview::CompanionsOf(file).Marker), 0);

        W::SetAskHook([](const QString&) { return true; });
        W::SetThumbnailDelay(0);
        chartreport::InstallChartViewReport();
        w = std::make_unique<W>(file, nullptr, root + QStringLiteral("/ChartViewZORV.json"));
        w->resize(1200, 800);
        w->show();
        QElapsedTimer t;
        t.start();
        while (!w->IsReady() && !w->OpenFailed() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ~TBuildupWindow()
    {
        if (w) w->close();
        w.reset();
        W::SetPrintHook({});
        TfrmWellTest_Analysis::SetPrintHook({});
        W::SetAskHook({});
        services::ReleaseApplicationDB();
    }
    QAction* analyse() const { return w->Action(QStringLiteral("actWellTest")); }
    // Opens the analysis on the build-up marker.
    TfrmWellTest_Analysis* open()
    {
        w->SelectMarker(1);
        analyse()->trigger();
        QCoreApplication::processEvents();
        return w->AnalysisWindow();
    }
};

QString Answers(const QJsonObject& j)
{
    QStringList lines;
    for (const QJsonValue& v : j.value(QStringLiteral("answers")).toArray()) lines << v.toString();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

TEST(WellTestWindow, OpensOnAMarkerWithAnEndAndFindsRadialFlow)
{
    TBuildupWindow s("welltest-window");
    ASSERT_TRUE(s.w->IsReady());
    ASSERT_EQ(s.w->Markers().Count(), 2);
    // Enabled only on a marker with a begin and an end.
    const struct {
        int row;
        bool enabled;
    } cases[] = {{-1, false}, {0, false}, {1, true}};
    for (const auto& c : cases) {
        s.w->SelectMarker(c.row);
        EXPECT_EQ(s.analyse()->isEnabled(), c.enabled) << c.row;
    }
    EXPECT_EQ(s.analyse()->text(), QStringLiteral("Анализ КВД/КПД"));

    TfrmWellTest_Analysis* a = s.open();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->BeginMs(), s.shutIn);
    EXPECT_EQ(a->EndMs(), s.end);
    ASSERT_EQ(a->Code(), 0) << a->AnswerText().toStdString();
    EXPECT_EQ(a->Result().kind, welltest::TTestKind::Buildup);
    ASSERT_TRUE(a->Result().radial.Valid());
    EXPECT_NEAR(a->Result().plateau / kA, 1.0, 0.02);
    EXPECT_TRUE(a->Answers()->text().contains(QStringLiteral("Радиальный режим: с Δt = "))) << a->Answers()->text().toStdString();
    EXPECT_TRUE(a->Answers()->text().contains(QStringLiteral("Прямая MDH")));
    EXPECT_TRUE(a->PrintButton()->isEnabled());

    // L changed: analysed again and redrawn at once.
    const QImage before = a->LogLogBox()->grab().toImage();
    const int analyses = a->Analyses();
    a->SmoothingField()->setValue(0.4);
    EXPECT_EQ(a->Analyses(), analyses + 1);
    EXPECT_DOUBLE_EQ(a->Result().smoothing, 0.4);
    EXPECT_NE(a->LogLogBox()->grab().toImage(), before);

    // tp given: Agarwal's time and the Horner line with p*.
    const QImage semilog = a->SemiLogBox()->grab().toImage();
    a->TpField()->setValue(100);
    EXPECT_TRUE(a->Result().agarwal);
    ASSERT_TRUE(a->Result().pStar.has_value());
    EXPECT_TRUE(a->Answers()->text().contains(QStringLiteral("Прямая Хорнера")));
    EXPECT_NE(a->SemiLogBox()->grab().toImage(), semilog);
}

// The window and vorlane-cli analyze run the same analysis on the same period: the same answers,
// word for word, with and without tp.
TEST(WellTestWindow, SaysWhatTheCommandLineToolSays)
{
    TBuildupWindow s("welltest-window-cli");
    ASSERT_TRUE(s.w->IsReady());
    TfrmWellTest_Analysis* a = s.open();
    ASSERT_NE(a, nullptr);
    const QStringList period{QStringLiteral("--from=2025-04-11T14:00"), QStringLiteral("--to=2025-04-12T12:00")};
    const clitest::TRun plain = clitest::Cli(QStringList{QStringLiteral("analyze"), s.file} + period + QStringList{QStringLiteral("--json")});
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    EXPECT_EQ(a->AnswerText(), Answers(plain.json()));
    a->TpField()->setValue(100);
    a->SmoothingField()->setValue(0.2);
    const clitest::TRun tp = clitest::Cli(QStringList{QStringLiteral("analyze"), s.file} + period +
                                          QStringList{QStringLiteral("--tp=100"), QStringLiteral("--smooth=0.2"), QStringLiteral("--json")});
    ASSERT_EQ(tp.code, 0) << tp.err.toStdString();
    EXPECT_EQ(a->AnswerText(), Answers(tp.json()));
    EXPECT_TRUE(a->AnswerText().contains(QStringLiteral("p* = ")));
}

// "Печать": the measurement's report with one page more, the analysis, after the chart pages; it
// exports to PDF.
TEST(WellTestWindow, PrintAddsTheAnalysisPageToTheMeasurementsReport)
{
    TBuildupWindow s("welltest-window-report");
    ASSERT_TRUE(s.w->IsReady());
    const TChartTime begin = s.w->Chart().DataRange.Begin();
    s.w->Chart().Window.Set(begin, begin + 6 * 3600000LL);
    TfrmWellTest_Analysis* a = s.open();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Code(), 0);

    TMeasurementReport chart = chartreport::MakeChartViewReport(*s.w);
    ASSERT_EQ(chart.Code, 0) << chart.Error.toStdString();
    TMeasurementReport r = chartreport::MakeWellTestReport(*a);
    ASSERT_EQ(r.Code, 0) << r.Error.toStdString();
    EXPECT_EQ(r.Pictures, chart.Pictures);
    EXPECT_EQ(r.ExtraPages, 1);
    EXPECT_EQ(r.Document->PageCount(), chart.Document->PageCount() + 1);
    // The last picture is the analysis page: the derivative's red where the chart has none.
    const QImage page = r.Document->PageImage(r.Document->PageCount() - 1);
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            if (qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90) ++red;
        }
    EXPECT_GT(red, 50);
    const QString pdf = s.root + QStringLiteral("/analysis.pdf");
    QString why;
    ASSERT_TRUE(r.Document->ExportPdf(pdf, &why)) << why.toStdString();
    const QByteArray bytes = testsupport::readAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(s.w->Chart().Window.Begin(), begin);
}
