// The chart window's print hook: the report of the chart the window shows, over a stored
// measurement, with the window's own view given back.
#include "chartsTestMeasure.h"

#include "unitApplicationDB.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitReportChartView.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"
#include "unitUI_Boxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QAction>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace chartstest;
using W = TfrmEDevice_MFD_ZORV_Dialog_ChartView;

namespace {

// A six-hour measurement in a private store, opened in the chart window with the report hook.
struct TSampleChartWindow {
    std::unique_ptr<W> w;

    explicit TSampleChartWindow(const char* name)
    {
        RegisterStrings_Sensors();
        RegisterEmbeddedSensorModels();
        const QString root = testsupport::scratchDir(QString::fromLatin1(name));
        const QString data = root + QStringLiteral("/Data");
        QDir(root).mkpath(QStringLiteral("Data"));
        auto db = std::make_shared<TApplicationDB>(
            [](const TEGUID&) -> std::optional<TName> { return TName{QStringLiteral("МТ-25"), {}, {}, {}}; },
            [data](const QString& n) -> QString { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
        services::SetApplicationDB(db);
        TdbIdentity id;
        id.model = TEGUID(0x12345678, 0xABCD, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
        id.serial = 1207;
        TSampleMeasure m;
        m.onTime = 797688000;  // 11/04/2025 12:00
        m.seconds = 6 * 3600;
        const QString file = db->MeasureFileName(&id, m.onTime).path;
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_EQ(WriteSampleMeasure(file, m), 0);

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
    ~TSampleChartWindow()
    {
        if (w) w->close();
        w.reset();
        W::SetPrintHook({});
        W::SetAskHook({});
        services::ReleaseApplicationDB();
    }
};

TEST(ChartViewReport, PrintsTheWindowsChartInPagesOfItsWindowAndGivesTheWindowBack)
{
    TSampleChartWindow s("chart-report");
    W* w = s.w.get();
    ASSERT_TRUE(w->IsReady());
    EXPECT_TRUE(w->Action(QStringLiteral("actPrint"))->isEnabled());

    const TChartTime begin = w->Chart().DataRange.Begin();
    w->Chart().Window.Set(begin, begin + 2 * 3600000LL);
    TMeasurementReport r = chartreport::MakeChartViewReport(*w);
    ASSERT_EQ(r.Code, 0) << r.Error.toStdString();
    EXPECT_EQ(r.Pictures, 3);
    EXPECT_EQ(r.Document->PageCount(), 4);
    EXPECT_EQ(r.Document->Data().Value(QStringLiteral("dataTitle"), 0, QStringLiteral("ReportTitle")),
              QString::fromUtf8("МТ-25 № 1207, 11.04.2025 12:00"));
    EXPECT_EQ(w->Chart().Window.Begin(), begin);
    EXPECT_EQ(w->Chart().Window.End(), begin + 2 * 3600000LL);
}

// A chart picture that cannot be written (a full disk) is told to the operator, in Russian, and no
// preview opens.
TEST(ChartViewReport, AReportThatCannotBeMadeIsToldNotSwallowed)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    TSampleChartWindow s("chart-report-full");
    W* w = s.w.get();
    ASSERT_TRUE(w->IsReady());
    std::vector<QString> boxes;
    uibox::SetHook([&](uibox::Kind kind, const QString& text) {
        EXPECT_EQ(kind, uibox::Kind::Error);
        boxes.push_back(text);
    });
    {
        testsupport::FileSizeLimit full(512);  // no chart picture fits
        w->Action(QStringLiteral("actPrint"))->trigger();
        QCoreApplication::processEvents();
    }
    uibox::SetHook({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QString::fromUtf8("Ошибка в работе\nНе удалось записать изображение графика для отчета\nКод: ") +
                            QString::number(reportcode::kPictureNotWritten));
    EXPECT_EQ(chartreport::ReportFailureText(reportcode::kCancelled),
              QString::fromUtf8("Ошибка в работе\nОтчет содержит слишком много страниц графика\nКод: -4"));
}

}  // namespace
